/*
 * Checks which video nodes are listed as cameras, under what name and id, and what the user is
 * told when there are none or opening fails. The listing cases pass invented node tables straight
 * to V4l2Listing and need no device. The camera tests run V4l2FaceCamera over a table they alter
 * between calls, but opening uses the real system calls on the paths in it, which is where the
 * expected errno texts come from.
 */
#include "facetrack/camera/FaceCameraSession.h"
#include "facetrack/camera/V4l2FaceCamera.h"
#include "facetrack/camera/V4l2Listing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <linux/videodev2.h>

namespace {

constexpr std::uint32_t kStreamingCapture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
// What the driver reports for the device as a whole. Both nodes of a webcam carry this same value,
// so only the per-node capabilities that follow it in V4l2Node tell the picture node from the
// metadata node.
constexpr std::uint32_t kWebcamDevice = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING
                                        | V4L2_CAP_EXT_PIX_FORMAT | V4L2_CAP_DEVICE_CAPS;

// A webcam's picture node and its metadata node, as uvcvideo shows them.
std::vector<V4l2Node> webcam(const QString &card, const QString &bus, int first)
{
    // With first = 2 this gives /dev/video2 for pictures and /dev/video3 for metadata.
    const QString node = QStringLiteral("/dev/video%1");
    return {{node.arg(first), 0, card, bus, kWebcamDevice, kStreamingCapture | V4L2_CAP_EXT_PIX_FORMAT},
            {node.arg(first + 1), 0, card, bus, kWebcamDevice, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING}};
}

std::vector<V4l2Node> operator+(std::vector<V4l2Node> a, const std::vector<V4l2Node> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The parts of a listed camera that the cases compare. The id is the bus info, or the node path
// where the bus info is empty; two cameras with the same name each get their bus info added in
// brackets.
struct Listed
{
    QString name, id, node;
    bool operator==(const Listed &o) const { return name == o.name && id == o.id && node == o.node; }
};

// GoogleTest finds this by argument-dependent lookup and uses it to print mismatched lists
// readably.
void PrintTo(const Listed &l, std::ostream *os)
{
    *os << l.name.toStdString() << " | " << l.id.toStdString() << " | " << l.node.toStdString();
}

struct ListingCase
{
    const char *name;
    std::vector<V4l2Node> nodes;
    std::vector<Listed> cameras;
    // Compared only when no camera is listed; the other cases leave it empty.
    QString noCameraText;
};

class ListingTest : public ::testing::TestWithParam<ListingCase>
{
};

TEST_P(ListingTest, ListsEachCaptureDeviceOnce)
{
    std::vector<Listed> listed;
    for (const V4l2Camera &camera : V4l2Listing::captureCameras(GetParam().nodes))
        listed.push_back({camera.info.name, camera.info.deviceId, camera.node});
    EXPECT_EQ(listed, GetParam().cameras);
    if (listed.empty()) {
        EXPECT_EQ(V4l2Listing::noCameraText(GetParam().nodes), GetParam().noCameraText);
    }
}

// These strings are built at start-up in order of definition, so they have to stay above
// kListingCases, which copies them.
const QString kBus1 = QStringLiteral("usb-0000:00:14.0-1");
const QString kBus2 = QStringLiteral("usb-0000:00:14.0-2");
const QString kNone = QStringLiteral("未找到摄像头");

// clang-format off
const ListingCase kListingCases[] = {
    {"NoNodes", {}, {}, kNone},
    {"WebcamWithMetadataNode", webcam("HD Webcam", kBus1, 0), {{"HD Webcam", kBus1, "/dev/video0"}}, {}},
    {"TwoWebcamsOfOneName",
     webcam("HD Webcam", kBus1, 0) + webcam("HD Webcam", kBus2, 2),
     {{"HD Webcam (" + kBus1 + ")", kBus1, "/dev/video0"}, {"HD Webcam (" + kBus2 + ")", kBus2, "/dev/video2"}},
     {}},
    {"TwoWebcams",
     webcam("Front", kBus1, 0) + webcam("Side", kBus2, 2),
     {{"Front", kBus1, "/dev/video0"}, {"Side", kBus2, "/dev/video2"}},
     {}},
    {"DriverWithoutNodeCapabilities",
     {{"/dev/video0", 0, "Old Cam", kBus1, kStreamingCapture, 0}},
     {{"Old Cam", kBus1, "/dev/video0"}},
     {}},
    {"NoBusInfo", {{"/dev/video3", 0, "Virtual", "", kStreamingCapture, 0}}, {{"Virtual", "/dev/video3", "/dev/video3"}}, {}},
    {"ReadOnlyCapture", {{"/dev/video0", 0, "Frame Grabber", kBus1, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE, 0}}, {}, kNone},
    {"CodecAndOutput",
     {{"/dev/video0", 0, "Codec", "platform:codec", V4L2_CAP_VIDEO_M2M | V4L2_CAP_STREAMING, 0},
      {"/dev/video1", 0, "Loopback Out", "platform:out", V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING, 0}},
     {},
     kNone},
    {"MetadataOnly", {webcam("HD Webcam", kBus1, 0)[1]}, {}, kNone},
    {"Refused",
     {{"/dev/video0", EACCES, {}, {}, 0, 0}, {"/dev/video1", EACCES, {}, {}, 0, 0}},
     {},
     QStringLiteral("没有权限打开摄像头（请把用户加入 video 组）")},
    {"RefusedBesideAWebcam",
     std::vector<V4l2Node>{{"/dev/video0", EACCES, {}, {}, 0, 0}} + webcam("HD Webcam", kBus1, 1),
     {{"HD Webcam", kBus1, "/dev/video1"}},
     {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(V4l2, ListingTest, ::testing::ValuesIn(kListingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A table the test changes between listing and opening, as plugging does.
class FakeDevices : public V4l2DeviceTable
{
public:
    // The test keeps the other reference to this vector, so its edits show up in the next scan.
    explicit FakeDevices(std::shared_ptr<std::vector<V4l2Node>> nodes) : m_nodes(std::move(nodes)) {}
    std::vector<V4l2Node> scan() const override { return *m_nodes; }

private:
    std::shared_ptr<std::vector<V4l2Node>> m_nodes;
};

class V4l2CameraTest : public ::testing::Test
{
protected:
    // Declared before the runtime because members are initialised in this order and the runtime's
    // table takes a copy of this pointer.
    std::shared_ptr<std::vector<V4l2Node>> nodes = std::make_shared<std::vector<V4l2Node>>();
    V4l2FaceCamera runtime{std::make_unique<FakeDevices>(nodes)};
};

TEST_F(V4l2CameraTest, EmptyListSaysWhy)
{
    EXPECT_TRUE(runtime.cameras().empty());
    EXPECT_EQ(runtime.noCameraText(), kNone);
    *nodes = {{"/dev/video0", EPERM, {}, {}, 0, 0}};
    EXPECT_TRUE(runtime.cameras().empty());
    EXPECT_TRUE(runtime.noCameraText().contains(QStringLiteral("没有权限")));
}

// One listing result is used for three openings while the table changes beneath it, so each
// opening has to look at the table again instead of trusting the node found at listing time.
TEST_F(V4l2CameraTest, OpeningSaysWhyItFailed)
{
    *nodes = webcam("HD Webcam", kBus1, 0);
    (*nodes)[0].path = QStringLiteral("/nonexistent/video0");
    const std::vector<FaceCameraInfo> cameras = runtime.cameras();
    ASSERT_EQ(cameras.size(), 1u);

    FaceCameraOpening opening = runtime.open(cameras[0]);
    EXPECT_EQ(opening.session, nullptr);
    // The path does not exist, so the system's ENOENT text follows the camera's name.
    EXPECT_EQ(opening.error,
              QStringLiteral("无法打开摄像头“HD Webcam”：") + QString::fromLocal8Bit(std::strerror(ENOENT)));

    // Plugged in again elsewhere: found by its bus info on its new node, here one that is no
    // video device at all.
    *nodes = webcam("HD Webcam", kBus1, 2);
    (*nodes)[0].path = QStringLiteral("/dev/null");
    opening = runtime.open(cameras[0]);
    EXPECT_EQ(opening.session, nullptr);
    // /dev/null can be opened but does not answer video requests, which fail with ENOTTY.
    EXPECT_EQ(opening.error,
              QStringLiteral("无法打开摄像头“HD Webcam”：") + QString::fromLocal8Bit(std::strerror(ENOTTY)));

    // With no node left there is no errno to report, so the message says that the camera is gone.
    nodes->clear();
    opening = runtime.open(cameras[0]);
    EXPECT_EQ(opening.session, nullptr);
    EXPECT_TRUE(opening.error.contains(QStringLiteral("已不在了"))) << opening.error.toStdString();
}

} // namespace
