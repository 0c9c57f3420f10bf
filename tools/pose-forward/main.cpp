// pose-forward: a live actor without a window for every suit that appears, forwarding its pose
// to the targets of "config.ini" under the "TransUDP/..." rules, 100 updates a second on absolute
// deadlines.
// Run it from the program's working directory (where "config.ini" and "Resources/" are):
//   pose-forward [--seconds N] [--model PATH] [--connection PATH] [--config PATH]

#include "actor/LiveActorSet.h"
#include "actor/ModelConnection.h"
#include "actor/UdpSocket.h"
#include "device/dvusb.h"
#include "fbx/osg/ReaderWriterFBX.h"
#include "platform/PeriodicDeadline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <osgDB/Registry>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int)
{
    stopRequested = true;
}

// Why a file named on the command line cannot be opened for reading; empty when it can.
QString unreadable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

// The actor model through the reader registry; null with `why` set when it cannot be read.
osg::ref_ptr<osg::Node> readModel(const QString &path, std::string &why)
{
    if (const QString problem = unreadable(path); !problem.isEmpty()) {
        why = problem.toStdString();
        return nullptr;
    }
    const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
    osgDB::ReaderWriter::ReadResult result = osgDB::Registry::instance()->readNode(path.toStdString(), options);
    if (result.validNode())
        return result.getNode();
    if (!result.message().empty())
        why = result.message();
    else if (result.status() == osgDB::ReaderWriter::ReadResult::FILE_NOT_HANDLED)
        why = "no reader for this kind of file";
    else
        why = "the reader returned no scene";
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pose-forward"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Forwards the live pose of every suit as UDP datagrams."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Stop after this many seconds (0: at Ctrl+C)."),
                      QStringLiteral("n"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("model"), QStringLiteral("Actor template model."), QStringLiteral("path"),
                      QStringLiteral("Resources/Models/KaActorRig.fbx")});
    parser.addOption({QStringLiteral("connection"), QStringLiteral("Sensor-to-bone connection file."),
                      QStringLiteral("path"), QStringLiteral("Resources/Templates/stdBipedModel.mcc")});
    parser.addOption({QStringLiteral("config"), QStringLiteral("Settings file with the targets and rules."),
                      QStringLiteral("path"), QStringLiteral("config.ini")});
    parser.process(app);

    bool secondsOk = false;
    const int seconds = parser.value(QStringLiteral("seconds")).toInt(&secondsOk);
    if (!secondsOk || seconds < 0) {
        std::fprintf(stderr, "pose-forward: --seconds must be a number of seconds\n");
        return 2;
    }

    // Every file is checked before anything starts, so a run never ends without saying why.
    const QString configPath = parser.value(QStringLiteral("config"));
    if (const QString problem = unreadable(configPath); !problem.isEmpty()) {
        std::fprintf(stderr, "pose-forward: cannot read the settings file %s: %s\n", qPrintable(configPath),
                     qPrintable(problem));
        return 1;
    }
    const QString connectionPath = parser.value(QStringLiteral("connection"));
    {
        ModelConnection probe;
        if (!probe.loadFile(connectionPath)) {
            std::fprintf(stderr, "pose-forward: cannot use the connection file: %s\n", qPrintable(probe.errorString()));
            return 1;
        }
    }
    fbx::registerFbxReader();
    const QString modelPath = parser.value(QStringLiteral("model"));
    std::string why;
    const osg::ref_ptr<osg::Node> model = readModel(modelPath, why);
    if (!model) {
        std::fprintf(stderr, "pose-forward: cannot read the actor model %s: %s\n", qPrintable(modelPath), why.c_str());
        return 1;
    }

    UdpSocket forwarder(configPath);
    if (forwarder.targets().isEmpty()) {
        std::fprintf(stderr, "pose-forward: no targets in \"NetUDP/AddressList\" of %s\n", qPrintable(configPath));
        return 2;
    }
    UdpSocket::printAddressList(forwarder.targets());
    forwarder.sendSwitchPacket();
    forwarder.enabled = true;

    auto usb = std::make_unique<dvusb>();
    LiveActorSet actors(*usb, *model, connectionPath, ActorPublishers(nullptr, &forwarder, nullptr, nullptr));
    QObject::connect(&actors, &LiveActorSet::actorAdded, &app, [](uint32_t suit) {
        std::printf("[INFO]Actor%u(Live) forwarding\r\n", unsigned(suit));
        std::fflush(stdout);
    });
    usb->initUSB();

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    // Absolute deadlines: a timer restarted at each wake-up loses the lateness of every wake-up,
    // which on a busy machine comes to several poses a second.
    unsigned frame = 0;
    PeriodicDeadline cadence(std::chrono::milliseconds(10), PeriodicDeadline::Clock::now());
    QTimer ticker;
    ticker.setSingleShot(true);
    ticker.setTimerType(Qt::PreciseTimer);
    const auto waitForDeadline = [&] {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(cadence.next() - PeriodicDeadline::Clock::now());
        ticker.start(int(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    };
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        if (stopRequested) {
            QCoreApplication::quit();
            return;
        }
        for (int due = cadence.due(PeriodicDeadline::Clock::now()); due > 0; --due)
            actors.updateAll(++frame);
        waitForDeadline();
    });
    waitForDeadline();
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);

    const int rc = app.exec();
    ticker.stop();
    forwarder.sendSwitchPacket();
    forwarder.enabled = false;
    usb.reset(); // no read thread may reach an actor while the set goes
    return rc;
}
