/*
 * Streams RGB pictures from one V4L2 node through a few buffers mapped from the driver. open()
 * sets the format, maps and queues the buffers and starts the stream; acquireFrame() then takes
 * the filled buffers, copies out the newest and queues them again. The session owns the descriptor
 * and the mappings, so its destructor also cleans up after a start that failed halfway.
 */
#include "V4l2FaceSession.h"

#include "facetrack/FaceTrackLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

namespace {

constexpr unsigned kBufferCount = 4;

// An ioctl through libv4l2, repeated when a signal interrupted it.
int control(int fd, unsigned long request, void *argument)
{
    int result;
    do {
        result = v4l2_ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("V4l2FaceSession", text);
}

QString lastError()
{
    return qt_error_string(errno);
}

} // namespace

FaceCameraOpening V4l2FaceSession::open(const QString &node, const QString &name)
{
    const QString failed = tr("无法打开摄像头“%1”：%2");
    // Non-blocking, so that taking a buffer in acquireFrame() fails with EAGAIN once none is left,
    // which ends its loop.
    const int fd = v4l2_open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {nullptr, failed.arg(name, lastError())};
    // The session owns fd from here: an early return below destroys it, which unmaps what was
    // mapped and closes the node.
    std::unique_ptr<V4l2FaceSession> session(new V4l2FaceSession(fd));
    const QString why = session->startStreaming();
    if (!why.isEmpty())
        return {nullptr, failed.arg(name, why)};
    return {std::move(session), QString()};
}

V4l2FaceSession::V4l2FaceSession(int fd) : m_fd(fd) {}

V4l2FaceSession::~V4l2FaceSession()
{
    // Streaming stops before the mappings go, while the descriptor is still open.
    if (m_streaming) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        control(m_fd, VIDIOC_STREAMOFF, &type);
    }
    for (const Buffer &buffer : m_buffers)
        v4l2_munmap(buffer.start, buffer.length);
    v4l2_close(m_fd);
}

QString V4l2FaceSession::startStreaming()
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = kWidth;
    format.fmt.pix.height = kHeight;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (control(m_fd, VIDIOC_S_FMT, &format) < 0)
        return tr("不能设置图像格式（%1）").arg(lastError());
    // VIDIOC_S_FMT may succeed with other values than those asked for and writes them back, so
    // format and size are taken from its answer.
    if (format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24 || format.fmt.pix.width == 0 || format.fmt.pix.height == 0)
        return tr("不能给出 RGB 图像");
    m_size = QSize(int(format.fmt.pix.width), int(format.fmt.pix.height));
    // Rows may be padded beyond their pixels, but count as at least three bytes a pixel: 640 wide
    // with 0 reported gives 1920.
    m_bytesPerLine = int(std::max(format.fmt.pix.bytesperline, format.fmt.pix.width * 3));
    if (m_size != QSize(kWidth, kHeight))
        qCDebug(lcFaceTrack) << "camera gives" << m_size << "instead of 640 x 480";

    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (control(m_fd, VIDIOC_REQBUFS, &request) < 0)
        return tr("不支持流式采集（%1）").arg(lastError());
    // The driver may grant another count than asked for; with two, one can be filled while the
    // other is read.
    if (request.count < 2)
        return tr("缓冲区不足");
    for (unsigned i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (control(m_fd, VIDIOC_QUERYBUF, &buffer) < 0)
            return tr("不能查询缓冲区（%1）").arg(lastError());
        void *start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buffer.m.offset);
        if (start == MAP_FAILED)
            return tr("不能映射缓冲区（%1）").arg(lastError());
        // Recorded before it is queued, so that the destructor unmaps it even when queueing fails.
        m_buffers.push_back({start, buffer.length});
        if (control(m_fd, VIDIOC_QBUF, &buffer) < 0)
            return tr("不能排入缓冲区（%1）").arg(lastError());
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (control(m_fd, VIDIOC_STREAMON, &type) < 0)
        return tr("不能开始采集（%1）").arg(lastError());
    m_streaming = true;
    return {};
}

FaceCameraSession::FrameResult V4l2FaceSession::acquireFrame(QImage &image, int waitMs)
{
    pollfd watch{m_fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, waitMs);
    if (ready < 0)
        return errno == EINTR ? FrameResult::NotYet : FrameResult::Lost;
    if (ready == 0)
        return FrameResult::NotYet;
    if (!(watch.revents & POLLIN))
        return FrameResult::Lost; // an error or hang-up: the camera is gone

    // Pictures queue up while the tracker is busy: take the newest, so what is shown is now.
    std::optional<unsigned> newest;
    for (;;) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (control(m_fd, VIDIOC_DQBUF, &buffer) < 0) {
            if (errno == EAGAIN)
                break;
            return FrameResult::Lost;
        }
        if (buffer.index >= m_buffers.size())
            return FrameResult::Lost;
        // At 640 x 480 with 1920 bytes a row, a full picture takes 921600 bytes; a shorter one is
        // treated as damaged.
        const size_t needed = size_t(m_bytesPerLine) * size_t(m_size.height());
        if ((buffer.flags & V4L2_BUF_FLAG_ERROR) || buffer.bytesused < needed) {
            requeue(buffer.index); // a damaged picture
            continue;
        }
        // With buffers 2, 3 and 0 waiting, 2 goes back when 3 is taken and 3 when 0 is, leaving 0.
        // A damaged buffer does not displace the one held.
        if (newest)
            requeue(*newest);
        newest = buffer.index;
    }
    if (!newest)
        return FrameResult::NotYet;
    // The inner QImage only wraps the mapped memory; converting it to another format makes the
    // copy the caller keeps. Requeueing must come afterwards, as the driver may then overwrite the
    // buffer.
    image = QImage(static_cast<const uchar *>(m_buffers[*newest].start), m_size.width(), m_size.height(),
                   m_bytesPerLine, QImage::Format_RGB888)
                .convertToFormat(QImage::Format_RGB32);
    requeue(*newest);
    return FrameResult::Ready;
}

void V4l2FaceSession::requeue(unsigned index)
{
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    // A failure here means the camera is going; the next wait reports it.
    control(m_fd, VIDIOC_QBUF, &buffer);
}
