#pragma once

#include "device/MotionCaptureSuit_Property.h"
#include "scene/CameraFollow.h"

#include <QDockWidget>
#include <QSharedPointer>

#include <cstdint>
#include <map>
#include <memory>

class ActorItem;
class LiveActor;
class SuitFrameFeed;
class dvusb;

// The device list: the place where live actors come into being, one per suit the USB library
// reports, each in the 3D view and registered with the recorder and the replay. A placeholder
// actor stands for suit 0 until the first suit is reported. GUI thread only.
class ActorListDock : public QDockWidget, public CameraFollow
{
    Q_OBJECT
public:
    // The connection template every live actor is read from.
    static const char *const connectionTemplate;

    // `usb` is the library whose suits feed the actors; null for a list that gets no frames.
    explicit ActorListDock(dvusb *usb, QWidget *parent = nullptr);
    ~ActorListDock() override;

    // An actor "Actor<n>(Live)" for the suit, n the number of actors plus one, on a copy of the
    // 3D view's template; null (and nothing changed) without the connection template, without a
    // template model, or with a connection template that cannot be read.
    ActorItem *createLiveActor(uint32_t suitNumber);
    // Takes the actor of suit 0 out of the view, the recorder, the replay and the list.
    void removePlaceholderActor();
    // The suit's item, null when the list has none.
    QSharedPointer<ActorItem> getActorItem(uint32_t suitNumber) const;

    // Suit number of the current actor; -1 while none is current.
    int currentSuit = -1;

signals:
    void suitSelected(const uint32_t &suitNum, const QString &actorName);
    void sigActorListDockClose();

public slots:
    // A suit reported by the USB library (queued from a read thread): its live actor replaces
    // the placeholder and receives the suit's frames; the first actor becomes current.
    void onNewSuitCreated(MotionCaptureSuit_Property prop, uint32_t suitNumber);
    // Switches camera follow on the current actor (suit 0's when none is current; nothing
    // without such an actor); switching on takes the actor's root translation at this moment
    // as the reference.
    void onSetFollowCurModel(bool on) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    dvusb *usb;
    std::unique_ptr<SuitFrameFeed> frames;
    std::map<uint32_t, std::unique_ptr<LiveActor>> actors;
};
