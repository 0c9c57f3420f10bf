/*
 * Feeds hand-built frames into a MotionCaptureSuit and checks the status records, frame rates and
 * last-value getters that come out. Frames carry a fake millisecond time, which the fixture also
 * installs as the TickCount source, so a test ages a link by storing a number. Waiting for the
 * suit's status thread runs on the real steady clock instead. StatusLog gathers the emitted
 * records on the emitting thread, and the tests search that log because a frame can arrive before
 * or after any given status cycle.
 */
#include "device/MotionCaptureSuit.h"
#include "platform/DiagnosticLog.h"
#include "platform/TickCount.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Status = MotionCaptureSuit::DVK7SensorStatus;
using Records = std::vector<Status>;

// Milliseconds, atomic because a test stores a new time while the suit's status thread may be
// reading it through the TickCount source.
std::atomic<uint64_t> fakeNow{10000};

// The suit number sits from bit 8 up and the node in the low byte, so suit 7, node 3 gives 0x703.
// `w` fills both the first quaternion component and the first location component, which lets a
// test tell two frames apart by either getter.
SensorFrame frameOf(uint32_t suit, uint8_t node, uint8_t battery = 0, uint16_t flags = 0, float w = 1)
{
    SensorFrame f{};
    f.packageWord = (suit << 8) | node;
    f.battery = battery;
    f.flags = flags;
    // These frames bypass SensorFrame::parse, so the separate magnetic field has to be kept in
    // step with the flag word by hand.
    f.magnetic = (flags & SensorFrame::MagneticBit) ? 1 : 0;
    f.receiveTimeMs = int64_t(fakeNow.load());
    f.setQuaternion({w, 0, 0, 0});
    f.setLocationVector({w, 2, 3});
    return f;
}

// Every status emission of a suit, as its status thread sends them. Declared before the suit,
// so that it outlives the suit's status thread.
class StatusLog
{
public:
    void attach(MotionCaptureSuit &suit)
    {
        QObject::connect(
            &suit, &MotionCaptureSuit::sensorStatusChanged, &suit,
            [this](Records r) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_all.push_back(std::move(r));
            },
            Qt::DirectConnection);
        // Qt publishes the connection in ways a race checker cannot see; the suit's lock, taken
        // by every status cycle, orders it before the cycles that follow.
        (void)suit.getFrameRates();
    }
    std::size_t count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_all.size();
    }
    // Returns a copy, because a push from the status thread may reallocate the vector as soon as
    // the lock is released.
    Records at(std::size_t i) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_all.at(i);
    }
    // Waits for emission `i` and returns it.
    Records waitFor(std::size_t i) const
    {
        // The deadline uses the real clock, since the fake one stands still unless a test moves
        // it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (count() <= i && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // A timeout fails the test but does not stop it. The 17 default records returned then keep
        // callers that index nodes 0 to 16 within range.
        EXPECT_GT(count(), i);
        return count() > i ? at(i) : Records(17, Status{});
    }
    // The index of the first emission from `from` on whose record `node` satisfies `pred`.
    template <typename Pred>
    std::size_t firstWhere(std::size_t from, int node, Pred pred) const
    {
        // Looks at each emission in turn, at most 40 of them, so a change flag that is set in a
        // single emission is not skipped.
        for (std::size_t i = from; i < from + 40; ++i)
            if (pred(waitFor(i).at(node)))
                return i;
        ADD_FAILURE() << "no such emission";
        return from;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Records> m_all;
};

class MotionCaptureSuitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Tests move the clock, so each one starts again at 10000, before its suit is built.
        fakeNow = 10000;
        TickCount::setSource([] { return fakeNow.load(); });
    }
    // Runs after the test body has returned and its suit is gone, so the time source is not
    // swapped under that suit.
    void TearDown() override { TickCount::setSource(nullptr); }
};

