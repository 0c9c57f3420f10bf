#include "platform/TerminationRequests.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using Handler = void (*)(int);

Handler currentHandler(int signalNumber)
{
    // clang-format would take this for a definition of a struct and spread its braces over three lines.
    // clang-format off
    struct sigaction action {};
    // clang-format on
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

// Sets a signal's action for a test, whatever the test runner was started with, and puts the
// runner's back after it.
class SignalAction
{
public:
    SignalAction(int signalNumber, Handler handler) : signalNumber(signalNumber)
    {
        // clang-format off
        struct sigaction action {};
        // clang-format on
        action.sa_handler = handler;
        sigaction(signalNumber, &action, &saved);
    }
    ~SignalAction() { sigaction(signalNumber, &saved, nullptr); }

private:
    int signalNumber;
    // clang-format off
    struct sigaction saved {};
    // clang-format on
};

class TerminationRequestsTest : public testing::TestWithParam<int>
{
};

TEST_P(TerminationRequestsTest, ASignalBecomesOneRequestAndASecondWouldEndTheProgram)
{
    const int signalNumber = GetParam();
    const SignalAction defaultAction(signalNumber, SIG_DFL);
    {
        TerminationRequests requests;
        QSignalSpy spy(&requests, &TerminationRequests::requested);
        ASSERT_NE(currentHandler(signalNumber), SIG_DFL);

        ASSERT_EQ(std::raise(signalNumber), 0);
        ASSERT_TRUE(spy.wait(5000));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), signalNumber);
        // Caught once: the next one takes the default action, in case closing hangs.
        EXPECT_EQ(currentHandler(signalNumber), SIG_DFL);
    }
    EXPECT_EQ(currentHandler(signalNumber), SIG_DFL);
}

TEST_P(TerminationRequestsTest, AnIgnoredSignalStaysIgnored)
{
    const int signalNumber = GetParam();
    const SignalAction ignored(signalNumber, SIG_IGN);
    const TerminationRequests requests;
    EXPECT_EQ(currentHandler(signalNumber), SIG_IGN);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationRequestsTest, testing::ValuesIn(TerminationRequests::caught));

} // namespace
