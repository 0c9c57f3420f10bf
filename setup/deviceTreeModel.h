#pragma once

#include "device/MotionCaptureSuit.h"
#include "setup/EditableTreeModel.h"
#include "setup/SelItem.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class deviceTreeItem;

// The node status tree of the device list: a row per live actor ("设备", "磁干扰", "电量") with
// its suit's 17 nodes below it, each showing its radio link, magnetic disturbance and battery as
// the suit's status thread last reported them. Node rows can be dragged onto a plot. GUI thread.
class deviceTreeModel : public EditableTreeModel
{
    Q_OBJECT
public:
    static constexpr int NodeRows = MotionCaptureSuit::NodeCount;
    static constexpr uint8_t Charging = 101; // the battery value of a node on its charger
    enum Column { DeviceColumn = 0, MagneticColumn = 1, BatteryColumn = 2 };

    deviceTreeModel();
    ~deviceTreeModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Only the display role can be set.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::DisplayRole) override;
    // Node rows can be dragged onto a plot.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The plot source of the first row.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // The name the next actor row gets: "Actor<n>(Live)", n the number of actor rows plus one.
    QString nextActorName() const;
    // Appends an actor row named nextActorName() for the suit, and its 17 node rows.
    void addActorRow(uint32_t suitNumber);
    // Removes the first actor row of the suit; false when there is none.
    bool removeActorRow(uint32_t suitNumber);
    // The row behind an index, the invisible root (suit 0, no name) for an invalid one.
    const deviceTreeItem &itemAt(const QModelIndex &index) const;
    static bool isNodeRow(const QModelIndex &index) { return index.parent().isValid(); }
    // What the battery column shows for a node's battery value: "充电中" or a percentage.
    static QString batteryText(uint8_t battery);
    // The widest texts the battery column can show.
    static QStringList widestBatteryTexts() { return {batteryText(Charging), batteryText(100)}; }
    // The row as a plot source: the node at the row's position, of the row's suit and actor.
    SelItem sourceOf(const QModelIndex &index) const;

public slots:
    // One status cycle of a suit (queued from its status thread): the node rows whose link,
    // magnetic flag or battery changed are updated and reported, the others left alone. A suit
    // without a row changes nothing; a short list updates the rows it covers.
    void onSensorStatusChanged(uint32_t suitNumber, const std::vector<MotionCaptureSuit::DVK7SensorStatus> &statuses);

private:
    deviceTreeItem &root() const;
    // The row of the suit's actor, the last one when several; -1 when none.
    int actorRow(uint32_t suitNumber, bool last) const;

    QFileIconProvider m_iconProvider;
    QIcon m_linkedIcon;
    QIcon m_notLinkedIcon;
    QIcon m_magneticIcon;
    QIcon m_notMagneticIcon;
};