TEST_F(MotionCaptureSuitTest, FirstCycleReportsEveryChangeThenSettles)
{
    StatusLog log;
    MotionCaptureSuit suit(7, DARVETH_K7, nullptr, false);
    log.attach(suit);
    suit.distributeSF(frameOf(7, 3, 80, SensorFrame::MagneticBit | SensorFrame::CalibrationStateMask));
    // Cycles may already have run before the frame arrived, so the first linked emission is looked
    // up and not assumed to be number 0.
    const std::size_t first = log.firstWhere(0, 3, [](const Status &s) { return s.link == 1; });
    const Records r = log.at(first);
    // One record for each node position from 0 to 16.
    ASSERT_EQ(r.size(), 17u);
    EXPECT_EQ(r[3].linkChanged, 1);
    EXPECT_EQ(r[3].battery, 80);
    EXPECT_EQ(r[3].batteryChanged, 1);
    EXPECT_EQ(r[3].magnetic, 1);
    EXPECT_EQ(r[3].magneticChanged, 1);
    // Both calibration bits are set in the frame, which reads as state 3.
    EXPECT_EQ(r[3].calibration, 3);
    EXPECT_EQ(r[3].calibrationChanged, 1);
    // A node without frames starts unlinked, so having no link is not reported as a change.
    EXPECT_EQ(r[4].link, 0);
    EXPECT_EQ(r[4].linkChanged, 0);

    const Records next = log.waitFor(first + 1);
    EXPECT_EQ(next[3].link, 1);
    EXPECT_EQ(next[3].battery, 80);
    // The values persist but the change flags last for one emission. The sum checks all four flags
    // at once.
    EXPECT_EQ(next[3].linkChanged + next[3].batteryChanged + next[3].magneticChanged + next[3].calibrationChanged, 0);
}

TEST_F(MotionCaptureSuitTest, LinkIsLostAfterOneSecondOfSilence)
{
    StatusLog log;
    MotionCaptureSuit suit(7, DARVETH_K7, nullptr, false);
    log.attach(suit);
    suit.distributeSF(frameOf(7, 0, 50));
    const std::size_t linked = log.firstWhere(0, 0, [](const Status &s) { return s.link == 1; });

    // The frame was received at 10000, so its age is now 999 ms, one short of the limit.
    fakeNow = 10999;
    // An emission already under way may still use the old time. Number `since` can be that one, so
    // the check waits for the one after it.
    const std::size_t since = log.count();
    EXPECT_EQ(log.waitFor(since + 1)[0].link, 1);

    // The age is now exactly 1000 ms, which already counts as lost.
    fakeNow = 11000;
    // The search starts at the first linked emission, not here, so a link dropped too early would
    // be found as well and fail the comparison with `since`.
    const std::size_t lost = log.firstWhere(linked, 0, [](const Status &s) { return s.link == 0; });
    EXPECT_GT(lost, since);
    EXPECT_EQ(log.at(lost)[0].linkChanged, 1);
    EXPECT_EQ(log.at(lost)[0].battery, 50); // the last values stay
    EXPECT_EQ(log.waitFor(lost + 1)[0].linkChanged, 0);
}

TEST_F(MotionCaptureSuitTest, NodeThatNeverReportedHasNoLinkWhateverTheClock)
{
    fakeNow = 500; // within a second of the zero receive time of a node without frames
    StatusLog log;
    MotionCaptureSuit suit(7, DARVETH_K7, nullptr, false);
    log.attach(suit);
    // The age computed from a zero receive time is 500 ms, under the limit, so comparing ages
    // alone would show all 17 nodes as linked.
    for (const Status &s : log.waitFor(1))
        EXPECT_EQ(s.link, 0);
}

TEST_F(MotionCaptureSuitTest, BatteryZeroKeepsTheLastLevel)
{
    StatusLog log;
    MotionCaptureSuit suit(7, DARVETH_K7, nullptr, false);
    log.attach(suit);
    suit.distributeSF(frameOf(7, 2, 64));
    // A packet without a battery block parses to battery 0, so zero means that no level was
    // reported and must not replace the 64.
    suit.distributeSF(frameOf(7, 2, 0));
    const std::size_t i = log.firstWhere(0, 2, [](const Status &s) { return s.link == 1; });
    EXPECT_EQ(log.at(i)[2].battery, 64);
}

TEST_F(MotionCaptureSuitTest, FrameRateCountsTheFramesOfOneRatePeriod)
{
    // Declared before the suit because the slot uses it on the status thread until the suit is
    // destroyed.
    std::atomic<bool> sent{false};
    MotionCaptureSuit suit(7, DARVETH_K7, nullptr, false);
    // Delivered from inside a status emission, so no cycle can split the burst.
    QObject::connect(
        &suit, &MotionCaptureSuit::sensorStatusChanged, &suit,
        [&](Records) {
            // exchange returns the old value, so only the first emission sends the burst and later
            // periods count nothing.
            if (!sent.exchange(true))
                for (int i = 0; i < 120; ++i)
                    suit.distributeSF(frameOf(7, 5));
        },
        Qt::DirectConnection);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The rate stays 0 until the period that holds the burst has closed, hence the polling.
    while (suit.getFrameRates().at(5) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(suit.getFrameRates().at(5), 120);
}

TEST_F(MotionCaptureSuitTest, ReceiverSeesThePreviousFrameInTheGetters)
{
    MotionCaptureSuit suit(7, DARVETH_K7, nullptr, false);
    // Sent before the slot is connected, so the slot runs for the second frame only.
    suit.distributeSF(frameOf(7, 4, 0, 0, 0.25f));
    std::vector<float> seen;
    QObject::connect(
        &suit, &MotionCaptureSuit::newDatafromSuit, &suit,
        [&](const SensorFrame &) { seen = suit.getLastQuatByIndexInSuit(4); }, Qt::DirectConnection);
    suit.distributeSF(frameOf(7, 4, 0, 0, 0.5f));
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0, 0, 0}));
    EXPECT_EQ(suit.getLastQuatByIndexInSuit(4), (std::vector<float>{0.5f, 0, 0, 0}));
    EXPECT_EQ(suit.getLastLocByIndexInSuit(4), (std::vector<float>{0.5f, 2, 3}));
}

