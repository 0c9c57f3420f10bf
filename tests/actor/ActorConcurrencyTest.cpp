#include "ActorFixture.h"

#include "actor/FootTrackBuffer.h"

#include <mutex>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The threads that meet on one actor: the read thread keying frames (with foot samples), the
// update sampling the channels and the foot tracks, and the calibration page clearing the tracks
// and rewriting the entry rotations that the foot samples are turned by. Bounded, so it also
// runs quickly under ThreadSanitizer.
TEST(ActorConcurrency, KeyingSamplingAndClearingFootTracks)
{
    testrig::LiveActor live = testrig::makeLiveActor({{5, "LeftArm"}, {14, "LeftFoot", 1}, {17, "RightFoot", 1}});
    ASSERT_TRUE(live.connection);
    ActorModel &actor = *live.actor;
    actor.startNewAnimation(live.connection);
    constexpr uint32_t frames = 12000; // beyond one trim of the key containers
    std::atomic<bool> keying{true};

    // The foot rotations are copied under the connection's lock, as the frame handler does.
    const ModelConnection &connection = *live.connection;
    std::thread reader([&] {
        for (uint32_t i = 1; i <= frames; ++i) {
            const osg::Quat q(0.01 * (i % 7), 0, 0, 1);
            actor.addBoneKeyframe(5, i, q, std::nullopt, 0, osg::Vec3f());
            actor.addBoneKeyframe(14, i, q, connection.fileRotationOf(14), uint8_t(i & 1), osg::Vec3f(0.1f, 0, 0));
            actor.addBoneKeyframe(17, i, q, connection.fileRotationOf(17), 0, osg::Vec3f(0, 0.1f, 0));
        }
        keying = false;
    });
    std::thread clearer([&] {
        while (keying) {
            actor.footTracks()->clear();
            std::this_thread::yield();
        }
    });

    std::thread calibration([&] {
        ModelConnection::Entry *entry = live.connection->findEntryBySensor(14);
        for (int i = 0; keying; ++i) {
            std::lock_guard<std::mutex> lock(*live.connection->entryMutex());
            entry->fileRotation = osg::Quat(0.001 * (i % 100), osg::Vec3d(0, 0, 1));
        }
    });

    int samples = 0;
    std::vector<osg::Quat> rotations;
    while (keying) {
        LiveChannels::FootSamples feet;
        actor.liveChannels().sample(1.0, rotations, &feet);
        ++samples;
    }
    reader.join();
    clearer.join();
    calibration.join();
    EXPECT_GT(samples, 0);
    EXPECT_EQ(rotations.size(), actor.liveChannels().channels().size());
    EXPECT_LT(actor.liveChannels().keyCount(5), ActorModel::keyLimit);
    EXPECT_GE(actor.liveChannels().keyCount(5), 4002u);
}

} // namespace
