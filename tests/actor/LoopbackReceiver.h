#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QUdpSocket>

#include <cstdint>
#include <functional>

// A UDP socket on 127.0.0.1 that collects what the forwarder sends, waiting for a condition a
// bounded time.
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
    // Every datagram sent before `marker`, which the sender sends last through the same socket:
    // waits for the marker (bounded) and drops it from the list.
    QList<QByteArray> receivedBefore(const QByteArray &marker, int timeoutMs = 5000)
    {
        const int from = received.size();
        receiveUntil([&](const QList<QByteArray> &got) { return got.indexOf(marker, from) >= 0; }, timeoutMs);
        const int at = received.indexOf(marker, from);
        if (at >= 0)
            received.removeAt(at);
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
