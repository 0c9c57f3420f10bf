#include "platform/TerminationRequests.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

void (*currentHandler(int signalNumber))(int)
{
    struct sigaction action {};
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

class TerminationRequestsTest : public testing::TestWithParam<int>
{
};

TEST_P(TerminationRequestsTest, ASignalBecomesOneRequestAndASecondWouldEndTheProgram)
{
    const int signalNumber = GetParam();
    const auto before = currentHandler(signalNumber);
    {
        TerminationRequests requests;
        QSignalSpy spy(&requests, &TerminationRequests::requested);
        ASSERT_NE(currentHandler(signalNumber), before);

        ASSERT_EQ(std::raise(signalNumber), 0);
        ASSERT_TRUE(spy.wait(5000));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), signalNumber);
        // Caught once: the next one takes the default action, in case closing hangs.
        EXPECT_EQ(currentHandler(signalNumber), SIG_DFL);
    }
    EXPECT_EQ(currentHandler(signalNumber), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationRequestsTest, testing::ValuesIn(TerminationRequests::caught));

} // namespace
