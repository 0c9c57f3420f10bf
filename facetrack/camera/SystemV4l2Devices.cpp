/*
 * Lists the numbered video nodes under /dev and queries each for its name, bus info and
 * capabilities. A node that cannot be opened or queried stays in the result with its errno, so a
 * caller can tell a refused device from an absent one.
 */
#include "SystemV4l2Devices.h"

#include <QDir>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Needs digits after "video", which scan() ensures by filtering first; toInt() would give 0 for
// other names.
int nodeNumber(const QString &name)
{
    return name.mid(int(qstrlen("video"))).toInt();
}

QString field(const __u8 *text, size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(text);
    // The length is bounded by the array, so text that fills it without a closing zero is not read
    // past its end.
    return QString::fromUtf8(begin, int(strnlen(begin, size)));
}

V4l2Node query(const QString &path)
{
    V4l2Node node;
    node.path = path;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        node.error = errno;
        return node;
    }
    v4l2_capability caps{};
    int result;
    do {
        result = ::ioctl(fd, VIDIOC_QUERYCAP, &caps);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        // errno is saved before close(), which may overwrite it.
        node.error = errno;
    } else {
        node.card = field(caps.card, sizeof caps.card);
        node.busInfo = field(caps.bus_info, sizeof caps.bus_info);
        node.capabilities = caps.capabilities;
        node.deviceCaps = caps.device_caps;
    }
    ::close(fd);
    return node;
}

} // namespace

std::vector<V4l2Node> SystemV4l2Devices::scan() const
{
    const QDir dev(QStringLiteral("/dev"));
    QStringList names = dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &name) {
                                   bool numbered = false;
                                   name.mid(int(qstrlen("video"))).toInt(&numbered);
                                   return !numbered;
                               }),
                names.end());
    // Sorted by number, since as text video10 would come before video2.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return nodeNumber(a) < nodeNumber(b); });
    std::vector<V4l2Node> nodes;
    for (const QString &name : names)
        nodes.push_back(query(dev.filePath(name)));
    return nodes;
}
