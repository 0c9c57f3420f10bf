#include "ProgramProcessTest.h"
#include "WorkingDirectory.h"
#include "XServer.h"

namespace {

using DisplayLossE2eTest = ProgramProcessTest;

// When its display goes, the program is ended from inside Xlib or Qt. With a suit streaming,
// that end must still be an orderly one: the work under way finished, no static object torn
// down under the USB threads (a corrupted heap and an abort, before).
TEST_F(DisplayLossE2eTest, LosingTheDisplayWithASuitLiveEndsTheProgramInOrder)
{
    // The heap was not corrupted every time: three rounds.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        XServer x;
        ASSERT_FALSE(x.display.isEmpty()) << "no Xvfb";
        onWalkingSuit(x.display);
        const WorkingDirectory staged;
        // Into a file, as when started from a desktop: the fault showed there, not with a pipe.
        const QString output = staged.filePath(QStringLiteral("output.txt"));
        auto program = start(staged.path(), output);
        ASSERT_TRUE(waitForOutput(*program, output, "newSuitCreated"));
        // The live actor made and drawn for a while.
        QThread::sleep(3);

        x.stop();
        ASSERT_TRUE(program->waitForFinished(20000));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << program->readAllStandardError().toStdString();
        EXPECT_EQ(program->exitCode(), 1);
    }
}

} // namespace
