/*
 * Turns scanned nodes into the camera list: nodes that cannot stream video are dropped, the first
 * remaining node of each device is kept, and cameras sharing a name get their id appended. It also
 * words the reason for an empty list.
 */
#include "V4l2Listing.h"

#include "facetrack/camera/FaceCameraRuntime.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cerrno>

#include <linux/videodev2.h>

namespace {

bool capturesByStreaming(const V4l2Node &node)
{
    if (node.error != 0)
        return false;
    // The whole device's flags cover its other nodes too: a webcam's metadata node can show video
    // capture there but not in its own flags.
    const std::uint32_t caps = (node.capabilities & V4L2_CAP_DEVICE_CAPS) ? node.deviceCaps : node.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

} // namespace

namespace V4l2Listing {

std::vector<V4l2Camera> captureCameras(const std::vector<V4l2Node> &nodes)
{
    std::vector<V4l2Camera> cameras;
    for (const V4l2Node &node : nodes) {
        if (!capturesByStreaming(node))
            continue;
        // Without bus info the path serves as id, so that such nodes are not merged into one.
        const QString id = node.busInfo.isEmpty() ? node.path : node.busInfo;
        const bool known = std::any_of(cameras.begin(), cameras.end(),
                                       [&](const V4l2Camera &camera) { return camera.info.deviceId == id; });
        if (!known)
            cameras.push_back({{node.card, id}, node.path});
    }
    // Names are copied before any changes: otherwise, of two alike, the second would look unique
    // once the first was extended.
    QStringList cards;
    for (const V4l2Camera &camera : cameras)
        cards << camera.info.name;
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (cards.count(cards[int(i)]) > 1)
            cameras[i].info.name += QStringLiteral(" (%1)").arg(cameras[i].info.deviceId);
    }
    return cameras;
}

QString noCameraText(const std::vector<V4l2Node> &nodes)
{
    const bool refused = std::any_of(nodes.begin(), nodes.end(),
                                     [](const V4l2Node &node) { return node.error == EACCES || node.error == EPERM; });
    // One refused node is enough, even when others could be queried.
    if (refused)
        return QCoreApplication::translate("V4l2Listing", "没有权限打开摄像头（请把用户加入 video 组）");
    return FaceCameraRuntime::noCameraFound();
}

} // namespace V4l2Listing
