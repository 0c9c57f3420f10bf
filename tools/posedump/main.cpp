// posedump: listens for pose datagrams on a UDP port and prints each one as a JSON line.
//   posedump [--port N] [--bind ADDRESS] [--count N]
// It binds to 127.0.0.1 unless told otherwise; --count stops after N datagrams.

#include "actor/PoseJson.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QUdpSocket>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("posedump"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints received pose datagrams as JSON lines."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("UDP port to listen on."), QStringLiteral("port"),
                      QStringLiteral("5001")});
    parser.addOption({QStringLiteral("bind"), QStringLiteral("Local address to listen on."), QStringLiteral("address"),
                      QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("Stop after this many datagrams (0: never)."),
                      QStringLiteral("n"), QStringLiteral("0")});
    parser.process(app);

    bool portOk = false;
    // The port is parsed into a type wider than 16 bits so that the range check below sees the
    // real value; 70000 narrowed to quint16 first would pass as 4464.
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    bool countOk = false;
    const qulonglong count = parser.value(QStringLiteral("count")).toULongLong(&countOk);
    // QHostAddress parses literal addresses and does no name lookup, so a host name gives a null
    // address and is refused below.
    const QHostAddress address(parser.value(QStringLiteral("bind")));
    if (!portOk || port > 65535 || !countOk || address.isNull()) {
        std::fprintf(stderr, "posedump: --port must be 0 to 65535, --count a number, --bind an address\n");
        return 2;
    }

    QUdpSocket socket;
    if (!socket.bind(address, quint16(port))) {
        std::fprintf(stderr, "posedump: cannot listen on %s:%u: %s\n", qPrintable(address.toString()), port,
                     qPrintable(socket.errorString()));
        return 1;
    }
    // Status goes to stderr so that stdout carries JSON lines alone. The port is asked of the
    // socket because --port 0 lets the system choose a free one.
    std::fprintf(stderr, "posedump: listening on %s:%u\n", qPrintable(address.toString()),
                 unsigned(socket.localPort()));

    qulonglong received = 0;
    // Everything pending is drained in one call, because Qt does not signal readyRead again while
    // an earlier datagram still waits unread.
    QObject::connect(&socket, &QUdpSocket::readyRead, &app, [&] {
        while (socket.hasPendingDatagrams()) {
            // The buffer is sized to the waiting datagram, since readDatagram drops whatever does
            // not fit.
            QByteArray data(int(socket.pendingDatagramSize()), '\0');
            const qint64 length = socket.readDatagram(data.data(), data.size());
            // A failed read is neither printed nor counted. An empty datagram has length 0 and
            // goes through like the others.
            if (length < 0)
                continue;
            const std::string line =
                pose::datagramJson(reinterpret_cast<const uint8_t *>(data.constData()), size_t(length));
            std::printf("%s\n", line.c_str());
            // Output to a pipe or file is block buffered, so without the flush a reader would get
            // the lines late.
            std::fflush(stdout);
            // With a count of 0 the first test stops the increment too. With --count 2 the second
            // line makes received 2 and quits; the return is needed because quit() only takes
            // effect back in the event loop, and the while loop would go on printing.
            if (count != 0 && ++received >= count) {
                QCoreApplication::quit();
                return;
            }
        }
    });
    return app.exec();
}
