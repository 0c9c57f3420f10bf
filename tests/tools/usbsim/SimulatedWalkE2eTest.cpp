// The shipped walking suit end to end: the script's router streams suit 7, the USB library reads
// it, a live actor on the template model, keyed without a calibration as the forwarding tool
// keys one, is posed by an update every 10 ms, and the forwarder sends each pose to 127.0.0.1.
// The performer first stands on both feet, long enough to be calibrated; then walks: a foot is
// always on the ground, a foot on the ground stays put, and the root leaves by more than a
// stride.

#include "LoopbackReceiver.h"
#include "SuitMotion.h"
#include "TestPaths.h"
#include "UsbSim.h"

#include "actor/ActorModel.h"
#include "actor/LiveActor.h"
#include "actor/LiveActorSet.h"
#include "actor/NameTables.h"
#include "actor/PoseDatagram.h"
#include "actor/UdpSocket.h"
#include "device/dvusb.h"
#include "fbx/osg/ReaderWriterFBX.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <osgAnimation/Bone>
#include <osgAnimation/Skeleton>
#include <osgDB/ReadFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using Point = std::array<double, 3>;

struct Pose
{
    Point root, leftToe, rightToe;
    std::chrono::steady_clock::time_point received;
};

constexpr std::size_t Root = 0, RightToe = 18, LeftToe = 22;

Point positionOf(const pose::Datagram &d, std::size_t bone)
{
    const auto &p = d.bones.at(bone).position;
    return {p[0] / double(pose::positionScale), p[1] / double(pose::positionScale), p[2] / double(pose::positionScale)};
}

double distance(const Point &a, const Point &b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

double horizontal(const Point &a, const Point &b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

osg::ref_ptr<osg::Node> readTemplate()
{
    fbx::registerFbxReader();
    const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
    const QString path = testpaths::runDir() + QLatin1Char('/') + QString::fromLatin1(names::actorTemplateModelPath);
    return osgDB::readRefNodeFile(path.toStdString(), options.get());
}

// The stances of one foot while walking: runs of poses with the toe on the ground.
std::vector<std::pair<std::size_t, std::size_t>> groundRuns(const std::vector<Pose> &poses, std::size_t first,
                                                            bool left)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = first; i < poses.size(); ++i) {
        const bool down = (left ? poses[i].leftToe : poses[i].rightToe)[2] < 0.002;
        if (!down)
            continue;
        if (runs.empty() || runs.back().second != i)
            runs.emplace_back(i, i);
        runs.back().second = i + 1;
    }
    return runs;
}

TEST(SimulatedWalk, ActorStandsOnBothFeetThenWalksWithPlantedFeet)
{
    usbsim_reset();
    const QString script = testpaths::sourceDir() + QStringLiteral("/tools/usbsim/simulated-walk.usbsim");
    ASSERT_EQ(usbsim_load_script(script.toLocal8Bit().constData()), 0);

    LoopbackReceiver receiver;
    QTemporaryDir dir;
    UdpSocket forwarder(dir.filePath(QStringLiteral("config.ini")));
    forwarder.setTargets(UdpSocket::parseAddressList(receiver.target()));
    forwarder.enabled = true;
    const osg::ref_ptr<osg::Node> model = readTemplate();
    ASSERT_TRUE(model);
    auto usb = std::make_unique<dvusb>();
    LiveActorSet actors(*usb, *model, testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc"),
                        ActorPublishers(nullptr, &forwarder, nullptr, nullptr));
    usb->initUSB();

    // Poses from the 50th on: the solver's first solves set it up.
    constexpr std::size_t settled = 50;
    const double stride = SuitMotion::walkStride();
    std::vector<Pose> poses;
    int decoded = 0;
    unsigned frame = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline
           && (poses.size() <= settled || horizontal(poses.back().root, poses[settled].root) < 1.5 * stride)) {
        // The program's repaint pace: an update every 10 ms or so.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        actors.updateAll(++frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
        const QList<QByteArray> all = receiver.receive(0, 0); // what has arrived so far
        for (; decoded < all.size(); ++decoded) {
            pose::Datagram d;
            std::string error;
            const QByteArray &bytes = all[decoded];
            if (pose::isSwitchDatagram(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())))
                continue;
            ASSERT_TRUE(
                pose::read(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), d, error))
                << error;
            ASSERT_EQ(d.suit, 7u);
            poses.push_back({positionOf(d, Root), positionOf(d, LeftToe), positionOf(d, RightToe),
                             std::chrono::steady_clock::now()});
        }
    }
    usb.reset(); // the read threads stop before the actors go
    usbsim_reset();
    ASSERT_GT(poses.size(), settled) << "no live actor posed the simulated suit";
    ASSERT_GT(horizontal(poses.back().root, poses[settled].root), 1.5 * stride) << "the actor did not walk";

    // Standing in the calibration pose, both feet on the ground, until a foot lifts.
    EXPECT_NEAR(poses[settled].leftToe[2], 0.0, 0.001);
    EXPECT_NEAR(poses[settled].rightToe[2], 0.0, 0.001);
    std::size_t walking = settled;
    while (distance(poses[walking].leftToe, poses[settled].leftToe) < 0.005
           && distance(poses[walking].rightToe, poses[settled].rightToe) < 0.005) {
        EXPECT_LT(distance(poses[walking].root, poses[settled].root), 0.005) << "pose " << walking;
        ++walking;
    }
    // Long enough for a calibration started at once: a 3 s countdown, then 6 s of poses.
    const std::chrono::duration<double> stood = poses[walking].received - poses.front().received;
    EXPECT_GT(stood.count(), 10.0) << "the performer walked off before a calibration could end";

    // Walking: a foot on the ground in every pose, and a foot on the ground stays where it is.
    for (std::size_t i = walking; i < poses.size(); ++i)
        EXPECT_LT(std::min(poses[i].leftToe[2], poses[i].rightToe[2]), 0.01) << "pose " << i;
    for (bool left : {true, false}) {
        std::size_t stances = 0;
        for (const auto &[first, end] : groundRuns(poses, walking, left)) {
            const Point &planted = (left ? poses[first].leftToe : poses[first].rightToe);
            for (std::size_t i = first; i < end; ++i)
                EXPECT_LT(horizontal(left ? poses[i].leftToe : poses[i].rightToe, planted), 0.01)
                    << (left ? "left" : "right") << " toe, pose " << i;
            stances += end - first >= 20 ? 1 : 0;
        }
        EXPECT_GE(stances, 1u) << (left ? "left" : "right") << " foot never carried the body";
    }
}

