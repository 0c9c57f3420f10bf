#pragma once

#include <osg/ref_ptr>

#include <memory>

class ActorModel;
class Take;

// A take on the replay: the take as it was read, the actor that shows it, and the actor's replay
// animation "newAnimation" keyed from the take's converted frames (the "Hips" translation, one
// rotation channel per rig bone, the two foot reporters), which the replay clock samples.
//
// GUI thread, where the scene is updated; the take may be amended on a worker thread while the
// GUI thread waits, after which ActorModel::extractAnimationFrames brings the animation up to date.
class ReplayedTake
{
public:
    // Builds the animation on `actor`'s model, replacing every other animation of its manager.
    ReplayedTake(osg::ref_ptr<ActorModel> actor, std::shared_ptr<Take> take);

    ActorModel *actor() const { return m_actor.get(); }
    Take &take() const { return *m_take; }
    // For a holder that must keep the take while it reads it (the export).
    const std::shared_ptr<Take> &sharedTake() const { return m_take; }
    // Seconds from the animation's first key to its last; 0 without keys.
    double duration() const { return m_duration; }

private:
    osg::ref_ptr<ActorModel> m_actor;
    std::shared_ptr<Take> m_take;
    double m_duration = 0.0;
};
