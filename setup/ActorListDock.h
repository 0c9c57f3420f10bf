#pragma once

#include "scene/CameraFollow.h"

#include <QDockWidget>
#include <QSharedPointer>

#include <map>

class ActorItem;

// The device list: one item per live suit, keyed by suit number. So far it serves the view
// panel's camera follow; the tree of suits and nodes comes with the device list itself.
class ActorListDock : public QDockWidget, public CameraFollow
{
    Q_OBJECT
public:
    using QDockWidget::QDockWidget;

    std::map<int, QSharedPointer<ActorItem>> actorItems;
    // Suit number of the tree's current row; -1 while no row is current.
    int currentSuit = -1;

public slots:
    // Switches camera follow on the current row's actor (suit 0's when no row is current;
    // nothing without such an actor); switching on takes the actor's root translation at this
    // moment as the reference.
    void onSetFollowCurModel(bool on) override;
};
