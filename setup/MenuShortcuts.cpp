/*
 * Maps a command's place in the menu bar to its key text in the settings, turns such text into key
 * sequences and finds keys with more than one owner. A lookup takes two steps: the map entry
 * yields a section name, and that name with the command index forms the final key. The indices are
 * positions in the lists of barMenus and menuCommands, so a loop that skips other entries than
 * these do would address the wrong commands. Clashes are worked out afresh from the shortcuts the
 * actions carry at the call.
 */
#include "setup/MenuShortcuts.h"

#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace {

QString commandKey(QSettings &settings, const char *map, int menuIndex, int commandIndex)
{
    // If "IndexMenuMap/2" holds "Edit", command 3 of menu 2 is stored under "Edit/3".
    const QString section = settings.value(QStringLiteral("%1/%2").arg(QLatin1String(map)).arg(menuIndex)).toString();
    return section + QLatin1Char('/') + QString::number(commandIndex);
}

// Alt and the accelerator letter of the menu's title; none without one.
QKeySequence titleKeys(QMenu *menu)
{
    return QKeySequence::mnemonic(menu->title());
}

} // namespace

QList<QMenu *> barMenus(QMenuBar *bar)
{
    QList<QMenu *> menus;
    if (!bar)
        return menus;
    for (QAction *action : bar->actions()) {
        if (action->menu())
            menus << action->menu();
    }
    return menus;
}

QList<QAction *> menuCommands(QMenu *menu)
{
    QList<QAction *> commands;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            commands << action;
    }
    return commands;
}

QString readMenuShortcut(QSettings &settings, int menuIndex, int commandIndex)
{
    return settings.value(commandKey(settings, "IndexMenuMap", menuIndex, commandIndex)).toString();
}

void writeMenuShortcut(QSettings &settings, int menuIndex, int commandIndex, const QString &shortcut)
{
    settings.setValue(commandKey(settings, "IndexMenuMap", menuIndex, commandIndex), shortcut);
}

QString readDefaultMenuShortcut(QSettings &settings, int menuIndex, int commandIndex)
{
    return settings.value(commandKey(settings, "DefaultIndexMenuMap", menuIndex, commandIndex)).toString();
}

QKeySequence menuShortcutKeys(const QString &text)
{
    const QKeySequence keys = QKeySequence::fromString(text, QKeySequence::PortableText);
    for (int i = 0; i < keys.count(); ++i) {
        // Qt marks a part it can't parse as Key_unknown; one such part discards the whole
        // sequence, its good parts included.
        if (keys[uint(i)] == Qt::Key_unknown)
            return QKeySequence();
    }
    return keys;
}

QString withoutAccelerator(const QString &text)
{
    const int n = text.size();
    // "打开(&O)" has n = 6, with '(' at 2, '&' at 3 and ')' at 5, so the first 2 characters remain.
    // A text such as "&File" comes back unchanged.
    if (n >= 4 && text.at(n - 4) == QLatin1Char('(') && text.at(n - 3) == QLatin1Char('&')
        && text.at(n - 1) == QLatin1Char(')'))
        return text.left(n - 4);
    return text;
}

QString menuOpenedBy(QMenuBar *bar, const QKeySequence &keys)
{
    for (QMenu *menu : barMenus(bar)) {
        // A title without an accelerator has empty keys, so empty `keys` would match it without
        // the first test.
        if (!keys.isEmpty() && titleKeys(menu) == keys)
            return withoutAccelerator(menu->title());
    }
    return QString();
}

QVector<ShortcutClash> shortcutClashes(QMenuBar *bar)
{
    QVector<ShortcutClash> owners; // every key in use, with who answers to it
    const auto claim = [&owners](const QKeySequence &keys, const QString &owner) {
        for (ShortcutClash &entry : owners) {
            if (entry.keys == keys) {
                entry.owners << owner;
                return;
            }
        }
        owners.append({keys, {owner}});
    };
    const QList<QMenu *> menus = barMenus(bar);
    for (QMenu *menu : menus) {
        for (QAction *command : menuCommands(menu)) {
            // Commands without a shortcut are left out; their equal, empty sequences would
            // otherwise count as one big clash.
            if (!command->shortcut().isEmpty())
                claim(command->shortcut(), withoutAccelerator(command->text()));
        }
    }
    // Titles are claimed in a second loop, after every command, which puts commands before menus
    // in each owner list.
    for (QMenu *menu : menus) {
        if (!titleKeys(menu).isEmpty())
            claim(titleKeys(menu), withoutAccelerator(menu->title()));
    }
    QVector<ShortcutClash> clashes;
    for (const ShortcutClash &entry : qAsConst(owners)) {
        if (entry.owners.size() > 1)
            clashes << entry;
    }
    return clashes;
}
