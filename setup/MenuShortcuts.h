#pragma once

#include <QList>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QSettings;

// The shortcut-key store of the settings file. The key sequence of command c of menu m lives
// under "<section>/<c>", the section being named by "IndexMenuMap/<m>" (the user's keys) or
// "DefaultIndexMenuMap/<m>" (the shipped defaults). Menus and commands are counted from 0 in
// menu-bar and menu order, separators not counted. The caller opens the settings object.

// The menus of a menu bar in bar order (none for a null bar): the menu indices of the store.
QList<QMenu *> barMenus(QMenuBar *bar);
// The commands of a menu, separators not counted: the command indices of the store.
QList<QAction *> menuCommands(QMenu *menu);

// The user's key text of the command; "" when not configured.
QString readMenuShortcut(QSettings &settings, int menuIndex, int commandIndex);
// Stores the user's key text of the command; the section map itself is never written.
void writeMenuShortcut(QSettings &settings, int menuIndex, int commandIndex, const QString &shortcut);
// The default key text of the command; "" when not configured.
QString readDefaultMenuShortcut(QSettings &settings, int menuIndex, int commandIndex);

class QKeySequence;

// The key sequence of a stored key text (Qt's portable form); empty when the text does not
// parse, so a bad entry clears the command's key rather than binding a key nobody typed.
QKeySequence menuShortcutKeys(const QString &text);
