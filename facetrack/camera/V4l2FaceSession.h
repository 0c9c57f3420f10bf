#pragma once

#include "facetrack/camera/FaceCameraRuntime.h"
#include "facetrack/camera/FaceCameraSession.h"

#include <QSize>

#include <vector>

// A camera node streaming 640 x 480 pictures through libv4l2, which converts whatever the
// camera sends (YUYV, MJPEG...) into RGB.
class V4l2FaceSession : public FaceCameraSession
{
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    // Opens `node` and starts streaming; `name` is the camera's name for the error message.
    static FaceCameraOpening open(const QString &node, const QString &name);
    ~V4l2FaceSession() override;

    FrameResult acquireFrame(QImage &image, int waitMs) override;

private:
    struct Buffer
    {
        void *start;
        size_t length;
    };

    explicit V4l2FaceSession(int fd);
    // The reason when the camera cannot stream RGB pictures into mapped buffers.
    QString startStreaming();
    void requeue(unsigned index);

    int m_fd;
    QSize m_size;
    int m_bytesPerLine = 0;
    std::vector<Buffer> m_buffers;
    bool m_streaming = false;
};