// The standing suit as the view shows it: the skeleton of the template, posed by the solver's
// rotations, lets the arms hang. Each hand is well below its shoulder, on its own side of the
// body beyond the hip joint and neither in front of nor behind the hips.
TEST(SimulatedStand, HandsHangBesideTheHips)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("stand.usbsim"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("router bus=1 port=1 address=5 suit=7 rate=60 motion=stand\n");
    }
    usbsim_reset();
    ASSERT_EQ(usbsim_load_script(script.toLocal8Bit().constData()), 0);
    const osg::ref_ptr<osg::Node> model = readTemplate();
    ASSERT_TRUE(model);
    auto usb = std::make_unique<dvusb>();
    LiveActorSet actors(*usb, *model, testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc"),
                        ActorPublishers());
    usb->initUSB();

    // A hundred updates once the actor is there: the solver's first solves set it up.
    unsigned frame = 0, posed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (posed < 100 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        actors.updateAll(++frame);
        posed += actors.actorOf(7) ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    ASSERT_EQ(posed, 100u) << "no live actor for the simulated suit";
    ActorModel &actor = actors.actorOf(7)->actor();
    const osg::ref_ptr<osgAnimation::Skeleton> skeletonNode = actor.getSkeleton();
    ASSERT_TRUE(skeletonNode);
    const osg::Matrixd skeleton = skeletonNode->getMatrix();
    const auto at = [&](const char *bone) {
        osgAnimation::Bone *b = actor.findBone(bone);
        EXPECT_TRUE(b) << bone;
        return b ? b->getMatrixInSkeletonSpace().getTrans() * skeleton : osg::Vec3d();
    };
    const osg::Vec3d rightHip = at("RightUpLeg"), leftHip = at("LeftUpLeg");
    const osg::Vec3d centre = (rightHip + leftHip) * 0.5;
    osg::Vec3d across = leftHip - rightHip; // towards the performer's left, level
    across.z() = 0.0;
    across.normalize();
    const osg::Vec3d forward = osg::Z_AXIS ^ across;
    for (const auto &[side, sign] : {std::pair<const char *, double>{"Right", -1.0}, {"Left", 1.0}}) {
        const osg::Vec3d shoulder = at((std::string(side) + "Arm").c_str());
        const osg::Vec3d hand = at((std::string(side) + "Hand").c_str());
        SCOPED_TRACE(testing::Message() << side << " hand at " << hand.x() << ", " << hand.y() << ", " << hand.z()
                                        << ", shoulder at " << shoulder.x() << ", " << shoulder.y() << ", "
                                        << shoulder.z());
        EXPECT_LT(hand.z(), shoulder.z() - 0.4) << "below the shoulder";
        EXPECT_GT(hand.z(), centre.z() - 0.3) << "not below the hips";
        EXPECT_GT(sign * ((hand - centre) * across), 0.1) << "on its own side, beyond the hip joint";
        EXPECT_LT(std::fabs((hand - centre) * forward), 0.15) << "beside the hips, not in front of them";
    }
    usb.reset(); // the read threads stop before the actors go
    usbsim_reset();
}

} // namespace