// Positions without node state (beyond 16, or any in a suit that keeps none) touch nothing and
// read as zeros.
struct UnknownCase
{
    const char *name;
    MotionCaptureSuit_Property kind;
    // Goes into the low bits of the package word; 63 is the largest value that leaves bits 6 and 7
    // clear.
    uint8_t position;
};

class UnknownPosition : public MotionCaptureSuitTest, public testing::WithParamInterface<UnknownCase>
{
};

TEST_P(UnknownPosition, IsHarmlessAndReadsZero)
{
    const UnknownCase c = GetParam();
    StatusLog log;
    int delivered = 0;
    MotionCaptureSuit suit(9, c.kind, nullptr, false);
    log.attach(suit);
    QObject::connect(
        &suit, &MotionCaptureSuit::newDatafromSuit, &suit, [&](const SensorFrame &) { ++delivered; },
        Qt::DirectConnection);
    suit.distributeSF(frameOf(9, c.position, 70, 0, 0.5f));
    // The frame is still passed on to receivers; only the per-node state is left alone.
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(suit.getLastQuatByIndexInSuit(c.position), std::vector<float>(4, 0.0f));
    EXPECT_EQ(suit.getLastLocByIndexInSuit(c.position), std::vector<float>(3, 0.0f));
    const Records r = log.waitFor(1);
    ASSERT_EQ(r.size(), 17u);
    // The frame carried battery 70, so a write that landed in some other node's slot would show up
    // here.
    for (const Status &s : r)
        EXPECT_EQ(s.battery, 0);
}

INSTANTIATE_TEST_SUITE_P(MotionCaptureSuitTest, UnknownPosition,
                         testing::Values(UnknownCase{"K7Position17", DARVETH_K7, 17},
                                         UnknownCase{"K7Position63", DARVETH_K7, 63},
                                         UnknownCase{"OrxSuit", DARVETH_ORX, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

// The setters store what they are given, warning when they overwrite a value already set.
TEST_F(MotionCaptureSuitTest, SettersStoreAndWarnOnOverwrite)
{
    MotionCaptureSuit suit(7, DARVETH_K7, nullptr, false);
    // The name is derived from the number, as eight hex digits.
    EXPECT_EQ(suit.getSuitName(), "Actor_0x00000007");
    EXPECT_TRUE(DiagnosticLog::flush()); // earlier lines stay out
    testing::internal::CaptureStdout();
    suit.setSuitNumber(8);
    suit.setSuitProperty(DARVETH_ORX);
    // Both warnings must have been written before the capture is read.
    EXPECT_TRUE(DiagnosticLog::flush());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(suit.getSuitNumber(), 8u);
    EXPECT_EQ(suit.getSuitName(), "Actor_0x00000008");
    EXPECT_EQ(suit.getSuitProperty(), DARVETH_ORX);
    EXPECT_NE(out.find("[WARN]suitNumber Overwrite!old value:0x00000007 new value:0x00000008.\r\n"), std::string::npos);
    // The kinds are printed as numbers: DARVETH_K7 is 0 and DARVETH_ORX is 1.
    EXPECT_NE(out.find("[WARN]suitProperty Overwrite!old value:0x0 new value:0x1.\r\n"), std::string::npos);

    // A suit without a number or a kind takes them without a warning.
    MotionCaptureSuit blank;
    EXPECT_TRUE(DiagnosticLog::flush()); // earlier lines stay out
    testing::internal::CaptureStdout();
    blank.setSuitNumber(5);
    blank.setSuitProperty(DARVETH_K7);
    EXPECT_TRUE(DiagnosticLog::flush());
    // The whole capture must be empty, so a line left over from building `blank` would fail this;
    // the flush above keeps such lines out.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(blank.getSuitNumber(), 5u);
    EXPECT_EQ(blank.getSuitProperty(), DARVETH_K7);
}

} // namespace
