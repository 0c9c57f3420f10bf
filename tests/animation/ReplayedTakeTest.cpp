#include "ConvertedTake.h"
#include "TestRig.h"

#include "actor/ActorModel.h"
#include "actor/BoneMeasureVisitors.h"
#include "actor/NameTables.h"
#include "actor/ReplayKeys.h"
#include "animation/ReplayedTake.h"

#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Channel>
#include <osgAnimation/StackedQuaternionElement>
#include <osgAnimation/StackedTransform>

#include <gtest/gtest.h>

namespace {

// A converted frame whose bone j turns by 0.1 * (j % 3) about x (unnormalised, as keys may be),
// whose root is `root` and whose left foot has contact or not.
KeyFrameData solvedFrame(double time, float turn, osg::Vec3f root, bool leftContact)
{
    KeyFrameData frame;
    frame.time = time;
    for (int j = 0; j < 23; ++j) {
        const osg::Quat q(turn * (j % 3), 0, 0, 1);
        for (int c = 0; c < 4; ++c)
            frame.rotations[std::size_t(4 * j + c)] = float(q[c]);
    }
    frame.footVectors = {root.x(), root.y(), root.z()};
    frame.contactFlags = {leftContact, !leftContact};
    return frame;
}

template <typename Channel>
const typename Channel::KeyframeContainerType &keysOf(const osgAnimation::Channel &channel)
{
    return *static_cast<const Channel &>(channel).getSamplerTyped()->getKeyframeContainerTyped();
}

class ReplayedTakeKeys : public ::testing::Test
{
protected:
    ReplayedTakeKeys()
    {
        actor = new ActorModel(testrig::buildTemplate().get());
        // A rig turned at its hips: every bone is turned at set-up, and its keys are the solved
        // rotation seen from the bone's frame.
        stackedTransformOf(*actor->findBone("Hips"))
            ->push_back(new osgAnimation::StackedQuaternionElement("turn", setUpTurn));
        actor->initGlobalQuat();
    }

    const osgAnimation::ChannelList &channels() const
    {
        auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(actor->model()->getUpdateCallback());
        return manager->getAnimationList().front()->getChannels();
    }
    const osgAnimation::QuatKeyframeContainer &bone(std::size_t i) const
    {
        return keysOf<osgAnimation::QuatSphericalLinearChannel>(*channels()[1 + i]);
    }
    const osgAnimation::Vec3KeyframeContainer &root() const
    {
        return keysOf<osgAnimation::Vec3LinearChannel>(*channels()[0]);
    }
    const osgAnimation::Vec4KeyframeContainer &reporter(int foot) const
    {
        return keysOf<osgAnimation::Vec4LinearChannel>(*channels()[std::size_t(24 + foot)]);
    }

