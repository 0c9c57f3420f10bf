#pragma once

#include "actor/ActorRecorder.h"
#include "actor/FrameRingBuffer.h"

// The recorder as an actor sees it, recording one actor into one ring.
class OneActorRecorder : public ActorRecorder
{
public:
    explicit OneActorRecorder(ActorModel *recorded) : recorded(recorded) {}

    FrameRingBuffer *getActorBuffer(ActorModel *actor) override { return actor == recorded ? &ring : nullptr; }

    FrameRingBuffer ring;

private:
    ActorModel *recorded;
};
