#include "actor/UdpSocket.h"

#include "actor/PoseDatagram.h"

#include <QSettings>
#include <QStringList>
#include <QUdpSocket>

#include <cstdio>

UdpSocket::UdpSocket(const QString &settingsPath)
    : settingsPath(settingsPath), socket(new QUdpSocket(this))
{
    loadSettings();
}

QList<NetAddress> UdpSocket::parseAddressList(const QString &text)
{
    QList<NetAddress> list;
    for (const QString &entry : text.split(QLatin1Char(';'))) {
        NetAddress target;
        if (target.parse(entry))
            list.append(target);
    }
    return list;
}

int UdpSocket::axisOrderCode(const QString &name)
{
    static const char *const names[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
    for (int i = 0; i < 6; ++i) {
        if (name == QLatin1String(names[i]))
            return i;
    }
    return -1;
}

void UdpSocket::loadSettings()
{
    QSettings settings(settingsPath, QSettings::IniFormat);
    targets = parseAddressList(settings.value(QStringLiteral("NetUDP/AddressList")).toString());
    sendQuat = settings.value(QStringLiteral("TransUDP/Quat"), true).toBool();
    sendEuler = settings.value(QStringLiteral("TransUDP/Euler"), true).toBool();
    sendBoneLen = settings.value(QStringLiteral("TransUDP/BoneLen"), true).toBool();
    const int code = axisOrderCode(settings.value(QStringLiteral("TransUDP/AxisOrder")).toString());
    axisOrder = code < 0 ? 0 : code;
}

void UdpSocket::writeToTargets(const char *data, qint64 length)
{
    // A failed send (unreachable host) is not an error here: the next frame tries again.
    for (const NetAddress &target : qAsConst(targets))
        socket->writeDatagram(data, length, target.address, target.port);
}

void UdpSocket::sendData(const char *data, uint16_t length)
{
    if (!enabled || data == nullptr)
        return;
    writeToTargets(data, length);
}

void UdpSocket::sendSwitchPacket()
{
    uint8_t packet[pose::switchDatagramSize];
    pose::writeSwitchDatagram(packet);
    writeToTargets(reinterpret_cast<const char *>(packet), sizeof packet);
}

void UdpSocket::printAddressList(const QList<NetAddress> &list)
{
    std::printf("/*********AddrList:***********/\r\n");
    for (const NetAddress &target : list)
        std::printf("Address:<%s> Port:<%d>\r\n", target.address.toString().toLocal8Bit().constData(),
                    int(target.port));
    std::printf("/*****************************/\r\n");
    std::fflush(stdout);
}
