#pragma once

#include <QProcess>
#include <QString>

// A private X server for a program the test starts, on the display number it picks itself.
class XServer
{
public:
    XServer()
    {
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1280x1024x24")});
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
