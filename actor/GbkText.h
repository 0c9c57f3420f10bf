#pragma once

#include <QString>

// Decodes a NUL-terminated text in the GBK code page (the form of the program's narrow Chinese
// literals). Without a GBK codec on the platform the text is taken as Latin-1.
[[nodiscard]] QString gbkToQString(const char *text);
