/*
 * Presents V4L2 capture devices as a camera back-end: the device table is scanned, V4l2Listing
 * picks the cameras and V4l2FaceSession streams from the chosen one. Both cameras() and open()
 * scan afresh; only the text for an empty list is kept between calls.
 */
#include "V4l2FaceCamera.h"

#include "facetrack/camera/FaceCameraSession.h"
#include "facetrack/camera/SystemV4l2Devices.h"
#include "facetrack/camera/V4l2FaceSession.h"
#include "facetrack/camera/V4l2Listing.h"

#include <QCoreApplication>

#include <algorithm>

V4l2FaceCamera::V4l2FaceCamera() : V4l2FaceCamera(std::make_unique<SystemV4l2Devices>()) {}

V4l2FaceCamera::V4l2FaceCamera(std::unique_ptr<V4l2DeviceTable> devices) : m_devices(std::move(devices)) {}

std::vector<FaceCameraInfo> V4l2FaceCamera::cameras()
{
    const std::vector<V4l2Node> nodes = m_devices->scan();
    // Worded from the same scan as the list, so the two agree.
    m_noCameraText = V4l2Listing::noCameraText(nodes);
    std::vector<FaceCameraInfo> infos;
    for (const V4l2Camera &camera : V4l2Listing::captureCameras(nodes))
        infos.push_back(camera.info);
    return infos;
}

QString V4l2FaceCamera::noCameraText() const
{
    return m_noCameraText.isEmpty() ? noCameraFound() : m_noCameraText;
}

FaceCameraOpening V4l2FaceCamera::open(const FaceCameraInfo &camera)
{
    const std::vector<V4l2Camera> present = V4l2Listing::captureCameras(m_devices->scan());
    const auto found = std::find_if(present.begin(), present.end(), [&](const V4l2Camera &candidate) {
        // A camera listed on /dev/video0 and now on /dev/video2 still matches by its bus info, and
        // the new node is opened.
        return candidate.info.deviceId == camera.deviceId;
    });
    if (found == present.end())
        return {
            nullptr,
            QCoreApplication::translate("V4l2FaceCamera", "摄像头“%1”已不在了（拔出了？请刷新列表）").arg(camera.name)};
    return V4l2FaceSession::open(found->node, camera.name);
}
