#include "actor/LiveActorSet.h"

#include "actor/ActorItem.h"
#include "actor/LiveActor.h"
#include "device/dvusb.h"

#include <cstdio>

LiveActorSet::LiveActorSet(dvusb &usb, const osg::Node &templateModel, const QString &connectionFile)
    : usb(usb), templateModel(&templateModel), connectionFile(connectionFile)
{
    // Emitted on a read thread; the actor is made here, on this object's thread.
    connect(&usb, &dvusb::newSuitCreated, this,
            [this](MotionCaptureSuit_Property, uint32_t suitNumber) { addSuit(suitNumber); }, Qt::QueuedConnection);
}

LiveActorSet::~LiveActorSet() = default;

void LiveActorSet::addSuit(uint32_t suitNumber)
{
    if (actors.count(suitNumber) != 0)
        return;
    MotionCaptureSuit *suit = usb.getMotionCaptureSuit(suitNumber);
    if (suit == nullptr)
        return;
    QString error;
    std::unique_ptr<LiveActor> live = LiveActor::create(*templateModel, suitNumber, connectionFile, &error);
    if (!live) {
        std::printf("[ERROR]No live actor for suit %u: %s\r\n", unsigned(suitNumber), error.toLocal8Bit().constData());
        return;
    }
    live->start();
    // Frames before this connection reach no one, as in the program.
    connect(suit, &MotionCaptureSuit::newDatafromSuit, &live->item(), &ActorItem::onNewUsbData,
            Qt::DirectConnection);
    actors[suitNumber] = std::move(live);
    emit actorAdded(suitNumber);
}

void LiveActorSet::updateAll(unsigned frameNumber)
{
    for (auto &entry : actors)
        entry.second->update(frameNumber);
}
