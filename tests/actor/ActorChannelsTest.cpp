/*
 * Checks how sensor frames become keyframes on a live actor: the time a key is given, the sensors
 * that are dropped, the trimming of a full channel, the layout of the channels and the samples
 * passed to the foot tracks. The ActorChannels fixture steps a clock by hand and starts the
 * animation at 5000 ms, so expected key times count from there. Raw-frame storage and the bone
 * stack matrices are checked on actors of their own, without that clock.
 */
#include "ActorFixture.h"

#include "actor/ActorModelCallback.h"
#include "actor/BoneMeasureVisitors.h"
#include "actor/FootTrackBuffer.h"

#include <gtest/gtest.h>
#include <osgAnimation/StackedTransform>

namespace {

using testrig::EntrySpec;

constexpr uint32_t arm = 5;       // sensor type of the test's arm entry
constexpr uint32_t leftFoot = 14; // navigate sensor

// The order matters: the layout test expects the sensor channels in this sequence. The 1 makes
// LeftFoot a navigate entry.
const std::vector<EntrySpec> entries = {{int(arm), "LeftArm"}, {int(leftFoot), "LeftFoot", 1}};

std::vector<osgAnimation::QuatKeyframe> keysOf(const ActorModel &actor, uint32_t sensor)
{
    return actor.liveChannels().keysOf(sensor);
}

// Needs a sensor that has a channel in a started animation, since back() on an empty list is
// undefined.
double lastKeyTime(ActorModel &actor, uint32_t sensor)
{
    return keysOf(actor, sensor).back().getTime();
}

class ActorChannels : public testing::Test
{
protected:
    void SetUp() override
    {
        live = testrig::makeLiveActor(entries);
        ASSERT_TRUE(live.connection);
        // Set before the start, because startNewAnimation takes the current clock value as time 0:
        // a key sent at 5100 ms arrives at 0.100 s.
        clock.setMs(5000);
        live.actor->startNewAnimation(live.connection);
    }

    // Rotation, flag and location are fixed, so the key's time depends only on the sensor, its
    // counter and the clock.
    void key(uint32_t sensor, uint32_t counter)
    {
        live.actor->addBoneKeyframe(sensor, counter, osg::Quat(0.1, 0.2, 0.3, 0.9), std::nullopt, 0, osg::Vec3f());
    }

