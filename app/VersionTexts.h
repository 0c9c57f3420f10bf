#pragma once

#include <string>

// The program's version texts, built from integers so that no locale touches them.

// "1.2.8".
std::string versionNumberString();
// The product name, two blanks, the version: the main window's title.
std::string productTitleString();
// The release date in Chinese: 2017年7月22日.
std::wstring releaseDateString();
