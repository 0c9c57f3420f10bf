#include "Startup.h"
#include "ThemeStyleSheets.h"
#include "app/Torvane.h"
#include "platform/SingleInstanceLock.h"
#include "platform/TerminationRequests.h"
#include "platform/UnwatchedQtThreadPool.h"

#include <QApplication>
#include <QThread>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

Torvane *runningWindow = nullptr; // while the event loop runs

// Xlib and Qt end the process with exit() when the display goes away. The static destructors
// would then run under the USB library's threads, and a take being recorded would be left
// unfinished: the window finishes the work under way and ends the process at once, with the
// failure code they give.
void finishOnExit()
{
    if (runningWindow != nullptr && QThread::currentThread() == qApp->thread())
        runningWindow->finishAndExit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    // A take that reaches the file-size limit ends with a write error the recorder reports,
    // instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    SingleInstanceLock instanceLock(Startup::singleInstanceMutexName);
    if (!instanceLock.tryAcquire()) {
        // Said, so that a start from a terminal or a launcher's log does not look like a crash.
        std::printf("[INFO]Another copy of Strivora is running: this one ends.\r\n");
        return 0;
    }

    Startup::ensureStartupDirectories();
    Startup::removeAbandonedTemporaryFiles();

    // A view moved to its own window keeps its OpenGL context only when contexts are shared.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    unwatchQtThreadPool();
    // Numbers written to files never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    Startup::installTranslator(app);
    Startup::applyTheme(app);
    Startup::applyApplicationFont(app);

    // A logout, `kill` or Ctrl+C closes the program as its window does, takes finished first;
    // before the window is made there is nothing to finish, and the signal ends the program.
    const TerminationRequests termination;
    std::unique_ptr<Torvane> window;
    QObject::connect(&termination, &TerminationRequests::requested, &app, [&window](int signalNumber) {
        if (window)
            window->close();
        else
            TerminationRequests::endAsSignalled(signalNumber);
    });

    // Closing the window ends the process from inside the event loop; the steps after it run
    // only when the loop is left some other way.
    window = std::make_unique<Torvane>();
    window->show();
    runningWindow = window.get();
    std::atexit(finishOnExit);
    const int result = app.exec();
    runningWindow = nullptr;
    clearThemeStyleSheets();
    window.reset();
    return result;
}
