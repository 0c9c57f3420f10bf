#pragma once

#include "actor/ReplayKeys.h"

#include <osg/ref_ptr>
#include <osgAnimation/Animation>
#include <osgAnimation/Channel>

#include <array>
#include <memory>

class ActorModel;
class Take;

// A take on the replay: the take as it was read, the actor that shows it, and the actor's replay
// animation "newAnimation" keyed from the take's converted frames (the "Hips" translation, one
// rotation channel per rig bone, the two foot reporters), which the replay clock samples.
//
// GUI thread, where the scene is updated; the take may be amended on a worker thread while the
// GUI thread waits, after which rekey brings the animation up to date.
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

    // After a re-solve of the take from frame `first` on: that frame's and every later key takes
    // the values of the take's converted frame of the same index; key times stay. Nothing changes
    // once the animation no longer holds every channel it was built with.
    void rekey(std::size_t first);

private:
    void keyFrame(std::size_t k, const KeyFrameData &frame, const ReplayKeys &keys);

    osg::ref_ptr<ActorModel> m_actor;
    std::shared_ptr<Take> m_take;
    osg::ref_ptr<osgAnimation::Animation> m_animation;
    // The channels as built; they own the key containers below.
    osgAnimation::ChannelList m_channels;
    osgAnimation::Vec3KeyframeContainer *m_rootKeys = nullptr;
    std::array<osgAnimation::QuatKeyframeContainer *, ReplayKeys::boneCount> m_boneKeys{};
    std::array<osgAnimation::Vec4KeyframeContainer *, 2> m_reporterKeys{};
    double m_duration = 0.0;
};
