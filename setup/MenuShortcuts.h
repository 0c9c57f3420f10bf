#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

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

// The key sequence of a stored key text (Qt's portable form); empty when the text does not
// parse, so a bad entry clears the command's key rather than binding a key nobody typed.
QKeySequence menuShortcutKeys(const QString &text);

// A command's or menu's text as the user reads it in lists: "打开(&O)" is "打开".
QString withoutAccelerator(const QString &text);

// The title, without its accelerator, of the bar's menu that `keys` open (Alt and the title's
// accelerator letter: Alt+S opens "设置(&S)"); "" when they open none. A command given such
// keys would never fire.
QString menuOpenedBy(QMenuBar *bar, const QKeySequence &keys);

// A key that several of the bar's commands answer to, or a command and a menu title: Qt then
// fires none of them.
struct ShortcutClash
{
    QKeySequence keys;
    QStringList owners; // the commands' texts, then the menus' titles, without accelerators
};
// The clashes among the keys the bar's commands carry now, in the order the keys first appear.
QVector<ShortcutClash> shortcutClashes(QMenuBar *bar);
