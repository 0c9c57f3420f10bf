// The least a process that forwards a pose every 10 ms can cost on this machine: it wakes on an
// absolute 10 ms cadence and sends one datagram of a pose's size to a loopback port, nothing
// else (no event loop, no actor, no suit). bench/actor/outside-cost.sh runs it beside
// pose-forward and prints its CPU per period, the floor under pose-forward's difference.
//   actor_wake_send_floor PORT [BYTES]   (runs until it is stopped)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr long periodNs = 10'000'000;
// A pose of 23 bones with position, Euler angles and quaternion, and its header.
constexpr size_t poseBytes = 128 + 23 * 26;

bool parseNumber(const char *text, long low, long high, long &out)
{
    char *end = nullptr;
    errno = 0;
    out = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && out >= low && out <= high;
}

} // namespace

int main(int argc, char **argv)
{
    long port = 0;
    long bytes = long(poseBytes);
    if (argc < 2 || argc > 3 || !parseNumber(argv[1], 1, 65535, port)
        || (argc == 3 && !parseNumber(argv[2], 1, 65507, bytes))) {
        std::fprintf(stderr, "usage: %s PORT [BYTES]\n", argv[0]);
        return 2;
    }
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(uint16_t(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket < 0 || ::connect(socket, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
        std::perror("actor_wake_send_floor: socket");
        return 1;
    }
    const std::vector<char> datagram(size_t(bytes), '\1');
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += periodNs;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        // A refused datagram (the sink not yet listening) is sent again the next period.
        (void)::send(socket, datagram.data(), datagram.size(), 0);
    }
}
