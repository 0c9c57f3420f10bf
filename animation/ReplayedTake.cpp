#include "animation/ReplayedTake.h"

#include "actor/ActorModel.h"
#include "actor/BoneStackVisitors.h"
#include "actor/FinderVisitors.h"
#include "actor/NameTables.h"
#include "animation/Take.h"

#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Channel>

namespace {

template <typename Channel>
typename Channel::KeyframeContainerType *addChannel(osgAnimation::Animation &animation, const char *name,
                                                    const std::string &target, std::size_t keys)
{
    osg::ref_ptr<Channel> channel = new Channel;
    channel->setName(name);
    channel->setTargetName(target);
    auto *container = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    container->reserve(keys);
    animation.addChannel(channel.get());
    return container;
}

} // namespace

ReplayedTake::ReplayedTake(osg::ref_ptr<ActorModel> actor, std::shared_ptr<Take> take)
    : m_actor(std::move(actor)), m_take(std::move(take)), m_keys(*m_actor)
{
    osg::Group *model = m_actor->model.get();
    AnimationFinder finder;
    model->accept(finder);
    osg::ref_ptr<osgAnimation::BasicAnimationManager> manager =
        dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager());
    if (!manager) {
        manager = new osgAnimation::BasicAnimationManager;
        model->setUpdateCallback(manager.get());
    }
    osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
    animation->setName("newAnimation");
    manager->registerAnimation(animation.get());
    manager->buildTargetReference();

    const KeyFrameList &frames = m_take->convertedFrames();
    getBoneTranslateVisitor translate("Hips");
    model->accept(translate);
    m_root = addChannel<osgAnimation::Vec3LinearChannel>(*animation, "MCTranslate", "Hips", frames.size());
    for (std::size_t i = 0; i < m_bones.size(); ++i) {
        const char *bone = names::modelBoneNames[i];
        getBoneStackVisitor stack(bone);
        model->accept(stack);
        m_bones[i] =
            addChannel<osgAnimation::QuatSphericalLinearChannel>(*animation, "MCQuaternion", bone, frames.size());
    }
    m_leftReporter = addChannel<osgAnimation::Vec4LinearChannel>(*animation, "LeftFootReportChannel",
                                                                 "LeftFootReporter", frames.size());
    m_rightReporter = addChannel<osgAnimation::Vec4LinearChannel>(*animation, "RightFootReportChannel",
                                                                  "RightFootReporter", frames.size());
    for (const KeyFrameData &frame : frames) {
        const double t = frame.time;
        for (std::size_t i = 0; i < m_bones.size(); ++i)
            m_bones[i]->push_back(osgAnimation::QuatKeyframe(t, m_keys.boneKey(i, frame)));
        m_root->push_back(osgAnimation::Vec3Keyframe(t, m_keys.rootKey(frame)));
        m_leftReporter->push_back(osgAnimation::Vec4Keyframe(t, ReplayKeys::reporterColour(frame.contactFlags[0])));
        m_rightReporter->push_back(osgAnimation::Vec4Keyframe(t, ReplayKeys::reporterColour(frame.contactFlags[1])));
    }

    const osgAnimation::AnimationList others = manager->getAnimationList();
    for (const osg::ref_ptr<osgAnimation::Animation> &other : others) {
        if (other->getName() != "newAnimation")
            manager->unregisterAnimation(other.get());
    }
    // osgAnimation cannot time an animation without keys.
    if (!frames.empty()) {
        animation->computeDuration();
        m_duration = animation->getDuration();
    }
}

void ReplayedTake::rekeyFrom(std::size_t first)
{
    const KeyFrameList &frames = m_take->convertedFrames();
    for (std::size_t m = first; m < frames.size(); ++m) {
        const KeyFrameData &frame = frames[m];
        for (std::size_t j = 0; j < m_bones.size(); ++j) {
            if (m_bones[j]->size() > m)
                (*m_bones[j])[m].setValue(m_keys.boneKey(j, frame));
        }
        if (m_root->size() > m)
            (*m_root)[m].setValue(m_keys.rootKey(frame));
        if (m_leftReporter->size() > m && m_rightReporter->size() > m) {
            (*m_leftReporter)[m].setValue(ReplayKeys::reporterColour(frame.contactFlags[0]));
            (*m_rightReporter)[m].setValue(ReplayKeys::reporterColour(frame.contactFlags[1]));
        }
    }
}
