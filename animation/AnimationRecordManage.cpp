#include "animation/AnimationRecordManage.h"

#include "actor/ModelConnection.h"

AnimationRecordManage::AnimationRecordManage(QObject *parent) : QObject(parent) {}

AnimationRecordManage::~AnimationRecordManage() = default;

FrameRingBuffer *AnimationRecordManage::getActorBuffer(ActorModel *actor)
{
    std::lock_guard<std::mutex> lock(ringsMutex_);
    const auto it = rings_.find(actor);
    return it == rings_.end() ? nullptr : it->second.get();
}

FrameRingBuffer *AnimationRecordManage::createActorBuffer(ActorModel *actor)
{
    std::lock_guard<std::mutex> lock(ringsMutex_);
    auto &ring = rings_[actor];
    ring = std::make_unique<FrameRingBuffer>();
    return ring.get();
}

void AnimationRecordManage::destroyActorBuffers()
{
    std::lock_guard<std::mutex> lock(ringsMutex_);
    rings_.clear();
}

void AnimationRecordManage::addConnection(const QWeakPointer<ModelConnection> &connection)
{
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    connections_.append(connection);
}

void AnimationRecordManage::removeConnection(const QWeakPointer<ModelConnection> &connection)
{
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    connections_.removeOne(connection);
}

QList<QWeakPointer<ModelConnection>> AnimationRecordManage::connections() const
{
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    return connections_;
}