    const osg::Quat setUpTurn{osg::PI_2, osg::Vec3d(0, 0, 1)};
    osg::ref_ptr<ActorModel> actor;
};

TEST_F(ReplayedTakeKeys, KeysAreTheFramesSeenFromTheRestFrames)
{
    auto take = std::make_shared<Take>();
    const KeyFrameList frames{solvedFrame(0.0, 0.0f, {}, false), solvedFrame(0.01, 0.1f, {0.5f, 0, 0.9f}, true)};
    ASSERT_TRUE(convertedtake::read(frames, *take));
    const ReplayedTake replayed(actor, take);

    ASSERT_EQ(channels().size(), 26u);
    ASSERT_EQ(bone(1).size(), 2u);
    EXPECT_EQ(bone(1)[1].getTime(), 0.01);
    const osg::Quat solved(0.1f, 0, 0, 1);
    const osg::Quat expected = setUpTurn * solved * setUpTurn.inverse();
    EXPECT_NEAR((bone(1)[1].getValue().asVec4() - expected.asVec4()).length(), 0.0, 1e-6);
    EXPECT_NEAR((bone(0)[1].getValue().asVec4() - osg::Quat(0, 0, 0, 1).asVec4()).length(), 0.0, 1e-6);
    // Root position turned by the Hips set-up rotation (osg product order): (0.5, 0, 0.9) -> (0, -0.5, 0.9).
    const osg::Vec3 position = root()[1].getValue();
    EXPECT_NEAR(position.x(), 0.0f, 1e-6f);
    EXPECT_NEAR(position.y(), -0.5f, 1e-6f);
    EXPECT_NEAR(position.z(), 0.9f, 1e-6f);
    EXPECT_EQ(reporter(0)[1].getValue(), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(reporter(1)[1].getValue(), osg::Vec4(0, 1, 0, 1));
    EXPECT_EQ(reporter(0)[0].getValue(), osg::Vec4(0, 1, 0, 1));
    // The keys and what ReplayKeys gives for the same frame are the same numbers.
    const ReplayKeys keys(*actor);
    for (std::size_t i = 0; i < ReplayKeys::boneCount; ++i)
        EXPECT_EQ(bone(i)[1].getValue(), keys.boneKey(i, take->convertedFrames()[1])) << i;
    EXPECT_EQ(root()[1].getValue(), keys.rootKey(take->convertedFrames()[1]));
    EXPECT_NEAR(replayed.duration(), 0.01, 1e-6) << "osgAnimation times in single precision";
}

// A take changed in place from a frame on (as a re-solve changes it) gets new keys from that
// frame on; the keys before it and every key's time stay.
TEST_F(ReplayedTakeKeys, ExtractingStartsAtTheFirstChangedFrame)
{
    auto take = std::make_shared<Take>();
    KeyFrameList frames;
    for (int k = 0; k < 4; ++k)
        frames.push_back(solvedFrame(0.01 * k, 0.0f, {}, true));
    ASSERT_TRUE(convertedtake::read(frames, *take));
    ReplayedTake replayed(actor, take);
    const KeyFrameList original = frames;
    frames[1] = solvedFrame(0.01, 0.1f, {0.5f, 0, 0.9f}, false);
    frames[2] = solvedFrame(0.02, 0.1f, {0.5f, 0, 0.9f}, false);
    frames[3] = solvedFrame(0.03, 0.2f, {0.5f, 0, 0.9f}, false);
    ASSERT_TRUE(convertedtake::read(frames, *take));

    replayed.rekey(2);

    const ReplayKeys keys(*actor);
    EXPECT_EQ(bone(1)[1].getValue(), keys.boneKey(1, original[1])) << "before the first index: untouched";
    EXPECT_EQ(root()[1].getValue(), keys.rootKey(original[1]));
    EXPECT_EQ(reporter(0)[1].getValue(), osg::Vec4(1, 0, 0, 1));
    for (std::size_t k = 2; k < 4; ++k) {
        EXPECT_EQ(bone(1)[k].getValue(), keys.boneKey(1, frames[k])) << k;
        EXPECT_EQ(root()[k].getValue(), keys.rootKey(frames[k])) << k;
        EXPECT_EQ(reporter(0)[k].getValue(), osg::Vec4(0, 1, 0, 1)) << k;
        EXPECT_EQ(reporter(1)[k].getValue(), osg::Vec4(1, 0, 0, 1)) << k;
    }
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(bone(5)[k].getTime(), 0.01 * double(k));
}

// An animation that lacks one of its channels is not keyed at all.
TEST_F(ReplayedTakeKeys, NothingIsExtractedIntoAnAnimationLackingAChannel)
{
    auto take = std::make_shared<Take>();
    KeyFrameList frames{solvedFrame(0.0, 0.0f, {}, true), solvedFrame(0.01, 0.0f, {}, true)};
    ASSERT_TRUE(convertedtake::read(frames, *take));
    ReplayedTake replayed(actor, take);
    auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(actor->model()->getUpdateCallback());
    osgAnimation::ChannelList &channels = manager->getAnimationList().front()->getChannels();
    channels.pop_back(); // the right foot reporter
    const osg::Quat before = bone(1)[1].getValue();
    frames[1] = solvedFrame(0.01, 0.2f, {0.5f, 0, 0.9f}, false);
    ASSERT_TRUE(convertedtake::read(frames, *take));

    replayed.rekey(0);

    EXPECT_EQ(bone(1)[1].getValue(), before);
    EXPECT_EQ(reporter(0)[1].getValue(), osg::Vec4(1, 0, 0, 1));
}

} // namespace
