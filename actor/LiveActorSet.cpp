#include "actor/LiveActorSet.h"

#include "actor/LiveActor.h"
#include "device/dvusb.h"

#include <cstdio>

LiveActorSet::LiveActorSet(dvusb &usb, const osg::Node &templateModel, const QString &connectionFile)
    : frames(usb), templateModel(&templateModel), connectionFile(connectionFile)
{
    connect(&usb, &dvusb::newSuitCreated, this,
            [this](MotionCaptureSuit_Property, uint32_t suitNumber) { addSuit(suitNumber); }, Qt::QueuedConnection);
}

LiveActorSet::~LiveActorSet()
{
    for (const auto &entry : actors)
        frames.stop(entry.first);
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
    frames.feed(suitNumber, &live->item());
    actors[suitNumber] = std::move(live);
    emit actorAdded(suitNumber);
}

void LiveActorSet::updateAll(unsigned frameNumber)
{
    for (auto &entry : actors)
        entry.second->update(frameNumber);
}

const LiveActor *LiveActorSet::actorOf(uint32_t suitNumber) const
{
    const auto entry = actors.find(suitNumber);
    return entry != actors.end() ? entry->second.get() : nullptr;
}
