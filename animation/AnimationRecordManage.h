#pragma once

#include "actor/ActorRecorder.h"
#include "actor/FrameRingBuffer.h"

#include <mutex>
#include <QObject>

#include <map>
#include <memory>

class ActorModel;

// The recorder: one FrameRingBuffer per recorded actor, filled by the actors' update callbacks
// and drained on the record thread. The actor table has its own mutex.
class AnimationRecordManage : public QObject, public ActorRecorder
{
    Q_OBJECT
public:
    explicit AnimationRecordManage(QObject *parent = nullptr);
    ~AnimationRecordManage() override;

    // The ring of `actor`, or null when it is not being recorded. Only waits for the table lock.
    [[nodiscard]] FrameRingBuffer *getActorBuffer(ActorModel *actor) override;

    // Creates (or replaces) the ring of `actor` when a recording starts.
    FrameRingBuffer *createActorBuffer(ActorModel *actor);
    // Frees every ring when a recording has been finished.
    void destroyActorBuffers();

private:
    std::mutex ringsMutex_;
    std::map<ActorModel *, std::unique_ptr<FrameRingBuffer>> rings_;
};
