// The menu commands' keys come from "config.ini" and nothing else.

#include "MainWindowFixture.h"
#include "TestPaths.h"

#include "setup/MenuShortcuts.h"

#include <QFile>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

namespace {

using MenuShortcutKeys = MainWindowFixture;

QString keysOf(QAction *command)
{
    return command->shortcut().toString(QKeySequence::PortableText);
}

TEST_F(MenuShortcutKeys, EveryCommandCarriesExactlyTheConfiguredKey)
{
    work.writeConfig("[IndexMenuMap]\n0=FileKeys\n1=ActionKeys\n2=SettingKeys\n3=WindowKeys\n4=HelpKeys\n"
                     "[FileKeys]\n0=Alt+O\n1=F11\n"
                     "[ActionKeys]\n3=F3\n4=F4\n"
                     "[WindowKeys]\n4=Ctrl+P\n5=Ctrl+P\n"
                     "[HelpKeys]\n1=Ctrl+Nonsense\n2=G\n3=T\n");
    open();
    const struct
    {
        const char *command;
        const char *keys;
    } expected[] = {
        {"action_open", "Alt+O"},
        {"action_Export", "F11"},
        {"action_ExportTime", ""}, // the form's F10 serves only when configured
        {"exitAction", ""},
        {"standardizingAct", ""},
        {"MoveTrajectory", "F3"}, // the separator before it is not counted
        {"Gravity", "F4"},
        {"action_Plot", "Ctrl+P"}, // duplicates are the settings dialog's concern
        {"action_FaceTrack", "Ctrl+P"},
        {"action_About", ""},
        {"action_Update", ""}, // a bad key text clears only its own command
        {"guideLinesAction", "G"},
        {"actionTestAction", "T"}, // hidden commands are counted
    };
    for (const auto &entry : expected)
        EXPECT_EQ(keysOf(action(entry.command)), entry.keys) << entry.command;

    // A reload after the settings changed replaces the keys at once.
    work.writeConfig("[IndexMenuMap]\n0=FileKeys\n[FileKeys]\n0=Ctrl+Shift+O\n");
    window->loadMenuShortcuts();
    EXPECT_EQ(keysOf(action("action_open")), "Ctrl+Shift+O");
    EXPECT_EQ(keysOf(action("action_Export")), "");
    EXPECT_EQ(keysOf(action("MoveTrajectory")), "");
}

TEST_F(MenuShortcutKeys, WithoutTheMapNoCommandHasAKey)
{
    work.writeConfig("[FileKeys]\n0=Alt+O\n");
    open();
    for (QAction *command : window->findChildren<QAction *>()) {
        if (!command->associatedWidgets().isEmpty() && !command->menu()) {
            EXPECT_EQ(keysOf(command), "") << command->objectName().toStdString();
        }
    }
}

// The shipped keys: no command shares its key with another command or with a menu title, so
// each key fires its own command.
TEST_F(MenuShortcutKeys, EveryShippedKeyFiresItsCommand)
{
    ASSERT_TRUE(QFile::copy(testpaths::sourceDir() + "/resources/config.ini", work.filePath("config.ini")));
    open().show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(shortcutClashes(window->menuBar()).isEmpty());
    EXPECT_EQ(keysOf(action("standardizingAct")), "Alt+C");

    for (QMenu *menu : barMenus(window->menuBar())) {
        for (QAction *command : menuCommands(menu)) {
            if (command->shortcut().isEmpty() || !command->isVisible())
                continue;
            QObject::disconnect(command, &QAction::triggered, nullptr, nullptr); // no dialog, no dock change
            command->setEnabled(true);
            QSignalSpy fired(command, &QAction::triggered);
            QTest::keySequence(window.get(), command->shortcut());
            EXPECT_EQ(fired.count(), 1) << keysOf(command).toStdString();
        }
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(RecordingPrompter::current().prompts.empty()) << "no key is shared";
}

// Two commands on one key, or a command on a menu's Alt key, fire nothing: the start says which.
TEST_F(MenuShortcutKeys, StartTellsWhichCommandsShareAKey)
{
    work.writeConfig("[IndexMenuMap]\n0=FileKeys\n1=ActionKeys\n3=WindowKeys\n"
                     "[FileKeys]\n1=F6\n"
                     "[ActionKeys]\n0=Alt+S\n1=F1\n"
                     "[WindowKeys]\n4=Ctrl+P\n5=Ctrl+P\n6=F6\n");
    open();
    const auto &prompts = RecordingPrompter::current().prompts;
    ASSERT_TRUE(waitFor([&] { return !prompts.empty(); }));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.front().kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts.front().title, QStringLiteral("快捷键冲突"));
    const QString text = prompts.front().text;
    for (const char *clash : {"F6：导出、录制文件管理", "Alt+S：校准、设置", "Ctrl+P：绘图区、面部追踪"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(clash))) << clash << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("F1"))) << "a key of one command is no clash";
}

} // namespace
