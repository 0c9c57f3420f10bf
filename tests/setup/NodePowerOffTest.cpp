// Power-off sequences: their first command, spacing and end, and one sequence at a time.

#include "EventLoopWait.h"

#include "setup/NodePowerOff.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Sent
{
    NodePowerOff::Target target;
    qint64 ms; // since the first request
};

class PowerOffSequences : public ::testing::Test
{
protected:
    PowerOffSequences() { clock.start(); }

    // Runs the event loop until every sequence has ended, at most 20 s.
    void finish()
    {
        ASSERT_TRUE(waitFor([&] { return powerOff.isIdle(); }, 20000));
    }

    // The sends of one sequence come one interval apart from its start, none early, the first
    // after one interval and the last the first one at or after `durationMs`. `startMs` is taken
    // on this clock just before the sequence starts its own, so its readings may be ahead by a
    // millisecond or two.
    static void expectSequence(const std::vector<Sent> &sends, qint64 startMs, int intervalMs, int durationMs)
    {
        constexpr qint64 skewMs = 2;
        ASSERT_GE(sends.size(), 2u);
        for (size_t i = 0; i < sends.size(); ++i)
            EXPECT_GE(sends[i].ms - startMs, qint64(i + 1) * intervalMs - 1) << "send " << i << " came early";
        for (size_t i = 0; i + 1 < sends.size(); ++i)
            EXPECT_LT(sends[i].ms - startMs, durationMs + skewMs) << "send " << i << " came after the end";
        EXPECT_GE(sends.back().ms - startMs, durationMs - 1);
    }

    QElapsedTimer clock;
    std::vector<Sent> sent;
    NodePowerOff powerOff{[this](const NodePowerOff::Target &t) { sent.push_back({t, clock.elapsed()}); }};
};

TEST_F(PowerOffSequences, NodeEvery30MsFor600MsAndSuitEvery25MsForASecond)
{
    std::vector<qint64> ended;
    QObject::connect(&powerOff, &NodePowerOff::sequenceEnded, [&] { ended.push_back(clock.elapsed()); });
    powerOff.request({7, 5});
    powerOff.request({9, NodePowerOff::AllNodes}); // made while the first runs: waits its turn
    finish();
    ASSERT_EQ(ended.size(), 2u);

    std::vector<Sent> node;
    std::vector<Sent> suit;
    for (const Sent &s : sent)
        (s.target.suitNumber == 7 ? node : suit).push_back(s);
    for (const Sent &s : node)
        EXPECT_EQ(s.target.node, 5);
    for (const Sent &s : suit)
        EXPECT_EQ(s.target.node, NodePowerOff::AllNodes);
    ASSERT_FALSE(node.empty());
    ASSERT_FALSE(suit.empty());
    EXPECT_LT(node.back().ms, suit.front().ms) << "one sequence at a time";

    expectSequence(node, 0, NodePowerOff::NodeIntervalMs, NodePowerOff::NodeDurationMs);
    expectSequence(suit, ended.front(), NodePowerOff::SuitIntervalMs, NodePowerOff::SuitDurationMs);
}

} // namespace
