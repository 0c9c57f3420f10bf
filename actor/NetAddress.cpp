/*
 * Turns text into an IPv4 address and port in stages: a pattern search screens it, a split
 * separates the halves, and each half is then converted strictly on its own. The members are
 * assigned only after both conversions succeed.
 */
#include "actor/NetAddress.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace {

void reject(const QString &text, const char *why)
{
    std::printf("[WARN]UDP target \"%s\" skipped: %s\r\n", text.toLocal8Bit().constData(), why);
}

} // namespace

bool NetAddress::parse(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}:\d{2,5})"));
    if (!pattern.match(text).hasMatch()) {
        if (!text.trimmed().isEmpty())
            reject(text, "not of the form address:port");
        return false;
    }
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2) {
        reject(text, "not of the form address:port");
        return false;
    }
    QHostAddress host;
    if (!host.setAddress(parts.at(0).trimmed()) || host.protocol() != QAbstractSocket::IPv4Protocol) {
        reject(text, "not an IPv4 address");
        return false;
    }
    // Read the port wide, so 70000 is refused rather than wrapped into 16 bits.
    bool ok = false;
    const qulonglong value = parts.at(1).trimmed().toULongLong(&ok, 10);
    if (!ok || value == 0 || value > 65535) {
        reject(text, "the port must be 1 to 65535");
        return false;
    }
    address = host;
    port = static_cast<uint16_t>(value);
    return true;
}
