#pragma once

#include "actor/ActorPublishers.h"
#include "device/MotionCaptureSuit_Property.h"
#include "scene/CameraFollow.h"
#include "setup/SelItem.h"

#include <QDockWidget>
#include <QItemSelection>
#include <QSharedPointer>

#include <osg/ref_ptr>

#include <cstdint>
#include <map>
#include <memory>

class ActorItem;
class ActorModel;
class LiveActor;
class NodePowerOff;
class QMenu;
class QTreeView;
class SuitFrameFeed;
class deviceTreeModel;
class dvusb;

// The device list "设备列表": a row per live actor with its suit's 17 nodes below it, and the
// place where live actors come into being, one per suit the USB library reports, each in the 3D
// view and registered with the recorder and the replay. A placeholder actor stands for suit 0
// until the first suit is reported. It also powers nodes off, switches camera follow and tells
// which actor is current. GUI thread only.
class ActorListDock : public QDockWidget, public CameraFollow
{
    Q_OBJECT
public:
    // The connection template every live actor is read from.
    static const char *const connectionTemplate;

    // `usb` is the library whose suits feed the actors; null for a list that gets no frames.
    // Destroy the library first, so that no read thread still reaches an actor.
    explicit ActorListDock(dvusb *usb, QWidget *parent = nullptr);
    ~ActorListDock() override;

    // Where the updates of the live actors made from now on publish.
    void setActorPublishers(const ActorPublishers &publishers) { m_publishers = publishers; }

    // An actor "Actor<n>(Live)" for the suit, n the number of rows plus one, on a copy of the 3D
    // view's template, with its row and 17 node rows. An actor the table already has for the suit
    // leaves the view, the recorder and the replay; the new one takes its name and its row, and
    // gets no frames until the suit is bound again.
    // Null, with nothing changed, without a template model in the view, or without a readable
    // connection template (then the prompter says so).
    ActorItem *createLiveActor(uint32_t suitNumber);
    // Takes the actor of suit 0 out of the tree, the view, the recorder, the replay and the table.
    void removePlaceholderActor();
    // The suit's item, null when the list has none.
    QSharedPointer<ActorItem> getActorItem(uint32_t suitNumber) const;
    // The suit's actor, null when the list has none or its connection is gone.
    osg::ref_ptr<ActorModel> getActorModel(uint32_t suitNumber) const;

    QTreeView *treeView() const { return m_tree; }
    deviceTreeModel *model() const { return m_treeModel; }
    NodePowerOff &powerOff() const { return *m_nodePowerOff; }
    // The context menu of the current row: "关机" always, "欧拉角" on node rows.
    std::unique_ptr<QMenu> nodeOperatorMenu();

signals:
    void suitSelected(const uint32_t &suitNum, const QString &actorName);
    void sigActorListDockClose();
    // A plot of the source is asked for.
    void plotRequested(const SelItem &source);

public slots:
    // A suit reported by the USB library (queued from a read thread): its live actor replaces
    // the placeholder, receives the suit's frames on the read thread and its rows follow the
    // suit's node status; the first actor becomes current. Suit number 0, the placeholder's, is
    // refused with a notice; a suit already listed is left as it is.
    void onNewSuitCreated(MotionCaptureSuit_Property prop, uint32_t suitNumber);
    // Switches camera follow on the current actor (suit 0's when none is current; nothing
    // without such an actor); switching on takes the actor's root translation at this moment
    // as the reference.
    void onSetFollowCurModel(bool on) override;
    void onNodeOperatorMenu(const QPoint &pos);
    // Powers off the current row's suit, or its node on a node row. Without a current row, or on
    // the placeholder's rows, no suit is addressed: a notice says why and nothing is sent.
    void onCloseAllNodes();
    // Asks for a plot of the current node row; nothing on other rows.
    void onPlotEuler();
    // The current row's actor becomes the current actor.
    void onSelectionChanged(const QItemSelection &newSelection, const QItemSelection &oldSelection);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void bindSuit(uint32_t suitNumber, ActorItem *item);
    // Fits the columns to their texts and the dock to its columns.
    void fitToTree();
    // Tells which actor the current row belongs to; with no current row the invisible root
    // stands in: suit 0 and no name.
    void emitCurrent();
    // Takes the suit's actor out of the view, the recorder, the replay and the table.
    void dropActor(uint32_t suitNumber);

    dvusb *m_usb;
    ActorPublishers m_publishers;
    std::unique_ptr<SuitFrameFeed> m_frames;
    std::map<uint32_t, std::unique_ptr<LiveActor>> m_actors;
    QTreeView *m_tree;
    deviceTreeModel *m_treeModel;
    NodePowerOff *m_nodePowerOff;
    bool m_selecting = false;
};
