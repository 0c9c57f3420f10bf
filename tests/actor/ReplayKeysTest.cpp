/*
 * Checks how re-solved frames are written back into the keys of a replay animation. The helpers
 * build an animation with known keys, hang it on the actor's model through an animation manager
 * and make solved frames with easily recognised values. The tests then call
 * extractAnimationFrames() with a first index and read the keys through the pointers kept from the
 * set-up. They cover the replaced keys, the untouched ones, and models whose channels or manager
 * are absent.
 */
#include "ActorFixture.h"

#include "actor/NameTables.h"

#include <gtest/gtest.h>

namespace {

// A replay animation as the replay side builds it: 23 bone channels, the root translation and
// the two foot reporters, `keyCount` keys each.
struct ReplayAnimation
{
    // These pointers own nothing: the containers belong to the animation on the actor's model, so
    // they are valid only while that stays in place. The two foot pointers stay null when the
    // reporters are left out.
    std::vector<osgAnimation::QuatKeyframeContainer *> bones;
    osgAnimation::Vec3KeyframeContainer *translation = nullptr;
    osgAnimation::Vec4KeyframeContainer *left = nullptr;
    osgAnimation::Vec4KeyframeContainer *right = nullptr;
};

// Adds a channel with keys at 0, 0.01, 0.02 and so on. The values are default-constructed, which
// is the identity for a quaternion and zero for a vector, so a key that was written later can be
// told from an untouched one. The sampler owns the returned container.
template <typename Channel>
typename Channel::KeyframeContainerType *addChannel(osgAnimation::Animation &animation, const char *name,
                                                    const std::string &target, int keyCount)
{
    osg::ref_ptr<Channel> channel = new Channel;
    channel->setName(name);
    channel->setTargetName(target);
    auto *keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    for (int k = 0; k < keyCount; ++k)
        keys->push_back(typename Channel::KeyframeContainerType::value_type(k * 0.01, typename Channel::UsingType()));
    animation.addChannel(channel);
    return keys;
}

ReplayAnimation installReplay(ActorModel &actor, int keyCount, bool withReporters)
{
    ReplayAnimation replay;
    osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
    animation->setName("newAnimation");
    // Bones are added in table order, so bones[j] pairs with the rotation at index j of a solved
    // frame.
    for (const char *bone : names::modelBoneNames)
        replay.bones.push_back(
            addChannel<osgAnimation::QuatSphericalLinearChannel>(*animation, "MCQuaternion", bone, keyCount));
    replay.translation = addChannel<osgAnimation::Vec3LinearChannel>(*animation, "MCTranslate", "Hips", keyCount);
    if (withReporters) {
        replay.left = addChannel<osgAnimation::Vec4LinearChannel>(*animation, "LeftFootReportChannel",
                                                                  "LeftFootReporter", keyCount);
        replay.right = addChannel<osgAnimation::Vec4LinearChannel>(*animation, "RightFootReportChannel",
                                                                   "RightFootReporter", keyCount);
    }
    osg::ref_ptr<osgAnimation::BasicAnimationManager> manager = new osgAnimation::BasicAnimationManager;
    manager->registerAnimation(animation);
    // The model now holds the manager, and through it the animation. This keeps the raw pointers
    // in the result valid after the local references are gone.
    actor.model()->setUpdateCallback(manager);
    return replay;
}

KeyFrameData solvedFrame(double time, bool leftContact)
{
    KeyFrameData frame;
    frame.time = time;
    for (int j = 0; j < 23; ++j) {
        // The x component repeats 0, 0.1, 0.2 over the bones: bone 1 gets (0.1, 0, 0, 1) in
        // entries 4 to 7, stored as x, y, z, w. Bones 0 and 3 get the identity.
        const osg::Quat q(0.1 * (j % 3), 0, 0, 1);
        for (int c = 0; c < 4; ++c)
            frame.rotations[std::size_t(4 * j + c)] = float(q[c]);
    }
    frame.footVectors = {0.5f, 0.0f, 0.9f};
    // The feet have opposite contact, so exchanging left and right would show.
    frame.contactFlags = {leftContact, !leftContact};
    return frame;
}

TEST(ReplayKeys, ReSolvedFramesReplaceKeysFromTheFirstIndex)
{
    osg::ref_ptr<osg::MatrixTransform> rig = testrig::buildTemplate();
    osg::ref_ptr<ActorModel> actor = new ActorModel(rig.get());
    actor->initGlobalQuat();
    // A bone turned at set-up: its keys are the solved rotation seen from the bone's frame.
    const osg::Quat spineSetUp(osg::PI_2, osg::Vec3d(0, 0, 1));
    actor->setBoneGlobalQuat("Spine1", spineSetUp);
    actor->setBoneLocalQuat("Hips", osg::Quat(osg::PI_2, osg::Vec3d(0, 0, 1)));
    const ReplayAnimation replay = installReplay(*actor, 4, true);
    // Four converted frames and two re-solved ones: with first index 2, re-solved frame 0 goes to
    // index 2 and frame 1 to index 3.
    actor->convertedFrames.assign(4, KeyFrameData{});
    actor->reconvertedFrames = {solvedFrame(0.02, true), solvedFrame(0.03, false)};

    actor->extractAnimationFrames(2);

    EXPECT_EQ(actor->convertedFrames[2].time, 0.02);
    EXPECT_EQ(actor->convertedFrames[3].contactFlags, (std::array<bool, 2>{false, true}));
    const osg::Quat solved(0.1, 0, 0, 1);
    // The set-up rotation is applied first and its inverse last. With 90 degrees about Z, the
    // solved (0.1, 0, 0, 1) becomes (0, -0.1, 0, 1).
    const osg::Quat expected = spineSetUp * solved * spineSetUp.inverse();
    EXPECT_NEAR(((*replay.bones[1])[2].getValue().asVec4() - expected.asVec4()).length(), 0.0, 1e-6);
    EXPECT_EQ((*replay.bones[0])[2].getValue(), osg::Quat(0, 0, 0, 1));
    EXPECT_EQ((*replay.bones[1])[1].getValue(), osg::Quat()); // before the first index: untouched
    EXPECT_EQ((*replay.bones[1])[2].getTime(), 0.02);         // key times stay
    // Root position turned by the Hips set-up rotation (osg product order): (0.5, 0, 0.9) -> (0, -0.5, 0.9).
    const osg::Vec3 root = (*replay.translation)[2].getValue();
    EXPECT_NEAR(root.x(), 0.0f, 1e-6f);
    EXPECT_NEAR(root.y(), -0.5f, 1e-6f);
    EXPECT_NEAR(root.z(), 0.9f, 1e-6f);
    // A foot in contact is keyed (1, 0, 0, 1), a lifted one (0, 1, 0, 1). The left foot has
    // contact in frame 2 but not in frame 3.
    EXPECT_EQ((*replay.left)[2].getValue(), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ((*replay.right)[2].getValue(), osg::Vec4(0, 1, 0, 1));
    EXPECT_EQ((*replay.left)[3].getValue(), osg::Vec4(0, 1, 0, 1));
}

TEST(ReplayKeys, NothingWrittenWithoutEveryChannel)
{
    osg::ref_ptr<ActorModel> actor = new ActorModel(testrig::buildTemplate().get());
    // Without the two reporters the set of channels is incomplete, and then neither the
    // translation keys nor the converted frames may change, even though the bone channels are
    // there.
    const ReplayAnimation replay = installReplay(*actor, 2, false);
    actor->convertedFrames.assign(2, KeyFrameData{});
    // The frame carries a root position of (0.5, 0, 0.9), so a translation key written by mistake
    // would differ from the zero vector expected below.
    actor->reconvertedFrames = {solvedFrame(0.0, true)};
    actor->extractAnimationFrames(0);
    EXPECT_EQ((*replay.translation)[0].getValue(), osg::Vec3());
    EXPECT_EQ(actor->convertedFrames[0].rotations, KeyFrameData{}.rotations);

    // No manager at all: one is installed and nothing else happens.
    osg::ref_ptr<ActorModel> bare = new ActorModel(testrig::buildTemplate().get());
    bare->extractAnimationFrames(0);
    EXPECT_NE(dynamic_cast<osgAnimation::BasicAnimationManager *>(bare->model()->getUpdateCallback()), nullptr);
}

} // namespace
