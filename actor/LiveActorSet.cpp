#include "actor/LiveActorSet.h"

#include "actor/ActorItem.h"
#include "actor/LiveActor.h"
#include "device/dvusb.h"

#include <cstdio>

LiveActorSet::LiveActorSet(dvusb &usb, const osg::Node &templateModel, const QString &connectionFile)
    : usb(usb), templateModel(&templateModel), connectionFile(connectionFile)
{
    // Emitted on a read thread: the frames are hooked there, the actor is made on this thread.
    connect(&usb, &dvusb::newSuitCreated, this,
            [this](MotionCaptureSuit_Property, uint32_t suitNumber) { hookSuit(suitNumber); }, Qt::DirectConnection);
    connect(&usb, &dvusb::newSuitCreated, this,
            [this](MotionCaptureSuit_Property, uint32_t suitNumber) { addSuit(suitNumber); }, Qt::QueuedConnection);
}

void LiveActorSet::hookSuit(uint32_t suitNumber)
{
    if (MotionCaptureSuit *suit = usb.getMotionCaptureSuit(suitNumber))
        connect(suit, &MotionCaptureSuit::newDatafromSuit, this, &LiveActorSet::onFrame, Qt::DirectConnection);
}

void LiveActorSet::onFrame(const SensorFrame &frame)
{
    const std::lock_guard<std::mutex> lock(itemsMutex);
    const auto item = items.find(frame.suitNumber());
    if (item != items.end())
        item->second->onNewUsbData(frame);
}

LiveActorSet::~LiveActorSet()
{
    const std::lock_guard<std::mutex> lock(itemsMutex);
    items.clear();
}

void LiveActorSet::addSuit(uint32_t suitNumber)
{
    if (actors.count(suitNumber) != 0)
        return;
    QString error;
    std::unique_ptr<LiveActor> live = LiveActor::create(*templateModel, suitNumber, connectionFile, &error);
    if (!live) {
        std::printf("[ERROR]No live actor for suit %u: %s\r\n", unsigned(suitNumber), error.toLocal8Bit().constData());
        return;
    }
    live->start();
    {
        const std::lock_guard<std::mutex> lock(itemsMutex);
        items[suitNumber] = &live->item();
    }
    actors[suitNumber] = std::move(live);
    emit actorAdded(suitNumber);
}

void LiveActorSet::updateAll(unsigned frameNumber)
{
    for (auto &entry : actors)
        entry.second->update(frameNumber);
}
