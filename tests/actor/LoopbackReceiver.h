#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QUdpSocket>

#include <cstdint>
#include <functional>

// A UDP socket on 127.0.0.1 that collects what the forwarder sends, waiting a bounded time.
class LoopbackReceiver
{
public:
    LoopbackReceiver() { socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }

    uint16_t port() const { return socket.localPort(); }
    QString target() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    // Waits up to `timeoutMs` for at least `count` datagrams in all; returns every one received.
    QList<QByteArray> receive(int count, int timeoutMs = 2000)
    {
        while (received.size() < count && socket.waitForReadyRead(timeoutMs))
            drain();
        drain();
        return received;
    }
    // Waits up to `timeoutMs` until `done` holds for the datagrams received so far; returns them all.
    QList<QByteArray> receiveUntil(const std::function<bool(const QList<QByteArray> &)> &done, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        drain();
        while (!done(received) && socket.waitForReadyRead(int(deadline.remainingTime())))
            drain();
        return received;
    }
    // Datagrams that arrive within a short grace period, for checking that nothing was sent.
    QList<QByteArray> settle(int graceMs = 100)
    {
        socket.waitForReadyRead(graceMs);
        drain();
        return received;
    }

private:
    void drain()
    {
        while (socket.hasPendingDatagrams()) {
            QByteArray data(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(data.data(), data.size());
            received.append(data);
        }
    }

    QUdpSocket socket;
    QList<QByteArray> received;
};
