// pose-forward: a live actor without a window for every suit that appears, forwarding its pose
// to the targets of "config.ini" under the "TransUDP/..." rules, 100 updates a second.
// Run it from the program's working directory (where "config.ini" and "Resources/" are):
//   pose-forward [--seconds N] [--model PATH] [--connection PATH] [--config PATH]

#include "actor/AppContext.h"
#include "actor/LiveActorSet.h"
#include "actor/UdpSocket.h"
#include "device/dvusb.h"
#include "fbx/osg/ReaderWriterFBX.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <osgDB/ReadFile>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int)
{
    stopRequested = true;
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

    fbx::registerFbxReader();
    const QString modelPath = parser.value(QStringLiteral("model"));
    const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
    const osg::ref_ptr<osg::Node> model = osgDB::readNodeFile(modelPath.toStdString(), options.get());
    if (!model) {
        std::fprintf(stderr, "pose-forward: cannot read the actor model %s\n", qPrintable(modelPath));
        return 1;
    }

    UdpSocket forwarder(parser.value(QStringLiteral("config")));
    if (forwarder.targets.isEmpty()) {
        std::fprintf(stderr, "pose-forward: no targets in \"NetUDP/AddressList\" of %s\n",
                     qPrintable(parser.value(QStringLiteral("config"))));
        return 2;
    }
    UdpSocket::printAddressList(forwarder.targets);
    AppContext::instance()->udpSocket = &forwarder;
    forwarder.sendSwitchPacket();
    forwarder.enabled = true;

    auto usb = std::make_unique<dvusb>();
    LiveActorSet actors(*usb, *model, parser.value(QStringLiteral("connection")));
    QObject::connect(&actors, &LiveActorSet::actorAdded, &app, [](uint32_t suit) {
        std::printf("[INFO]Actor%u(Live) forwarding\r\n", unsigned(suit));
        std::fflush(stdout);
    });
    usb->initUSB();

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    unsigned frame = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        if (stopRequested) {
            QCoreApplication::quit();
            return;
        }
        actors.updateAll(++frame);
    });
    ticker.start(10);
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);

    const int rc = app.exec();
    ticker.stop();
    forwarder.sendSwitchPacket();
    forwarder.enabled = false;
    usb.reset(); // no read thread may reach an actor while the set goes
    AppContext::instance()->udpSocket = nullptr;
    return rc;
}
