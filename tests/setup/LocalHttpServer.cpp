/*
 * Collects each request on its socket until the blank line after the headers has come, then
 * answers it from the route table and hangs up.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer()
{
    // Port 0 lets the system pick a free port, so port() means something only from here on.
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void LocalHttpServer::answer(QTcpSocket *socket)
{
    // A request may come in pieces; the bytes so far stay with their own socket, so connections do
    // not mix.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QString target = QString::fromLatin1(line.value(1));
    targets << target;
    // The query is cut off for the lookup only: "/a?x=1" finds the route "/a".
    const auto route = routes.find(target.section(QLatin1Char('?'), 0, 0));
    const Response response = route != routes.end() ? *route : Response{404, "not found", true};

    QByteArray head = "HTTP/1.0 " + QByteArray::number(response.status) + (response.status == 200 ? " OK" : " Error")
                      + "\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n";
    if (response.declareLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    socket->write(head + "\r\n" + response.body);
    socket->disconnectFromHost();
}
