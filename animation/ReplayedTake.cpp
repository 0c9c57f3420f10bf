/*
 * Builds a keyframe animation for an actor's model from a take's converted frames and later
 * rewrites its values in place. The constructor creates the channels with their key times, keeps
 * raw pointers to the key containers and lets rekey fill in the values, so the first fill and a
 * refresh after an amendment share one path. Key k of each channel belongs to converted frame k.
 */
#include "animation/ReplayedTake.h"

#include "actor/ActorModel.h"
#include "actor/BoneStackVisitors.h"
#include "actor/FinderVisitors.h"
#include "actor/NameTables.h"
#include "actor/ReplayKeys.h"
#include "animation/Take.h"

#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Channel>

#include <algorithm>

namespace {

// A channel of `animation` with one key per frame, at the frame's time; the values come later.
template <typename Channel>
typename Channel::KeyframeContainerType *addChannel(osgAnimation::Animation &animation, const char *name,
                                                    const std::string &target, const KeyFrameList &frames)
{
    osg::ref_ptr<Channel> channel = new Channel;
    channel->setName(name);
    channel->setTargetName(target);
    // The channel owns the sampler and the sampler owns the container, so the returned pointer is
    // valid only while something holds the channel.
    auto *container = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    container->resize(frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k)
        (*container)[k].setTime(frames[k].time);
    animation.addChannel(channel.get());
    return container;
}

} // namespace

ReplayedTake::ReplayedTake(osg::ref_ptr<ActorModel> actor, std::shared_ptr<Take> take)
    : m_actor(std::move(actor)), m_take(std::move(take))
{
    osg::Group *model = m_actor->model();
    AnimationFinder finder;
    model->accept(finder);
    osg::ref_ptr<osgAnimation::BasicAnimationManager> manager =
        dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager());
    if (!manager) {
        manager = new osgAnimation::BasicAnimationManager;
        model->setUpdateCallback(manager.get());
    }
    m_animation = new osgAnimation::Animation;
    m_animation->setName("newAnimation");
    manager->registerAnimation(m_animation.get());
    manager->buildTargetReference();

    const KeyFrameList &frames = m_take->convertedFrames();
    getBoneTranslateVisitor translate("Hips");
    model->accept(translate);
    m_rootKeys = addChannel<osgAnimation::Vec3LinearChannel>(*m_animation, "MCTranslate", "Hips", frames);
    for (std::size_t i = 0; i < m_boneKeys.size(); ++i) {
        const char *bone = names::modelBoneNames[i];
        getBoneStackVisitor stack(bone);
        model->accept(stack);
        // Index i ties the bone name, its channel and the boneKey call in keyFrame together, so
        // all three have to keep the same order.
        m_boneKeys[i] =
            addChannel<osgAnimation::QuatSphericalLinearChannel>(*m_animation, "MCQuaternion", bone, frames);
    }
    m_reporterKeys[0] =
        addChannel<osgAnimation::Vec4LinearChannel>(*m_animation, "LeftFootReportChannel", "LeftFootReporter", frames);
    m_reporterKeys[1] = addChannel<osgAnimation::Vec4LinearChannel>(*m_animation, "RightFootReportChannel",
                                                                    "RightFootReporter", frames);
    // Taken after the last addChannel, because rekey compares this list with the animation's and
    // writes nothing when they differ.
    m_channels = m_animation->getChannels();
    rekey(0);

    // A copy, because unregisterAnimation removes entries from the manager's own list, which would
    // upset a loop running over it.
    const osgAnimation::AnimationList others = manager->getAnimationList();
    for (const osg::ref_ptr<osgAnimation::Animation> &other : others) {
        if (other->getName() != "newAnimation")
            manager->unregisterAnimation(other.get());
    }
    // osgAnimation cannot time an animation without keys.
    if (!frames.empty()) {
        m_animation->computeDuration();
        m_duration = m_animation->getDuration();
    }
}

void ReplayedTake::rekey(std::size_t first)
{
    // A channel taken out of the animation leaves it no longer ours to key.
    if (m_animation->getChannels() != m_channels)
        return;
    const KeyFrameList &frames = m_take->convertedFrames();
    // The containers keep the size they were built with, so the shorter length bounds the loop.
    // With 100 frames and first 40, keys 40 to 99 are rewritten; a first at or past the end
    // rewrites none.
    const std::size_t end = std::min<std::size_t>(frames.size(), m_rootKeys->size());
    const ReplayKeys keys(*m_actor);
    for (std::size_t k = first; k < end; ++k)
        keyFrame(k, frames[k], keys);
}

void ReplayedTake::keyFrame(std::size_t k, const KeyFrameData &frame, const ReplayKeys &keys)
{
    for (std::size_t i = 0; i < m_boneKeys.size(); ++i)
        (*m_boneKeys[i])[k].setValue(keys.boneKey(i, frame));
    (*m_rootKeys)[k].setValue(keys.rootKey(frame));
    for (std::size_t foot = 0; foot < m_reporterKeys.size(); ++foot)
        (*m_reporterKeys[foot])[k].setValue(ReplayKeys::reporterColour(frame.contactFlags[foot]));
}
