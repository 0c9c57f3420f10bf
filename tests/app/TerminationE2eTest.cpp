#include "ProgramProcessTest.h"
#include "WorkingDirectory.h"

#include <QFile>

#include <csignal>

namespace {

// True once the process catches `signalNumber`, as its status in /proc tells.
bool waitUntilCaught(qint64 pid, int signalNumber)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:")
                && (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1)
                return true;
        }
        QThread::msleep(20);
    }
    return false;
}

using TerminationE2eTest = ProgramProcessTest;

// A logout, `kill` or Ctrl+C goes through the window's close, which finishes the takes and
// ends the process with code 0; left to its default, the signal would end it on the spot.
TEST_F(TerminationE2eTest, EachTerminationSignalClosesTheProgramAsItsWindowDoes)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        // The program inherits an ignored signal and leaves it ignored: however the tests were
        // started, it gets the default.
        // clang-format would take these for definitions of a struct and spread their braces over three lines.
        // clang-format off
        struct sigaction inherited {};
        struct sigaction byDefault {};
        // clang-format on
        byDefault.sa_handler = SIG_DFL;
        sigaction(signalNumber, &byDefault, &inherited);
        // With the run tree's files, so that the window is made without a question to answer.
        const WorkingDirectory staged;
        auto program = start(staged.path());
        ASSERT_TRUE(waitUntilCaught(program->processId(), signalNumber));
        ASSERT_EQ(::kill(pid_t(program->processId()), signalNumber), 0);
        ASSERT_TRUE(program->waitForFinished(10000));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0);
        sigaction(signalNumber, &inherited, nullptr);
    }
}

} // namespace
