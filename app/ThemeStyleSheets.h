#pragma once

#include <string>

// The process-wide store of named theme style sheets (raw bytes, decoded later in the local
// 8-bit code page). GUI thread only.

// The concatenated "*.qss" files found under `directory` and its subfolders, "" when none.
std::string loadThemeStyleSheet(const std::string &directory);
// Stores `text` under `name` unless `name` already has a non-empty text; true when it stored.
bool registerThemeStyleSheet(const std::string &text, const std::string &name);
// The text stored under `name`, "" when none.
std::string themeStyleSheet(const std::string &name);
void clearThemeStyleSheets();
