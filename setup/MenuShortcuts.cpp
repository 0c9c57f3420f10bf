#include "setup/MenuShortcuts.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace {

QString commandKey(QSettings &settings, const char *map, int menuIndex, int commandIndex)
{
    const QString section = settings.value(QStringLiteral("%1/%2").arg(QLatin1String(map)).arg(menuIndex)).toString();
    return section + QLatin1Char('/') + QString::number(commandIndex);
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
        if (keys[uint(i)] == Qt::Key_unknown)
            return QKeySequence();
    }
    return keys;
}
