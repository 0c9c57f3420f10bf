// A program that records one live actor on the test rig at 100 Hz, for the tests that kill it
// or limit its file size. It prints one line per event on standard output:
//   take <path> | time <seconds> | warning <text> | finished <path> <duration>
// Arguments: [--file-limit bytes] (SIGXFSZ ignored; ends after the first warning)
//            [--seconds s] (stops and finishes after s seconds; otherwise runs until killed).
#include "TestRig.h"

#include "actor/ActorModel.h"
#include "actor/LiveActor.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationRecordToRaw.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int limitAt = args.indexOf(QStringLiteral("--file-limit"));
    const int secondsAt = args.indexOf(QStringLiteral("--seconds"));
    if (limitAt > 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = args.value(limitAt + 1).toULongLong();
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
    }

    QString error;
    const QString connectionFile = QProcessEnvironment::systemEnvironment().value(QStringLiteral("STRIVORA_RUN_DIR"))
                                   + QStringLiteral("/Resources/Templates/stdBipedModel.mcc");
    auto recorder = std::make_unique<AnimationRecordManage>();
    std::unique_ptr<LiveActor> live =
        LiveActor::create(*testrig::buildTemplate(), 1, connectionFile,
                          ActorPublishers(nullptr, nullptr, recorder.get(), nullptr), &error);
    if (!live) {
        say(QStringLiteral("error ") + error);
        return 3;
    }
    live->start();
    live->actor().setCalibrated(1);

    QThread recordThread;
    recorder->addConnection(live->actor().getConnection());
    recorder->moveToThread(&recordThread);
    recordThread.start();

    const auto finish = [&] {
        recorder->finishRecording();
        recordThread.quit();
        recordThread.wait();
        app.quit();
    };
    QObject::connect(recorder.get(), &AnimationRecordManage::onRecordTime, &app,
                     [](int seconds) { say(QStringLiteral("time %1").arg(seconds)); });
    QObject::connect(recorder.get(), &AnimationRecordManage::sigRecordWarning, &app, [&](const QString &text) {
        say(QStringLiteral("warning ") + text);
        if (limitAt > 0)
            finish();
    });
    QObject::connect(recorder->writer(), &AnimationRecordToRaw::sendAnimationName, &app,
                     [](const QString &path, double duration) {
                         say(QStringLiteral("finished %1 %2").arg(path).arg(duration, 0, 'f', 3));
                     });

    recorder->startRecord();
    say(QStringLiteral("take ") + recorder->writer()->pathOf(&live->actor()));
    unsigned frame = 0;
    QTimer updates;
    QObject::connect(&updates, &QTimer::timeout, &app, [&] { live->update(++frame); });
    updates.start(10);
    if (secondsAt > 0)
        QTimer::singleShot(int(args.value(secondsAt + 1).toDouble() * 1000), &app, finish);
    const int code = app.exec();
    recorder.reset();
    return code;
}
