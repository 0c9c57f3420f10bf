#pragma once

#include <QHostAddress>
#include <QString>

#include <cstdint>

// One UDP forwarding target, written in the settings as "address:port".
class NetAddress
{
public:
    QHostAddress address;
    uint16_t port = 0;

    // Fills the record from text holding "a.b.c.d:port" and returns true; on anything else (no
    // such pattern, more than one ":", an address that is not IPv4, a port of 0 or above 65535)
    // returns false, prints why, and leaves the record unchanged.
    [[nodiscard]] bool parse(const QString &text);

    bool operator==(const NetAddress &other) const { return port == other.port && address == other.address; }
};
