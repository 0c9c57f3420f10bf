/*
 * Formats the integer constants below into the version, window title and release date, so a
 * release is changed in those constants alone.
 */
#include "app/VersionTexts.h"

#include <cstdio>

namespace {

constexpr int versionParts[] = {1, 2, 8};
constexpr int releaseYear = 2017;
constexpr int releaseMonth = 7;
constexpr int releaseDay = 22;

std::string number(int value)
{
    // Enough for any 32-bit int: at most eleven characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::wstring wideNumber(int value)
{
    const std::string narrow = number(value);
    // Widening char by char is correct here because the text holds only ASCII digits and perhaps a
    // minus sign.
    return std::wstring(narrow.begin(), narrow.end());
}

} // namespace

std::string versionNumberString()
{
    std::string version;
    // The dot is left out only while the text is empty: "1", "1.2", "1.2.8".
    for (int part : versionParts)
        version += (version.empty() ? "" : ".") + number(part);
    return version;
}

std::string productTitleString()
{
    return std::string("DARVETH Strivora ") + " " + versionNumberString();
}

std::wstring releaseDateString()
{
    return wideNumber(releaseYear) + L"年" + wideNumber(releaseMonth) + L"月" + wideNumber(releaseDay) + L"日";
}
