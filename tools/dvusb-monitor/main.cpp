// dvusb-monitor [--frames] [--seconds N] [--close-all N] [--calibrate N]
// JSON lines go to standard output; the library's own diagnostics go to standard error.
// SIGINT or SIGTERM ends it as the time limit does: the library stops, then the output.
#include "DvusbMonitor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void requestStop(int)
{
    const char byte = 1;
    (void)!write(stopPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char **argv)
{
    // The library prints on file descriptor 1; keep it for the JSON lines and send the
    // library's lines to standard error.
    const int jsonFd = dup(STDOUT_FILENO);
    FILE *json = jsonFd >= 0 ? fdopen(jsonFd, "w") : nullptr;
    if (!json || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("dvusb-monitor");
        return 1;
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Lists suits and prints their frames and node status as JSON lines.");
    parser.addHelpOption();
    const QCommandLineOption frames("frames", "Print one line per frame.");
    const QCommandLineOption seconds("seconds", "Stop after N seconds.", "N");
    const QCommandLineOption closeAll("close-all", "Switch off every node of suit N.", "N");
    const QCommandLineOption calibrate("calibrate", "Start the node calibration of suit N.", "N");
    parser.addOptions({frames, seconds, closeAll, calibrate});
    parser.process(app);

    DvusbMonitor::Options options;
    options.frames = parser.isSet(frames);
    bool ok = true;
    auto suitOption = [&](const QCommandLineOption &o) {
        if (!parser.isSet(o))
            return -1L;
        bool valid = false;
        const long v = parser.value(o).toLong(&valid, 0);
        ok = ok && valid && v >= 0 && v <= 0xFFFFFF;
        return v;
    };
    options.closeAllSuit = suitOption(closeAll);
    options.calibrateSuit = suitOption(calibrate);
    int runSeconds = 0;
    if (parser.isSet(seconds))
        runSeconds = parser.value(seconds).toInt(&ok);
    if (!ok || runSeconds < 0) {
        std::fprintf(stderr, "dvusb-monitor: suit numbers are 0 to 0xFFFFFF and seconds a whole number\n");
        return 2;
    }

    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("dvusb-monitor");
        return 1;
    }
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    DvusbMonitor monitor(json, options);
    monitor.start();
    if (runSeconds > 0)
        QTimer::singleShot(runSeconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