    // Declared before live and therefore destroyed after it, so the actor is released before the
    // tick source is put back.
    testrig::ManualClock clock;
    testrig::LiveActor live;
};

struct LatenessCase
{
    const char *label;
    // Counters of two successive frames, the first of which is sent 100 ms after the start.
    uint32_t previousCounter;
    uint32_t counter;
    double elapsedMs;
    double correctionMs; // subtracted from the arrival time
};

class KeyStamping : public ActorChannels, public testing::WithParamInterface<LatenessCase>
{
};

// A key is placed 0.08 s after its arrival, minus 13 ms per counter step when it came later
// than 13 ms per step plus 3 ms after its predecessor.
TEST_P(KeyStamping, LatenessRule)
{
    const LatenessCase &c = GetParam();
    clock.advanceMs(100);
    key(arm, c.previousCounter);
    // The first key has no predecessor to be late against, so it lands uncorrected at 0.18 s.
    EXPECT_NEAR(lastKeyTime(*live.actor, arm), 0.100 + 0.08, 1e-9);
    clock.advanceMs(c.elapsedMs);
    key(arm, c.counter);
    // For the first row of the table this is 0.100 + (20 - 13) / 1000 + 0.08 = 0.187 s.
    const double expected = 0.100 + (c.elapsedMs - c.correctionMs) / 1000.0 + 0.08;
    EXPECT_NEAR(lastKeyTime(*live.actor, arm), expected, 1e-9) << c.label;
}

// The limit is 16 ms for one step and 42 ms for three, and it has to be passed, not just reached.
// At 43 ms, three steps take off 3 * 13 = 39 ms. A counter that falls back or wraps is not late
// even after a second. A repeated counter has a limit of 3 ms, so 10 ms is late, but zero steps
// take off nothing.
INSTANTIATE_TEST_SUITE_P(Table, KeyStamping,
                         testing::Values(LatenessCase{"one step, 20 ms: late", 119, 120, 20, 13},
                                         LatenessCase{"one step, 10 ms: on time", 119, 120, 10, 0},
                                         LatenessCase{"one step, exactly at the limit", 119, 120, 16, 0},
                                         LatenessCase{"one step, 17 ms: just past the limit", 119, 120, 17, 13},
                                         LatenessCase{"three steps, 40 ms: on time", 119, 122, 40, 0},
                                         LatenessCase{"three steps, 50 ms: late", 119, 122, 50, 39},
                                         LatenessCase{"three steps, 43 ms: just past the limit", 119, 122, 43, 39},
                                         LatenessCase{"counter went back: never late", 120, 119, 1000, 0},
                                         LatenessCase{"16-bit counter wrapped: never late", 65535, 0, 1000, 0},
                                         LatenessCase{"same counter: zero step, late", 300, 300, 10, 0}),
                         [](const testing::TestParamInfo<LatenessCase> &info) { return std::to_string(info.index); });

TEST_F(ActorChannels, FirstKeyAfterRestartIsUncorrected)
{
    clock.advanceMs(2500);
    key(arm, 40000);
    EXPECT_NEAR(lastKeyTime(*live.actor, arm), 2.5 + 0.08, 1e-9);
    // A restart puts the time back to 0 and forgets the counters.
    clock.advanceMs(500);
    live.actor->startNewAnimation(live.connection);
    clock.advanceMs(30);
    // One step and 530 ms after counter 40000, this key would lose 13 ms if the old counter had
    // survived the restart.
    key(arm, 40001);
    EXPECT_NEAR(lastKeyTime(*live.actor, arm), 0.030 + 0.08, 1e-9);
}

TEST_F(ActorChannels, SensorsWithoutChannelAreDropped)
{
    key(3, 1); // no entry for sensor type 3
    EXPECT_EQ(live.actor->liveChannels().keyCount(3), 0u);
    EXPECT_FALSE(live.actor->liveChannels().timingOf(3));
    // A restart leaves two keys in a sensor's channel, so the dropped frame has added nothing to
    // the arm's.
    EXPECT_EQ(keysOf(*live.actor, arm).size(), 2u);

    // Before the first rebuild nothing is keyed at all.
    testrig::LiveActor fresh = testrig::makeLiveActor(entries);
    fresh.actor->addBoneKeyframe(arm, 1, osg::Quat(), std::nullopt, 0, osg::Vec3f());
    EXPECT_EQ(fresh.actor->liveChannels().totalKeyCount(), 0u);
    EXPECT_FALSE(fresh.actor->liveChannels().timingOf(arm));
}

TEST_F(ActorChannels, TrimAtLimitKeepsTheFirstTwoKeys)
{
    // The loop watches the key count instead of counting frames, because the channel already holds
    // two keys when it begins.
    for (uint32_t i = 1; live.actor->liveChannels().keyCount(arm) < ActorModel::keyLimit; ++i) {
        clock.advanceMs(1);
        key(arm, i);
    }
    ASSERT_EQ(keysOf(*live.actor, arm).size(), 9999u);
    // Noted before the trim, after which the list is too short to have an index 6000.
    const double keyAt6000 = keysOf(*live.actor, arm)[6000].getTime();
    clock.advanceMs(1);
    // This key goes past the limit. Of the 9999 keys, the first two and those from index 6000 to
    // 9998 stay, which is 2 + 3999 = 4001, and the new one makes 4002.
    key(arm, 20000);
    const std::vector<osgAnimation::QuatKeyframe> keys = keysOf(*live.actor, arm);
    ASSERT_EQ(keys.size(), 4002u);
    // The two leading keys are those the restart put in, at 0 and 0.08 s; the gap left by the trim
    // begins right after them.
    EXPECT_EQ(keys[0].getTime(), 0.0);
    EXPECT_EQ(keys[1].getTime(), 0.08);
    EXPECT_EQ(keys[2].getTime(), keyAt6000);
}

TEST_F(ActorChannels, LayoutAndFixedChannelsAndSecondRebuild)
{
    ActorModel &actor = *live.actor;
    // Sensor channels in entry order, then the six fixed bones.
    ASSERT_EQ(actor.liveChannels().channels().size(), entries.size() + 6);
    EXPECT_EQ(actor.liveChannels().channels()[0]->getTargetName(), "LeftArm");
    EXPECT_EQ(actor.liveChannels().channels()[1]->getTargetName(), "LeftFoot");
    EXPECT_EQ(actor.liveChannels().channels()[2]->getTargetName(), "Spine1");
    EXPECT_EQ(actor.liveChannels().channels().back()->getTargetName(), "LeftToeBase");
    for (const auto &channel : actor.liveChannels().channels())
        EXPECT_EQ(channel->getName(), "MCQuaternion");
    EXPECT_EQ(actor.getCallback()->disabled(), 0);

    // One step per 13 ms stays within the lateness limit, so these are plain keys for both
    // sensors.
    for (uint32_t i = 1; i <= 50; ++i) {
        clock.advanceMs(13);
        key(arm, i);
        key(leftFoot, i);
    }
    // The fixed channels follow the sensor channels. Fifty frames must have left them alone, each
    // with its three keys, the last an identity rotation at 100 s.
    for (std::size_t c = entries.size(); c < actor.liveChannels().channels().size(); ++c) {
        auto *fixed =
            dynamic_cast<osgAnimation::QuatSphericalLinearChannel *>(actor.liveChannels().channels()[c].get());
        ASSERT_NE(fixed, nullptr);
        const auto &keys = *fixed->getSamplerTyped()->getKeyframeContainerTyped();
        ASSERT_EQ(keys.size(), 3u);
        EXPECT_EQ(keys[2].getTime(), 100.0);
        EXPECT_EQ(keys[2].getValue(), osg::Quat());
    }

    // A second start replaces the animation instead of adding another: the manager still lists
    // one, the channel count is unchanged and the arm is back to its two initial keys.
    actor.startNewAnimation(live.connection);
    auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(actor.model()->getUpdateCallback());
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->getAnimationList().size(), 1u);
    EXPECT_EQ(actor.liveChannels().channels().size(), entries.size() + 6);
    EXPECT_EQ(keysOf(actor, arm).size(), 2u);
    // Each rebuild gives a fixed bone one more element for its channel.
    osgAnimation::StackedTransform *spine1 = stackedTransformOf(*actor.findBone("Spine1"));
    EXPECT_EQ(spine1->size(), 3u); // rest offset + two "MCQuaternion"
}

