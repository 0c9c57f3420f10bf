/*
 * Loads pose forwarding settings from an INI file and passes datagrams to a DatagramSender.
 * loadSettings reads the address list and the rules, and setTargets keeps the list here and gives
 * the same list to the sender. sendData is gated by the enabled flag, while sendSwitchPacket goes
 * round that gate.
 */
#include "actor/UdpSocket.h"

#include "actor/DatagramSender.h"
#include "actor/PoseDatagram.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// The value of `key` in `section` exactly as written, from its last line; none when the file
// has no such line.
std::optional<QString> rawIniValue(const QString &path, const QString &section, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Overwritten by each matching line, so the last one wins. A key with nothing after "=" gives
    // an empty string, which is not the same as no value.
    std::optional<QString> value;
    QString current;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // Splits at the first "=" only, so the value may hold more of them: "AddressList = a;b=c"
        // gives "a;b=c". A line starting with "=" has no key and is passed over.
        const int equals = line.indexOf(QLatin1Char('='));
        if (current == section && equals > 0 && line.left(equals).trimmed() == key)
            value = line.mid(equals + 1).trimmed();
    }
    return value;
}

} // namespace

UdpSocket::UdpSocket(const QString &settingsPath)
    : m_settingsPath(settingsPath), m_sender(std::make_unique<DatagramSender>())
{
    // Needs m_sender to exist already, since loading ends up in setTargets.
    loadSettings();
}

// Defined here, where DatagramSender is a complete type, as the unique_ptr must be able to delete
// it.
UdpSocket::~UdpSocket() = default;

void UdpSocket::setTargets(const QList<NetAddress> &targets)
{
    m_targets = targets;
    m_sender->setTargets(targets);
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

QString UdpSocket::readAddressList(const QString &settingsPath, const QString &whenMissing)
{
    // The settings library takes an unquoted ";" for the start of a comment, which would keep
    // only the first target of a list written by hand: such a line is read as written.
    const std::optional<QString> raw =
        rawIniValue(settingsPath, QStringLiteral("NetUDP"), QStringLiteral("AddressList"));
    // An empty unquoted value is returned as it stands; whenMissing is used only when the settings
    // library finds no key either.
    if (raw && !raw->startsWith(QLatin1Char('"')))
        return *raw;
    return SettingsFile(settingsPath).value(QStringLiteral("NetUDP/AddressList"), whenMissing).toString();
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
    SettingsFile settings(m_settingsPath);
    setTargets(parseAddressList(readAddressList(m_settingsPath)));
    sendQuat = settings.value(QStringLiteral("TransUDP/Quat"), true).toBool();
    sendEuler = settings.value(QStringLiteral("TransUDP/Euler"), true).toBool();
    sendBoneLen = settings.value(QStringLiteral("TransUDP/BoneLen"), true).toBool();
    const int code = axisOrderCode(settings.value(QStringLiteral("TransUDP/AxisOrder")).toString());
    // A missing or unknown name gives -1 and falls back to 0, the code of "XYZ". The enabled flag
    // is not touched, so a reload does not switch forwarding.
    axisOrder = code < 0 ? 0 : code;
}

void UdpSocket::sendData(const char *data, uint16_t length)
{
    if (!enabled || data == nullptr)
        return;
    m_sender->sendPose(data, length);
}

void UdpSocket::sendSwitchPacket()
{
    uint8_t packet[pose::switchDatagramSize];
    pose::writeSwitchDatagram(packet);
    m_sender->sendAlways(reinterpret_cast<const char *>(packet), sizeof packet);
}

void UdpSocket::printAddressList(const QList<NetAddress> &list)
{
    std::printf("/*********AddrList:***********/\r\n");
    for (const NetAddress &target : list)
        std::printf("Address:<%s> Port:<%d>\r\n", target.address.toString().toLocal8Bit().constData(),
                    int(target.port));
    std::printf("/*****************************/\r\n");
    // Flushed so that the list shows at once even when stdout is buffered.
    std::fflush(stdout);
}
