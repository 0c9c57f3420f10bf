#include "actor/FootTrackBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

FootSample sample(double t, int flag, float x, float y, float z)
{
    return FootSample{t, flag, {x, y, z}};
}

struct SampleCase
{
    double t;
    int flag;
    std::array<float, 3> position;
};

TEST(FootTrack, InterpolatesBetweenThePairAroundTheTime)
{
    const SampleCase cases[] = {
        // clang-format off
        {1.5, 0, {0.5f, 1.0f, 1.5f}},
        {1.0, 0, {0, 0, 0}},
        {1.000005, 0, {0, 0, 0}},       // within 1e-5 of the older sample
        {1.75, 0, {0.75f, 1.5f, 2.25f}},
        {2.0, 0, {0.75f, 1.5f, 2.25f}}, // no newer sample: the last position, flag 0
        // clang-format on
    };
    FootTrack track;
    track.append(sample(1.0, 0, 0, 0, 0));
    track.append(sample(2.0, 0, 1, 2, 3));
    for (const SampleCase &c : cases) {
        const FootSample s = track.sampleAt(c.t);
        EXPECT_EQ(s.time, c.t);
        EXPECT_EQ(s.flag, c.flag) << c.t;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(s.position[k], c.position[k]) << c.t << " axis " << k;
    }
}

TEST(FootTrack, FlagIsSetWhenEitherNeighbourHasOne)
{
    FootTrack track;
    track.append(sample(0.0, 0, 0, 0, 0));
    track.append(sample(1.0, 1, 0, 0, 0));
    track.append(sample(2.0, 0, 0, 0, 0));
    track.append(sample(3.0, 0, 0, 0, 0));
    EXPECT_EQ(track.sampleAt(0.5).flag, 1);
    EXPECT_EQ(track.sampleAt(1.5).flag, 1);
    EXPECT_EQ(track.sampleAt(2.5).flag, 0);
    // Back in time: no pair from the cursor on, then the search restarts from the start.
    EXPECT_EQ(track.sampleAt(0.2).flag, 0);
    EXPECT_EQ(track.sampleAt(0.2).flag, 1);
}

TEST(FootTrack, NaNPositionKeepsTheLastGoodOne)
{
    FootTrack track;
    track.append(sample(0.0, 0, 1, 1, 1));
    track.append(sample(1.0, 0, 1, 1, 1));
    track.append(sample(2.0, 0, std::nanf(""), 0, 0));
    EXPECT_FLOAT_EQ(track.sampleAt(0.5).position[0], 1.0f);
    EXPECT_FLOAT_EQ(track.sampleAt(1.5).position[0], 1.0f);
}

TEST(FootTrack, TrimKeepsTheTwoOldestAndTheNewest)
{
    FootTrack track;
    for (int i = 0; i < 9000; ++i)
        track.append(sample(double(i), 0, float(i), 0, 0));
    ASSERT_EQ(track.size(), 3002u);
    EXPECT_EQ(track.at(0).time, 0.0);
    EXPECT_EQ(track.at(1).time, 1.0);
    EXPECT_EQ(track.at(2).time, 6000.0);
    EXPECT_EQ(track.at(3001).time, 8999.0);
    EXPECT_FLOAT_EQ(track.sampleAt(8998.5).position[0], 8998.5f);
}

TEST(FootTrackBuffer, KeepsOnlyTheFeetAndLeavesMissingOutputsAlone)
{
    FootTrackBuffer buffer;
    buffer.addFootSample(15, 1, {1, 1, 1}, 0.0);
    EXPECT_EQ(buffer.trackSize(15), 0u);
    buffer.addFootSample(FootTrackBuffer::rightFootSensor, 1, {0, 0, 0}, 0.0);
    buffer.addFootSample(FootTrackBuffer::rightFootSensor, 0, {2, 0, 0}, 1.0);

    FootSample left = sample(-1, 7, 9, 9, 9);
    FootSample right;
    buffer.getFootPositions(0.5, &left, &right);
    EXPECT_EQ(left.flag, 7);
    EXPECT_FLOAT_EQ(left.position[0], 9.0f);
    EXPECT_EQ(right.flag, 1);
    EXPECT_FLOAT_EQ(right.position[0], 1.0f);

    buffer.clear();
    right = sample(-1, 5, 5, 5, 5);
    buffer.getFootPositions(0.5, nullptr, &right);
    EXPECT_EQ(right.flag, 5) << "a cleared buffer has no track";
}

// The read thread appends while the update samples and the calibration clears (under the
// sanitizers this also shows that no track is freed while in use). Left samples lie on x = i,
// right ones on x = -i, so a sample in the wrong track or out of order shows at the end.
TEST(FootTrackBuffer, ClearWhileAppendingAndSampling)
{
    constexpr int appends = 20000;
    constexpr int lastPhase = 1000; // appended after the last clear
    FootTrackBuffer buffer;
    std::atomic<bool> clearing{true};
    std::thread reader([&] {
        for (int i = 0; i < appends; ++i) {
            while (i == appends - lastPhase && clearing)
                std::this_thread::yield();
            const bool left = i % 2 != 0;
            buffer.addFootSample(left ? FootTrackBuffer::leftFootSensor : FootTrackBuffer::rightFootSensor, i & 4,
                                 {left ? float(i) : -float(i), 0, 0}, i * 0.001);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        FootSample left, right;
        buffer.getFootPositions(i * 0.01, &left, &right);
        if (i % 100 == 0)
            buffer.clear();
    }
    clearing = false;
    reader.join();

    EXPECT_GE(buffer.trackSize(FootTrackBuffer::leftFootSensor), size_t(lastPhase / 2));
    EXPECT_GE(buffer.trackSize(FootTrackBuffer::rightFootSensor), size_t(lastPhase / 2));
    // Between the last two samples of each foot: left 19995 and 19997, right 19996 and 19998.
    FootSample left, right;
    buffer.getFootPositions(19.9975, &left, &right);
    EXPECT_NEAR(left.position[0], 19997.5f, 0.01f);
    EXPECT_NEAR(right.position[0], -19997.5f, 0.01f);
}

} // namespace