TEST_F(ActorChannels, NavigateSensorFeedsFootTracksWithTurnedLocation)
{
    // Entry rotation: 90 degrees about z.
    const osg::Quat entryRotation(osg::PI_2, osg::Vec3d(0, 0, 1));
    testrig::LiveActor turned = testrig::makeLiveActor({{int(leftFoot), "LeftFoot", 1, entryRotation}});
    turned.actor->startNewAnimation(turned.connection);
    turned.actor->addBoneKeyframe(leftFoot, 1, osg::Quat(), entryRotation, 1, osg::Vec3f(1, 0, 0));
    clock.advanceMs(13);
    turned.actor->addBoneKeyframe(leftFoot, 2, osg::Quat(), entryRotation, 1, osg::Vec3f(1, 0, 0));
    // No entry, so no channel: no sample.
    turned.actor->addBoneKeyframe(arm, 3, osg::Quat(), entryRotation, 1, osg::Vec3f(1, 0, 0));
    ASSERT_EQ(turned.actor->footTracks()->trackSize(leftFoot), 2u);
    // Samples are timed like their keys: 0.08 s and 0.093 s.
    FootSample left;
    // 0.085 s lies between the two samples. Both carry the same location, so the expected position
    // does not depend on how values in between are formed.
    turned.actor->footTracks()->getFootPositions(0.085, &left, nullptr);
    EXPECT_EQ(left.flag, 1);
    // e * v * e^-1 in osg's product order turns (1, 0, 0) by -90 degrees about z.
    EXPECT_NEAR(left.position[0], 0.0f, 1e-6);
    EXPECT_NEAR(left.position[1], -1.0f, 1e-6);
    EXPECT_NEAR(left.position[2], 0.0f, 1e-6);
}

