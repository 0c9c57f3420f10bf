#include "animation/ReplayedTake.h"

#include "actor/ActorModel.h"
#include "actor/BoneStackVisitors.h"
#include "actor/FinderVisitors.h"
#include "actor/NameTables.h"
#include "actor/ReplayKeys.h"
#include "animation/Take.h"

#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Channel>

#include <array>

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
    osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
    animation->setName("newAnimation");
    manager->registerAnimation(animation.get());
    manager->buildTargetReference();

    const KeyFrameList &frames = m_take->convertedFrames();
    getBoneTranslateVisitor translate("Hips");
    model->accept(translate);
    auto *root = addChannel<osgAnimation::Vec3LinearChannel>(*animation, "MCTranslate", "Hips", frames.size());
    std::array<osgAnimation::QuatKeyframeContainer *, ReplayKeys::boneCount> bones{};
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const char *bone = names::modelBoneNames[i];
        getBoneStackVisitor stack(bone);
        model->accept(stack);
        bones[i] =
            addChannel<osgAnimation::QuatSphericalLinearChannel>(*animation, "MCQuaternion", bone, frames.size());
    }
    auto *leftReporter = addChannel<osgAnimation::Vec4LinearChannel>(*animation, "LeftFootReportChannel",
                                                                     "LeftFootReporter", frames.size());
    auto *rightReporter = addChannel<osgAnimation::Vec4LinearChannel>(*animation, "RightFootReportChannel",
                                                                      "RightFootReporter", frames.size());
    const ReplayKeys keys(*m_actor);
    for (const KeyFrameData &frame : frames) {
        const double t = frame.time;
        for (std::size_t i = 0; i < bones.size(); ++i)
            bones[i]->push_back(osgAnimation::QuatKeyframe(t, keys.boneKey(i, frame)));
        root->push_back(osgAnimation::Vec3Keyframe(t, keys.rootKey(frame)));
        leftReporter->push_back(osgAnimation::Vec4Keyframe(t, ReplayKeys::reporterColour(frame.contactFlags[0])));
        rightReporter->push_back(osgAnimation::Vec4Keyframe(t, ReplayKeys::reporterColour(frame.contactFlags[1])));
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
