#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

// A tiny HTTP/1.0 server on 127.0.0.1 for the update-check tests: answers each GET by the path
// of its target, then closes the connection. Runs on the test's event loop.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        bool declareLength = true; // send Content-Length
    };

    LocalHttpServer();

    quint16 port() const { return server.serverPort(); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QString url(const QString &path) const { return QStringLiteral("http://%1%2").arg(host(), path); }

    // Unknown paths get 404.
    QMap<QString, Response> routes;
    // The request targets received, in order, as sent (path and query).
    QStringList targets;

private:
    void answer(class QTcpSocket *socket);

    QTcpServer server;
};
