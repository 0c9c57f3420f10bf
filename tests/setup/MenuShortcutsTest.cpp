/*
 * Checks how menu shortcuts are kept in an INI file and how their text becomes a key sequence. The
 * store tests write and read through separate QSettings objects on one file in a temporary
 * directory, while the text test needs no file.
 */
#include "setup/MenuShortcuts.h"

#include <QKeySequence>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ShortcutStore : public ::testing::Test
{
protected:
    // Each call opens the same file anew; the blocks in the tests end one object, which saves its
    // changes, before the next is made.
    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(dir.filePath("config.ini"), QSettings::IniFormat);
    }

    QTemporaryDir dir;
};

TEST_F(ShortcutStore, MapsNameTheSectionsOfTheUsersAndTheDefaultKeys)
{
    {
        auto s = settings();
        s->setValue("IndexMenuMap/1", "ActionKeys");
        s->setValue("DefaultIndexMenuMap/1", "ActionDefaults");
        s->setValue("ActionDefaults/3", "F3");
    }
    {
        auto s = settings();
        writeMenuShortcut(*s, 1, 3, "Ctrl+T");
    }
    // Menu 1 maps to "ActionKeys", so command 3 is kept under "ActionKeys/3".
    auto s = settings();
    EXPECT_EQ(s->value("ActionKeys/3").toString(), "Ctrl+T");
    EXPECT_EQ(readMenuShortcut(*s, 1, 3), "Ctrl+T");
    EXPECT_EQ(readDefaultMenuShortcut(*s, 1, 3), "F3");
    EXPECT_EQ(readMenuShortcut(*s, 1, 4), "") << "a command without an entry has no key";
    EXPECT_EQ(readDefaultMenuShortcut(*s, 1, 4), "");
    EXPECT_EQ(s->value("IndexMenuMap/1").toString(), "ActionKeys") << "the map is never written";
}

TEST_F(ShortcutStore, MenuMissingFromTheMapUsesTopLevelKeys)
{
    auto s = settings();
    writeMenuShortcut(*s, 2, 0, "N");
    // Without a section for menu 2, command 0 lands under the bare key "0".
    EXPECT_EQ(s->value("0").toString(), "N");
    EXPECT_EQ(readMenuShortcut(*s, 2, 0), "N");
    EXPECT_FALSE(s->contains("IndexMenuMap/2"));
}

TEST(MenuShortcutKeysText, ParsesPortableTextAndRefusesTheRest)
{
    const struct
    {
        const char *text;
        QKeySequence keys;
    } cases[] = {
        {"Alt+O", QKeySequence(Qt::ALT | Qt::Key_O)},
        {"F11", QKeySequence(Qt::Key_F11)},
        {"Ctrl+Shift+F3", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F3)},
        {"", QKeySequence()},
        {"Ctrl+Nonsense", QKeySequence()},
        {"Nonsense", QKeySequence()},
        {"Ctrl+A, Ctrl+Nonsense", QKeySequence()},
    };
    // One unreadable part refuses the whole text: "Ctrl+A, Ctrl+Nonsense" gives an empty sequence,
    // not Ctrl+A.
    for (const auto &entry : cases)
        EXPECT_EQ(menuShortcutKeys(QString::fromUtf8(entry.text)), entry.keys) << entry.text;
}

} // namespace
