/*
 * Makes a running actor for each new suit and owns it under its suit number. A suit report is
 * queued to this object's thread, where addSuit creates the actor, starts it, connects its frames
 * and announces it; updateAll then updates the actors in suit number order.
 */
#include "actor/LiveActorSet.h"

#include "actor/LiveActor.h"
#include "device/dvusb.h"

#include <cstdio>

LiveActorSet::LiveActorSet(dvusb &usb, const osg::Node &templateModel, const QString &connectionFile,
                           const ActorPublishers &publishers)
    : m_frames(usb), m_templateModel(&templateModel), m_connectionFile(connectionFile), m_publishers(publishers)
{
    connect(
        &usb, &dvusb::newSuitCreated, this,
        [this](MotionCaptureSuit_Property, uint32_t suitNumber) { addSuit(suitNumber); }, Qt::QueuedConnection);
}

LiveActorSet::~LiveActorSet()
{
    // The feed was given pointers to the actors' items, so each suit is stopped before the map
    // destroys them.
    for (const auto &entry : m_actors)
        m_frames.stop(entry.first);
}

void LiveActorSet::addSuit(uint32_t suitNumber)
{
    if (m_actors.count(suitNumber) != 0)
        return;
    QString error;
    std::unique_ptr<LiveActor> live =
        LiveActor::create(*m_templateModel, suitNumber, m_connectionFile, m_publishers, &error);
    if (!live) {
        // Nothing is stored for the suit, so a later report of it tries again.
        std::printf("[ERROR]No live actor for suit %u: %s\r\n", unsigned(suitNumber), error.toLocal8Bit().constData());
        return;
    }
    // Started before it is fed, so that no frame reaches an actor still being set up.
    live->start();
    m_frames.feed(suitNumber, &live->item());
    m_actors[suitNumber] = std::move(live);
    emit actorAdded(suitNumber);
}

void LiveActorSet::updateAll(unsigned frameNumber)
{
    for (auto &entry : m_actors)
        entry.second->update(frameNumber);
}

const LiveActor *LiveActorSet::actorOf(uint32_t suitNumber) const
{
    const auto entry = m_actors.find(suitNumber);
    return entry != m_actors.end() ? entry->second.get() : nullptr;
}
