/*
 * Presents actors and their sensor nodes as a two-level tree for views. Adding an actor creates
 * its row and the node rows together, and copies the suit number and actor name into each, so any
 * row can be turned into a plot source by itself. Status reports write the link, magnetic and
 * battery fields of the node items, and data() turns those fields into icons and text when a view
 * asks. The casts to deviceTreeItem rely on the root and all inserted rows being of that type.
 */
#include "setup/deviceTreeModel.h"

#include "actor/NameTables.h"
#include "setup/deviceTreeItem.h"

#include <algorithm>

namespace {

QIcon image(const char *file)
{
    // The path is relative, so the icons are looked up from the process's working directory.
    return QIcon(QStringLiteral("./Resources/Images/") + QLatin1String(file));
}

} // namespace

deviceTreeModel::deviceTreeModel()
    : EditableTreeModel(std::make_unique<deviceTreeItem>(
        QVector<QVariant>{QStringLiteral("设备"), QStringLiteral("磁干扰"), QStringLiteral("电量")})),
      m_linkedIcon(image("nodeLinked.png")),
      m_notLinkedIcon(image("nodeNotLinked.png")),
      m_magneticIcon(image("inMagnetic.png")),
      m_notMagneticIcon(image("notInMagnetic.png"))
{
}

deviceTreeModel::~deviceTreeModel() = default;

deviceTreeItem &deviceTreeModel::root() const
{
    return static_cast<deviceTreeItem &>(rootItem());
}

const deviceTreeItem &deviceTreeModel::itemAt(const QModelIndex &index) const
{
    return *static_cast<const deviceTreeItem *>(itemOf(index));
}

QVariant deviceTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const deviceTreeItem &item = itemAt(index);
    // Actor rows show only their stored column texts; icons and battery values belong to node
    // rows.
    if (!isNodeRow(index))
        return role == Qt::DisplayRole ? item.data(index.column()) : QVariant();

    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case DeviceColumn:
            return item.data(DeviceColumn);
        case BatteryColumn:
            // The text comes from the item's field, not from the stored column value, so a status
            // update need not call setData.
            return batteryText(item.battery);
        default:
            return QVariant();
        }
    }
    if (role == Qt::DecorationRole) {
        switch (index.column()) {
        case DeviceColumn:
            return item.linked ? m_linkedIcon : m_notLinkedIcon;
        case MagneticColumn:
            return item.magnetic ? m_magneticIcon : m_notMagneticIcon;
        case BatteryColumn:
            return QVariant();
        default:
            return m_iconProvider.icon(QFileIconProvider::File);
        }
    }
    return QVariant();
}

bool deviceTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    return storeValue(index, value, role, Qt::DisplayRole);
}

Qt::ItemFlags deviceTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = EditableTreeModel::flags(index);
    return isNodeRow(index) ? base | Qt::ItemIsDragEnabled : base;
}

QMimeData *deviceTreeModel::mimeData(const QModelIndexList &indexes) const
{
    // Without indexes there is no data, and the view starts no drag.
    return indexes.isEmpty() ? nullptr : sourceOf(indexes.first()).toMimeData();
}

SelItem deviceTreeModel::sourceOf(const QModelIndex &index) const
{
    const deviceTreeItem &item = itemAt(index);
    // The row number serves as the node number. An invalid index has row -1, which is raised to 0
    // before the narrowing to uint8_t.
    return SelItem::make(SelItem::SensorNode, uint8_t(std::max(index.row(), 0)), int32_t(item.suitNumber), item.name);
}

QString deviceTreeModel::batteryText(uint8_t battery)
{
    // 87 gives "87%", and 101 the charging text.
    return battery == Charging ? QStringLiteral("充电中") : QStringLiteral("%1%").arg(battery);
}

QString deviceTreeModel::nextActorName() const
{
    return QStringLiteral("Actor%1(Live)").arg(rowCount() + 1);
}

void deviceTreeModel::addActorRow(uint32_t suitNumber)
{
    // The name is taken before the row is inserted because it counts the rows: with two actors it
    // is "Actor3(Live)", and after the insertion it would be one higher.
    const QString name = nextActorName();
    const int row = rowCount();
    insertRows(row, 1);
    const QModelIndex actor = index(row, DeviceColumn);
    setData(actor, name);
    // setData fills only the displayed column; the suit number and name are fields of the item and
    // are set directly.
    auto &actorItem = static_cast<deviceTreeItem &>(*itemOf(actor));
    actorItem.suitNumber = suitNumber;
    actorItem.name = name;

    // Inserting below the actor does not move the actor's own row, so its index remains usable in
    // the loop.
    insertRows(0, NodeRows, actor);
    for (int node = 0; node < NodeRows; ++node) {
        const QModelIndex nodeIndex = index(node, DeviceColumn, actor);
        setData(nodeIndex, QString::fromUtf8(names::sensorPlaceNames[size_t(node)]));
        auto &nodeItem = static_cast<deviceTreeItem &>(*itemOf(nodeIndex));
        nodeItem.suitNumber = suitNumber;
        nodeItem.name = name;
    }
}

bool deviceTreeModel::removeActorRow(uint32_t suitNumber)
{
    // Removal takes the suit's first row, whereas status reports go to its last.
    const int row = actorRow(suitNumber, false);
    return row >= 0 && removeRows(row, 1);
}

int deviceTreeModel::actorRow(uint32_t suitNumber, bool last) const
{
    int found = -1;
    for (int row = 0; row < root().childCount(); ++row) {
        if (static_cast<const deviceTreeItem *>(root().child(row))->suitNumber != suitNumber)
            continue;
        // Without the break the loop runs on, and the last match remains.
        found = row;
        if (!last)
            break;
    }
    return found;
}

void deviceTreeModel::onSensorStatusChanged(uint32_t suitNumber,
                                            const std::vector<MotionCaptureSuit::DVK7SensorStatus> &statuses)
{
    const int row = actorRow(suitNumber, true);
    if (row < 0)
        return;
    const QModelIndex actor = index(row, DeviceColumn);
    // The smallest of the three bounds keeps the status list, the node count and the existing rows
    // all within range.
    const int nodes = std::min({NodeRows, int(statuses.size()), rowCount(actor)});
    for (int node = 0; node < nodes; ++node) {
        const MotionCaptureSuit::DVK7SensorStatus &status = statuses[size_t(node)];
        // Only the value 1 counts as set; any other means not linked, and likewise not magnetic
        // below.
        const bool linked = status.link == 1;
        const bool magnetic = status.magnetic == 1;
        const QModelIndex first = index(node, DeviceColumn, actor);
        auto &item = static_cast<deviceTreeItem &>(*itemOf(first));
        // An unchanged node emits nothing, which spares the views a repaint at every status cycle.
        if (item.linked == linked && item.magnetic == magnetic && item.battery == status.battery)
            continue;
        item.linked = linked;
        item.magnetic = magnetic;
        item.battery = status.battery;
        // The fields are written before the signal because views answer it by calling data(). The
        // range spans all columns, since link, magnetic and battery each show in a different one.
        emit dataChanged(first, index(node, columnCount() - 1, actor));
    }
}
