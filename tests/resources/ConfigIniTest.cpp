// The shipped "config.ini" as the program reads it: Qt's INI reader, the shortcut store's two
// lookups (menu index -> section name -> command index) and the forwarding keys.
#include "TestPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QRegularExpression>
#include <QSettings>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Read from the source tree, not from the run directory.
QString shippedConfig()
{
    return testpaths::sourceDir() + "/resources/config.ini";
}

// Follows both lookups: the map's entry for the menu names a section, and that section's entry for
// the command holds the key. For menu 0 and command 0 it reads "IndexMenuMap/0", takes the section
// named there and finds "Alt+O" under its entry 0. A missing entry gives an empty string, just
// like a command without a key, so the test of the section sizes is needed as well.
QString menuShortcut(QSettings &settings, const char *map, int menu, int command)
{
    const QString section = settings.value(QStringLiteral("%1/%2").arg(map).arg(menu)).toString();
    return settings.value(QStringLiteral("%1/%2").arg(section).arg(command)).toString();
}

// Both numbers count from zero. `name` only labels a failure, and an empty `key` means that the
// command has no default key.
struct Command
{
    int menu;
    int command;
    const char *name;
    const char *key;
};

// Every command of the five menus in menu order, separators not counted, hidden ones counted.
const Command commands[] = {
    {0, 0, "action_open", "Alt+O"},
    {0, 1, "action_Export", "F11"},
    {0, 2, "action_ExportTime", "F10"},
    {0, 3, "action_SaveFramesAmend", ""},
    {0, 4, "exitAction", "E"},
    {1, 0, "standardizingAct", "Alt+C"},
    {1, 1, "RecordMotionAct", "F1"},
    {1, 2, "EndRecordAct", "F2"},
    {1, 3, "MoveTrajectory", "F3"},
    {1, 4, "Gravity", "F4"},
    {2, 0, "nodeCalibrationAction", "N"},
    {2, 1, "action_Operations", "F9"},
    {3, 0, "resetWindowAction", "F5"},
    {3, 1, "actionListAction", "F6"},
    {3, 2, "actorDetailAction", "F7"},
    {3, 3, "timeControlAction", "F8"},
    {3, 4, "action_Plot", ""},
    {3, 5, "action_FaceTrack", ""},
    {3, 6, "action_recordManager", ""},
    {3, 7, "action_frameAmend", ""},
    {4, 0, "action_About", "F12"},
    {4, 1, "action_Update", "Alt+U"},
    {4, 2, "guideLinesAction", "G"},
    {4, 3, "actionTestAction", "T"},
};

TEST(ShippedConfig, EveryCommandHasItsDefaultKeyInBothMaps)
{
    QSettings settings(shippedConfig(), QSettings::IniFormat);
    ASSERT_EQ(settings.status(), QSettings::NoError);
    EXPECT_EQ(menuShortcut(settings, "IndexMenuMap", 0, 0), "Alt+O");
    // The shipped user keys equal the defaults, so both maps are held to the same table.
    for (const Command &c : commands) {
        EXPECT_EQ(menuShortcut(settings, "IndexMenuMap", c.menu, c.command), c.key) << c.name;
        EXPECT_EQ(menuShortcut(settings, "DefaultIndexMenuMap", c.menu, c.command), c.key) << c.name;
    }
}

TEST(ShippedConfig, EachMenuSectionHoldsExactlyItsCommands)
{
    QSettings settings(shippedConfig(), QSettings::IniFormat);
    // These are the rows of the table above for each menu, 24 in all; a command added there needs
    // its count raised here.
    const int counts[] = {5, 5, 2, 8, 4};
    QStringList sections;
    for (const char *map : {"IndexMenuMap", "DefaultIndexMenuMap"}) {
        for (int menu = 0; menu < 5; ++menu) {
            const QString section = settings.value(QStringLiteral("%1/%2").arg(map).arg(menu)).toString();
            ASSERT_FALSE(section.isEmpty()) << map << " " << menu;
            settings.beginGroup(section);
            // An entry with an empty value still counts, so a command without a key must have its
            // line too. A surplus entry, which the lookups by number would pass over, shows here.
            EXPECT_EQ(settings.childKeys().size(), counts[menu]) << section.toStdString();
            // Names are relative to the open group, so the next lookup in the map would miss if
            // the group stayed open.
            settings.endGroup();
            sections << section;
        }
    }
    // Saving the user's keys writes through the first map: the defaults must live elsewhere.
    sections.removeDuplicates();
    // Two maps of five menus each: ten names, none of them shared.
    EXPECT_EQ(sections.size(), 10);
}

TEST(ShippedConfig, KeysParseAsNativeTextUnderTheTranslator)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(testpaths::runDir() + "/Torvane_zh.qm"));
    QCoreApplication::installTranslator(&translator);
    QSettings settings(shippedConfig(), QSettings::IniFormat);
    for (const Command &c : commands) {
        const QString text = menuShortcut(settings, "IndexMenuMap", c.menu, c.command);
        // Native text is read with the translated names of the modifier keys, so a translation of
        // "Alt" that differs could keep "Alt+O" from parsing. Portable text is never translated,
        // so writing the key back that way must give the shipped text again.
        const QKeySequence key = QKeySequence::fromString(text, QKeySequence::NativeText);
        EXPECT_EQ(key.toString(QKeySequence::PortableText), text) << c.name;
        EXPECT_EQ(key.isEmpty(), text.isEmpty()) << c.name;
    }
    // The application is shared with the other tests, which should not see the translated texts.
    QCoreApplication::removeTranslator(&translator);
}

TEST(ShippedConfig, ForwardingCalibrationAndBroadcastKeys)
{
    QSettings settings(shippedConfig(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("NetUDP/AddressList").toString(), "127.0.0.1:5001;");
    EXPECT_TRUE(settings.value("NetUDP/isBrodcast").toBool());
    EXPECT_EQ(settings.value("NetUDP/brodcastPort").toInt(), 5001);
    EXPECT_TRUE(settings.value("TransUDP/Quat").toBool());
    EXPECT_TRUE(settings.value("TransUDP/Euler").toBool());
    EXPECT_TRUE(settings.value("TransUDP/BoneLen").toBool());
    EXPECT_EQ(settings.value("TransUDP/AxisOrder").toString(), "XYZ");
    EXPECT_EQ(settings.value("ActorConfig/WaitTime").toInt(), 3);
    // The fallback is true, so a missing entry fails the test instead of passing as false.
    EXPECT_FALSE(settings.value("MagneticCalibration/NOTICE", true).toBool());

    // The list holds ";", which Qt's writer quotes: the shipped line is written the same way.
    QFile file(shippedConfig());
    // QSettings returns the value without its quotes, so they can be seen only in the raw text.
    // Text mode turns line ends into plain newlines, which the pattern needs on both sides of the
    // line.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QRegularExpression("\\nAddressList=\"[^\"\\n]*\"\\n"))) << "the address list is quoted";
}

} // namespace
