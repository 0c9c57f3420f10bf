#pragma once

class ActorModel;
class FrameRingBuffer;

// What an actor's per-frame update needs of the recorder, without depending on it: the ring
// into which a recorded actor's frames go. The recorder implements it and the program hands it
// to the actors (ActorPublishers) where it puts the two together; without one nothing is recorded.
class ActorRecorder
{
public:
    virtual ~ActorRecorder() = default;

    // The ring of `actor`, or null when it is not being recorded.
    [[nodiscard]] virtual FrameRingBuffer *getActorBuffer(ActorModel *actor) = 0;
};
