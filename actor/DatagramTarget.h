#pragma once

#include "actor/NetAddress.h"

#include <netinet/in.h>

#include <cstddef>

// One forwarding target with a UDP socket of its own, connected to it. A connected socket keeps
// the route the kernel found when connecting, where a socket sending to any address looks the
// route up again for every datagram: with the pose leaving every 10 ms after the thread slept,
// that lookup runs cold each time and was a good part of the send.
//
// The socket is made at the first send. A socket that stops working (the route or the local
// address went away) is closed and made again, and a target that cannot be connected is tried
// again only after a number of sends, so a missing network costs no more than a failed send did.
class DatagramTarget
{
public:
    explicit DatagramTarget(const NetAddress &target);
    ~DatagramTarget();
    DatagramTarget(const DatagramTarget &) = delete;
    DatagramTarget &operator=(const DatagramTarget &) = delete;

    // One datagram to the target; false when it did not leave. A failure is not an error here:
    // the next datagram tries again.
    bool send(const char *data, std::size_t length);

private:
    bool connectSocket();
    void closeSocket();

    sockaddr_in m_address{}; // AF_UNSPEC for a target that is not IPv4, which is never sent to
    int m_descriptor = -1;
    unsigned m_sendsBeforeRetry = 0; // after a failed connect
};
