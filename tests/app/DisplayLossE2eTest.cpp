#include "ProgramProcessTest.h"
#include "WorkingDirectory.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

// A private X server, on the display number it picks itself.
class XServer
{
public:
    XServer()
    {
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")});
        if (server.waitForStarted(5000) && server.waitForReadyRead(10000))
            display = QStringLiteral(":") + QString::fromLatin1(server.readLine().trimmed());
    }
    ~XServer() { stop(); }

    void stop()
    {
        server.kill();
        server.waitForFinished(5000);
    }

    QProcess server;
    QString display; // empty when the server did not start
};

// True once the file holds `text`, while `program` runs.
bool waitForOutput(const QProcess &program, const QString &path, const QByteArray &text)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && program.state() == QProcess::Running) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
        QThread::msleep(50);
    }
    return false;
}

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
        env.insert(QStringLiteral("DISPLAY"), x.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.insert(QStringLiteral("USBSIM_SCRIPT"),
                   testpaths::sourceDir() + QStringLiteral("/tools/usbsim/simulated-walk.usbsim"));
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
