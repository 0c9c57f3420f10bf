#include "actor/DatagramTarget.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// About a second of poses.
constexpr unsigned sendsBetweenConnects = 100;

} // namespace

DatagramTarget::DatagramTarget(const NetAddress &target)
{
    m_address.sin_family = AF_UNSPEC;
    if (target.address.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(target.port);
    m_address.sin_addr.s_addr = htonl(target.address.toIPv4Address());
}

DatagramTarget::~DatagramTarget()
{
    closeSocket();
}

bool DatagramTarget::send(const char *data, std::size_t length)
{
    if (m_descriptor < 0 && !connectSocket())
        return false;
    // A datagram the target refused (nobody listened on its port) is reported by the next send,
    // which that report stops: this datagram goes once more, to a receiver that may be there now.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ssize_t sent = 0;
        do {
            sent = ::send(m_descriptor, data, length, 0);
        } while (sent < 0 && errno == EINTR);
        if (sent >= 0)
            return true;
        if (errno == ECONNREFUSED)
            continue;
        // A full buffer loses this datagram only; anything else means the connection no longer
        // leads anywhere.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS)
            closeSocket();
        return false;
    }
    return false;
}

bool DatagramTarget::connectSocket()
{
    if (m_address.sin_family != AF_INET)
        return false;
    if (m_sendsBeforeRetry > 0) {
        --m_sendsBeforeRetry;
        return false;
    }
    // Non-blocking: a full buffer drops a datagram instead of holding up the thread that poses.
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A broadcast address is a target like any other, as it always was for the forwarder.
    const int on = 1;
    if (descriptor < 0 || ::setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0
        || ::connect(descriptor, reinterpret_cast<const sockaddr *>(&m_address), sizeof m_address) != 0) {
        if (descriptor >= 0)
            ::close(descriptor);
        m_sendsBeforeRetry = sendsBetweenConnects;
        return false;
    }
    m_descriptor = descriptor;
    return true;
}

void DatagramTarget::closeSocket()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}
