/*
 * Checks how style sheets are gathered from a folder tree and how they are kept by theme name. The
 * registered sheets outlive a single test, so the second test clears them before and after its
 * work.
 */
#include "app/ThemeStyleSheets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ThemeStyleSheetsTest, LoadsEveryQssFileRecursivelyWithoutCase)
{
    QTemporaryDir dir;
    // A folder whose name ends in .qss must not be taken for a file.
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub/x.qss"));
    writeFile(dir.filePath("a.qss"), "A{}");
    writeFile(dir.filePath("sub/b.qss"), "B{}");
    writeFile(dir.filePath("c.QSS"), "C{}");
    // The explicit length 8 keeps the zero byte and "junk" in the file; the loader must stop at
    // the zero. Four sheets of 3 bytes give the 12 expected below.
    writeFile(dir.filePath("zero.qss"), QByteArray("Z{}\0junk", 8));
    writeFile(dir.filePath("notes.txt"), "N");

    const std::string text = loadThemeStyleSheet(dir.path().toStdString());
    EXPECT_EQ(text.size(), 12u);
    for (const char *part : {"A{}", "B{}", "C{}", "Z{}"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("junk"), std::string::npos);
    EXPECT_EQ(text.find('N'), std::string::npos);

    EXPECT_EQ(loadThemeStyleSheet(dir.filePath("missing").toStdString()), "");
}

// An empty sheet is accepted but leaves the name free, so "one" can still take it; "two" is then
// refused.
TEST(ThemeStyleSheetsTest, FirstNonEmptyRegistrationWins)
{
    clearThemeStyleSheets();
    EXPECT_EQ(themeStyleSheet("dark"), "");
    EXPECT_TRUE(registerThemeStyleSheet("", "dark"));
    EXPECT_TRUE(registerThemeStyleSheet("one", "dark"));
    EXPECT_FALSE(registerThemeStyleSheet("two", "dark"));
    EXPECT_EQ(themeStyleSheet("dark"), "one");
    clearThemeStyleSheets();
    EXPECT_EQ(themeStyleSheet("dark"), "");
}

} // namespace
