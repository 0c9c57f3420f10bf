#include "ProgramProcessTest.h"
#include "WorkingDirectory.h"
#include "XServer.h"

#include <QFile>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>

namespace {

// Pixels of the current live actor's floating name on the screen of `display`: the only pure
// green the window shows while no plot runs.
int nameLabelPixels(const QString &display)
{
    Display *x = XOpenDisplay(display.toLatin1().constData());
    if (!x)
        return 0;
    const Window root = DefaultRootWindow(x);
    XWindowAttributes screen{};
    XGetWindowAttributes(x, root, &screen);
    int count = 0;
    if (XImage *image = XGetImage(x, root, 0, 0, unsigned(screen.width), unsigned(screen.height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < image->height; ++y) {
            for (int column = 0; column < image->width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, y);
                const unsigned long red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
                count += green > 180 && red < 100 && blue < 100;
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(x);
    return count;
}

// The first line of a sanitizer's report in `text`, or an empty string.
QString sanitizerReport(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.contains("runtime error:") || line.contains("AddressSanitizer") || line.contains("LeakSanitizer"))
            return QString::fromLocal8Bit(line);
    }
    return QString();
}

using LiveSuitE2eTest = ProgramProcessTest;

// The program as a user starts it, on a suit that walks: the suit's actor is drawn in the view,
// the program runs on with it and closes cleanly when asked, and in a sanitizer build nothing
// on the way is reported (the view's set-up once read a flag that nothing sets).
TEST_F(LiveSuitE2eTest, ShowsTheWalkingActorAndClosesCleanly)
{
    XServer x;
    ASSERT_FALSE(x.display.isEmpty()) << "no Xvfb";
    onWalkingSuit(x.display);
    const WorkingDirectory staged;
    const QString output = staged.filePath(QStringLiteral("output.txt"));
    const QString errors = staged.filePath(QStringLiteral("errors.txt"));
    auto program = start(staged.path(), output, errors);
    const auto reported = [&] {
        QFile file(errors);
        return file.open(QIODevice::ReadOnly) ? sanitizerReport(file.readAll()) : QString();
    };

    ASSERT_TRUE(waitForOutput(*program, output, "newSuitCreated")) << reported().toStdString();
    // The suit's actor becomes the current one, whose name floats green above it; it stands,
    // then walks a circle that takes it out of the view and back.
    QElapsedTimer waited;
    waited.start();
    bool shown = false;
    while (!shown && waited.elapsed() < 30000 && reported().isEmpty() && !program->waitForFinished(200))
        shown = nameLabelPixels(x.display) > 150;
    EXPECT_EQ(reported().toStdString(), "");
    EXPECT_TRUE(shown) << "the live actor was never drawn";
    // A few seconds of the walk.
    ASSERT_FALSE(program->waitForFinished(3000)) << "it ended by itself: " << reported().toStdString();

    ASSERT_EQ(::kill(pid_t(program->processId()), SIGTERM), 0);
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_EQ(reported().toStdString(), "");
}

} // namespace
