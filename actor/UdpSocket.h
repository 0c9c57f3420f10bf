#pragma once

#include "actor/NetAddress.h"
#include "actor/SettingsFile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class DatagramSender;

// The program's one pose forwarder: holds the targets and the rules of what a pose datagram
// carries, and sends every datagram to every target while forwarding is on. The sending runs on
// a thread of its own (DatagramSender), so a pose costs its caller one copy however many targets
// there are. The settings dialog and the calibration page switch forwarding and set the rules
// through the public fields, and the targets through setTargets (GUI thread only).
class UdpSocket : public QObject
{
    Q_OBJECT
public:
    // Reads the targets and rules from the INI file `settingsPath` (the program's "config.ini").
    explicit UdpSocket(const QString &settingsPath = SettingsFile::defaultPath());
    ~UdpSocket() override;

    // Re-reads "NetUDP/AddressList" and the "TransUDP/..." rules.
    void loadSettings();
    // One pose datagram to each target, only while forwarding is on. When the targets are slower
    // to reach than the poses come, an older pose not yet sent gives way to it.
    void sendData(const char *data, uint16_t length);
    // The 4-byte switch datagram to each target, whether forwarding is on or off; never dropped.
    void sendSwitchPacket();
    static void printAddressList(const QList<NetAddress> &list);

    // Parses an address list: entries "address:port", each followed by ";"; bad entries are skipped.
    static QList<NetAddress> parseAddressList(const QString &text);
    // The text of "NetUDP/AddressList" in the INI file `settingsPath`, whether the list was
    // written quoted (as the settings library writes it) or by hand without quotes;
    // `whenMissing` when the file has no such key.
    static QString readAddressList(const QString &settingsPath, const QString &whenMissing = QString());
    // "XYZ".."ZYX" give 0..5; anything else gives -1.
    static int axisOrderCode(const QString &name);

    const QList<NetAddress> &targets() const { return m_targets; }
    // The receivers from now on, in list order; the sockets of the old ones are closed.
    void setTargets(const QList<NetAddress> &targets);

    bool enabled = false;
    bool sendQuat = true;
    bool sendEuler = true;
    bool sendBoneLen = true;
    int axisOrder = 0;

private:
    QString m_settingsPath;
    QList<NetAddress> m_targets;
    std::unique_ptr<DatagramSender> m_sender;
};
