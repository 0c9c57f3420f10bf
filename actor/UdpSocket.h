#pragma once

#include "actor/NetAddress.h"
#include "actor/SettingsFile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

class QUdpSocket;

// The program's one pose forwarder: holds the targets and the rules of what a pose datagram
// carries, and sends every datagram to every target while forwarding is on. The settings
// dialog and the calibration page write the public fields directly (GUI thread only).
class UdpSocket : public QObject
{
    Q_OBJECT
public:
    // Reads the targets and rules from the INI file `settingsPath` (the program's "config.ini").
    explicit UdpSocket(const QString &settingsPath = SettingsFile::defaultPath());

    // Re-reads "NetUDP/AddressList" and the "TransUDP/..." rules.
    void loadSettings();
    // One datagram to each target, only while forwarding is on.
    void sendData(const char *data, uint16_t length);
    // The 4-byte switch datagram to each target, whether forwarding is on or off.
    void sendSwitchPacket();
    static void printAddressList(const QList<NetAddress> &list);

    // Parses an address list: entries "address:port", each followed by ";"; bad entries are skipped.
    static QList<NetAddress> parseAddressList(const QString &text);
    // The text of "NetUDP/AddressList" in the INI file `settingsPath`, whether the list was
    // written quoted (as the settings library writes it) or by hand without quotes.
    static QString readAddressList(const QString &settingsPath);
    // "XYZ".."ZYX" give 0..5; anything else gives -1.
    static int axisOrderCode(const QString &name);

    bool enabled = false;
    QList<NetAddress> targets;
    bool sendQuat = true;
    bool sendEuler = true;
    bool sendBoneLen = true;
    int axisOrder = 0;

private:
    // The socket bound on first use; false when no local port can be had.
    bool ensureBound();
    void writeToTargets(const char *data, qint64 length);

    QString m_settingsPath;
    QUdpSocket *m_socket;
};
