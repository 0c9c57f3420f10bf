// The menu commands' keys come from "config.ini" and nothing else.

#include "MainWindowFixture.h"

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

} // namespace