// The package word has the node in its low eight bits and the suit above them: suit 7 with node 3
// gives 0x703. The sequence starts at zero, so the values checked later come from storeRawFrame.
SensorFrame rawFrame(uint32_t suit, uint32_t node, float w)
{
    SensorFrame frame{};
    frame.packageWord = (suit << 8) | node;
    frame.setQuaternion({w, 0, 0, 0});
    return frame;
}

TEST(ActorRawFrames, StoreCountsAndCopyStaysWithinTheArray)
{
    testrig::LiveActor live = testrig::makeLiveActor(entries);
    ActorModel &actor = *live.actor;
    actor.storeRawFrame(rawFrame(7, 3, 0.1f));
    actor.storeRawFrame(rawFrame(7, 3, 0.2f));
    actor.storeRawFrame(rawFrame(7, 0, 0.3f));
    // A frame of another suit, which the copy for suit 7 has to leave out.
    actor.storeRawFrame(rawFrame(8, 1, 0.4f));

    SensorFrame out[4] = {};
    // Starts at a value no copy would report, so a call that fails to set the count is noticed.
    int count = -1;
    actor.copyRawFrames(7, out, 4, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(uint32_t(out[0].packageWord), (7u << 8) | 0u); // package-word order
    EXPECT_EQ(uint32_t(out[0].sequence), 1u);                // packed fields are read by value
    EXPECT_EQ(uint32_t(out[1].sequence), 2u);                // two frames of node 3, the last one kept
    EXPECT_EQ(out[1].quaternion()[0], 0.2f);

    // A suit without frames sets the count to 0 and does not leave the previous 2 standing.
    actor.copyRawFrames(9, out, 4, count);
    EXPECT_EQ(count, 0);

    // A short array is filled and not overrun.
    SensorFrame small[2] = {};
    // Marks the slot behind the one offered. Suit 7 has two frames waiting, so a copy that ignored
    // the capacity of 1 would overwrite it.
    small[1].packageWord = 0xDEADBEEF;
    actor.copyRawFrames(7, small, 1, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(uint32_t(small[1].packageWord), 0xDEADBEEFu);
}

TEST(ActorBoneStack, EachCallAddsOneElementAndReturnsThePreviousMatrices)
{
    testrig::LiveActor live = testrig::makeLiveActor(entries);
    ActorModel &actor = *live.actor;
    const auto first = actor.getBoneStackMatrix("LeftArm");
    const auto second = actor.getBoneStackMatrix("LeftArm");
    EXPECT_EQ(first.first, osg::Matrixd::translate(testrig::restOffset("LeftArm")));
    EXPECT_EQ(first.second.getTrans(), actor.findBone("LeftArm")->getMatrixInSkeletonSpace().getTrans());
    // By the second call the stack has grown by one element, yet the matrix returned is still the
    // bare rest offset.
    EXPECT_EQ(first.first, second.first);
    osgAnimation::StackedTransform *stack = stackedTransformOf(*actor.findBone("LeftArm"));
    // The rest offset plus one element for each of the two calls; no animation was started, so no
    // channel has added any.
    ASSERT_EQ(stack->size(), 3u);
    EXPECT_EQ((*stack)[1]->getName(), "MCQuaternion");
    EXPECT_EQ((*stack)[2]->getName(), "MCQuaternion");
    EXPECT_EQ(actor.findBone("LeftArm")->getUpdateCallback()->getName(), "LeftArm");

    // An unknown bone yields a pair of identity matrices instead of an error.
    const auto missing = actor.getBoneStackMatrix("NoSuchBone");
    EXPECT_TRUE(missing.first.isIdentity());
    EXPECT_TRUE(missing.second.isIdentity());
}

} // namespace
