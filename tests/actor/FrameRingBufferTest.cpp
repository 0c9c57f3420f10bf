/*
 * Checks the ring that carries key frames from one pushing thread to one popping thread. Frames
 * come out in push order, once each, and a writer that gets a full ring ahead costs the reader the
 * oldest frames, which are counted as dropped. Each frame carries its number as its time, so a
 * list of popped times shows loss, repetition and disorder. Saved solver state and forced contacts
 * travel beside the frames, each with its own mark.
 */
#include "actor/FrameRingBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The two contact flags differ, so exchanging them would show.
KeyFrameData frameAt(double time)
{
    KeyFrameData frame;
    frame.time = time;
    frame.rotations.fill(static_cast<float>(time));
    frame.contactFlags = {true, false};
    return frame;
}

// Ends on a pop that found nothing, which is why lastPopFound is false afterwards.
std::vector<double> popAll(FrameRingBuffer &ring)
{
    std::vector<double> times;
    KeyFrameData out;
    while (ring.pop(out))
        times.push_back(out.time);
    return times;
}

// However late the reader starts, it begins at the first frame pushed: the take's solver state
// is the state before that frame.
TEST(FrameRingBuffer, EveryFrameOnceInOrderFromTheFirst)
{
    auto ring = std::make_unique<FrameRingBuffer>();
    KeyFrameData out;
    EXPECT_FALSE(ring->pop(out)); // nothing pushed yet
    // With no frame pushed, the first frame time reads -0.1; the first push replaces it, and later
    // ones leave it alone.
    EXPECT_DOUBLE_EQ(ring->firstFrameTime(), -0.1);
    for (int i = 1; i <= 3; ++i)
        ring->push(frameAt(i));
    EXPECT_DOUBLE_EQ(ring->firstFrameTime(), 1.0);
    EXPECT_EQ(popAll(*ring), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_FALSE(ring->lastPopFound());
    for (int i = 4; i <= 6; ++i)
        ring->push(frameAt(i));
    ASSERT_TRUE(ring->pop(out));
    EXPECT_EQ(out.rotations.size(), 92u);
    EXPECT_EQ(out.contactFlags, (std::array<bool, 2>{true, false}));
    EXPECT_EQ(popAll(*ring), (std::vector<double>{5.0, 6.0}));
}

TEST(FrameRingBuffer, WrapsAndDropsOldestWhenTheWriterLapsTheReader)
{
    for (const bool readBefore : {false, true}) {
        SCOPED_TRACE(readBefore ? "lapped after a first pop" : "lapped before any pop");
        auto ring = std::make_unique<FrameRingBuffer>();
        if (readBefore) {
            ring->push(frameAt(0));
            EXPECT_EQ(popAll(*ring), std::vector<double>{0.0});
        }
        // With 1080 slots this pushes frames 1 to 1180: 1 to 100 are overwritten, and 101 to 1180
        // remain. Frame 0, when used, was already popped and so does not add to the 100 dropped.
        const int pushed = FrameRingBuffer::slotCount + 100;
        for (int i = 1; i <= pushed; ++i)
            ring->push(frameAt(i));
        const auto times = popAll(*ring);
        // The newest 1080 frames, each once, in order: nothing stale, nothing repeated.
        ASSERT_EQ(times.size(), static_cast<std::size_t>(FrameRingBuffer::slotCount));
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(times[i], double(pushed - FrameRingBuffer::slotCount + 1 + int(i)));
        EXPECT_EQ(ring->droppedFrames(), 100);
    }
}

TEST(FrameRingBuffer, StateAndForcedContactFlags)
{
    auto ring = std::make_unique<FrameRingBuffer>();
    EXPECT_FALSE(ring->stateSaved());
    EXPECT_FALSE(ring->forcedContactCopied());
    ring->setSavedState({1.0f, 2.0f}, {true, false, true});
    ring->copyForcedContact({1, 0, 1});
    std::vector<float> values;
    std::vector<bool> flags;
    // Read before the mark is checked, which also shows that reading the state does not clear it.
    ring->savedState(values, flags);
    EXPECT_TRUE(ring->stateSaved());
    EXPECT_EQ(values, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(flags, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(ring->forcedContactCopied());
    EXPECT_EQ(ring->forcedContact(), (FrameRingBuffer::ForcedContact{1, 0, 1}));
}

// The update pushes on the GUI thread while the record thread pops: frames arrive once and in
// order (bounded, for ThreadSanitizer too).
TEST(FrameRingBuffer, ProducerAndConsumerThreads)
{
    auto ring = std::make_unique<FrameRingBuffer>();
    constexpr int frames = 3000;
    // Frame 0 is popped before the producer starts and is not put in the list, so popped plus
    // dropped must be exactly 3000.
    ring->push(frameAt(0));
    KeyFrameData out;
    ASSERT_TRUE(ring->pop(out));
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 1; i <= frames; ++i) {
            ring->push(frameAt(i));
            if (i % 500 == 0)
                std::this_thread::yield();
        }
        done = true;
    });
    std::vector<double> times;
    // A lapped reader loses the oldest frames, never the order.
    for (;;) {
        // Read before the pop. Were it read after a failed pop, the producer could push its last
        // frame and finish in between, and the loop would end with that frame unread.
        const bool finished = done;
        if (ring->pop(out))
            times.push_back(out.time);
        else if (finished)
            break;
    }
    // Joined before the first ASSERT, which may return early: destroying a joinable std::thread
    // terminates the program.
    producer.join();
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.back(), double(frames));
    EXPECT_EQ(times.size() + std::size_t(ring->droppedFrames()), std::size_t(frames)); // every loss counted
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_LT(times[i - 1], times[i]);
}

} // namespace
