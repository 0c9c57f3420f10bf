// The live road end to end without a window: simulated routers -> dvusb -> the frame handler on
// the read threads -> the actors' channels -> update traversals on a test clock -> the forwarder
// -> datagrams received on 127.0.0.1.

#include "LoopbackReceiver.h"
#include "TestPaths.h"
#include "TestRig.h"
#include "UsbSim.h"

#include "actor/ActorModel.h"
#include "actor/LiveActor.h"
#include "actor/LiveActorSet.h"
#include "actor/NameTables.h"
#include "actor/PoseDatagram.h"
#include "actor/SegmentRecords.h"
#include "actor/UdpSocket.h"
#include "actor/solver/PositionSolver.h"
#include "device/dvusb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

namespace {

// w, x, y, z of each of the 17 nodes of a suit.
using NodeOrientations = std::array<std::array<float, 4>, 17>;

// Every node its own turn, so a limb driven by the wrong sensor shows; suit 8 gets the same set
// in reverse node order.
NodeOrientations orientationsOf(uint32_t suit)
{
    NodeOrientations nodes;
    for (int node = 0; node < 17; ++node) {
        const int k = suit == 7 ? node : 16 - node;
        const float angle = 0.3f + 0.06f * float(k);
        osg::Vec3f axis(std::cos(1.3f * float(k)), std::sin(1.3f * float(k)), 0.6f);
        axis.normalize();
        const float s = std::sin(angle / 2.0f);
        nodes[size_t(node)] = {std::cos(angle / 2.0f), s * axis.x(), s * axis.y(), s * axis.z()};
    }
    return nodes;
}

// The solver segment that each node position drives, written from where the sensors are worn:
// hip, back, head, left shoulder, upper arm, forearm, hand, the same on the right, left thigh,
// shank, foot, the same on the right.
constexpr size_t segmentOfNode[17] = {0, 3, 6, 11, 12, 13, 14, 7, 8, 9, 10, 19, 20, 21, 15, 16, 17};
// The toes bend with the feet's height history, which a separate solve does not share.
constexpr size_t leftToe = 22;
constexpr size_t rightToe = 18;

std::atomic<osg::Timer_t> ticks{1};
osg::Timer_t tick()
{
    return ticks.load();
}

int addRouter(uint8_t address, uint32_t suitNumber)
{
    const int id = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, address, address);
    usbsim_suit suit;
    usbsim_default_suit(&suit, suitNumber, 200);
    const NodeOrientations nodes = orientationsOf(suitNumber);
    for (size_t node = 0; node < 17; ++node)
        std::copy(nodes[node].begin(), nodes[node].end(), suit.quat[node]);
    return id >= 0 && usbsim_set_suit(id, &suit) == 0 ? id : -1;
}

// The scaled rotations C that the solver gives an actor whose sensors hold these orientations.
std::vector<std::array<int, 4>> expectedBlocks(ActorModel &oracle, const NodeOrientations &nodes)
{
    std::vector<boneInput> inputs;
    buildSegmentList(inputs, oracle.body().boneLengths());
    for (size_t node = 0; node < 17; ++node) {
        const auto &q = nodes[node];
        inputs[segmentOfNode[node]].rotation = SolverQuat{q[0], q[1], q[2], q[3]};
    }
    std::vector<boneOutput> outputs;
    initSegmentNameList(outputs);
    for (int i = 0; i < 2; ++i) { // the first solve only sets the solver up
        std::vector<boneInput> frame = inputs;
        EXPECT_TRUE(oracle.solver()->solveFrame(frame, outputs));
    }
    std::vector<std::array<int, 4>> blocks;
    for (const boneOutput &out : outputs) {
        const SolverQuat &c = out.rotationC;
        blocks.push_back({pose::scaleQuat(c.x), pose::scaleQuat(c.y), pose::scaleQuat(c.z), pose::scaleQuat(c.w)});
    }
    return blocks;
}

// Bones whose rotation differs from the expected one by more than rounding.
std::vector<std::string> wrongBones(const pose::Datagram &d, const std::vector<std::array<int, 4>> &expected)
{
    std::vector<std::string> wrong;
    for (size_t b = 0; b < 23 && b < d.bones.size(); ++b) {
        if (b == leftToe || b == rightToe)
            continue;
        for (size_t k = 0; k < 4; ++k) {
            if (std::abs(d.bones[b].quat[k] - expected[b][k]) > 2) {
                wrong.push_back(names::modelBoneNames[b]);
                break;
            }
        }
    }
    if (d.bones.size() != 23)
        wrong.push_back("bone count " + std::to_string(d.bones.size()));
    return wrong;
}

class UsbRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        usbsim_reset();
        ActorModel::setTickSource(&tick);
    }
    void TearDown() override
    {
        usbsim_reset();
        ActorModel::setTickSource(nullptr);
    }
};

// Two suits whose 17 nodes all report different orientations: every bone of every datagram
// carries what the solver makes of the sensors worn on that body part.
TEST_F(UsbRoad, EveryBoneCarriesItsOwnSensor)
{
    const int routers[] = {addRouter(5, 7), addRouter(6, 8)};
    ASSERT_GE(routers[0], 0);
    ASSERT_GE(routers[1], 0);

    LoopbackReceiver receiver;
    QTemporaryDir dir;
    UdpSocket forwarder(dir.filePath(QStringLiteral("config.ini")));
    forwarder.setTargets(UdpSocket::parseAddressList(receiver.target()));
    forwarder.enabled = true;
    const ActorPublishers forwarding(nullptr, &forwarder, nullptr, nullptr);

    const QString connectionFile = testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc");
    QString error;
    const std::unique_ptr<LiveActor> oracle =
        LiveActor::create(*testrig::buildTemplate(), 99, connectionFile, forwarding, &error);
    ASSERT_TRUE(oracle) << error.toStdString();
    oracle->start();
    const std::map<uint32_t, std::vector<std::array<int, 4>>> expected{
        {7, expectedBlocks(oracle->actor(), orientationsOf(7))},
        {8, expectedBlocks(oracle->actor(), orientationsOf(8))}};

    auto usb = std::make_unique<dvusb>();
    LiveActorSet actors(*usb, *testrig::buildTemplate(), connectionFile, forwarding);
    usb->initUSB();
    // The actors are made on this thread when the suits' first frames have been announced.
    const QDeadlineTimer found(20000);
    while (actors.size() < 2 && !found.hasExpired()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(actors.size(), 2u) << "the simulated suits were not found";

    // One update of both actors, paced by the routers; the datagrams of that frame by suit.
    const osg::Timer_t step = osg::Timer_t(0.01 / osg::Timer::instance()->getSecondsPerTick());
    unsigned frame = 0;
    int seen = 0;
    const auto nextFrame = [&]() {
        for (int id : routers)
            usbsim_wait_in_total(id, usbsim_in_total(id) + 1, 2000);
        ticks += step;
        actors.updateAll(++frame);
        const QList<QByteArray> all =
            receiver.receiveUntil([&seen](const QList<QByteArray> &got) { return got.size() >= seen + 2; }, 5000);
        std::map<uint32_t, pose::Datagram> bySuit;
        for (; seen < all.size(); ++seen) {
            pose::Datagram d;
            std::string readError;
            const QByteArray &bytes = all[seen];
            EXPECT_TRUE(
                pose::read(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), d, readError))
                << readError;
            EXPECT_EQ(d.frame, frame);
            EXPECT_EQ(d.name, "Actor" + std::to_string(d.suit) + "(Live)");
            bySuit[d.suit] = d;
        }
        return bySuit;
    };
    const auto bothRight = [&](const std::map<uint32_t, pose::Datagram> &bySuit) {
        return bySuit.size() == 2 && wrongBones(bySuit.begin()->second, expected.at(bySuit.begin()->first)).empty()
               && wrongBones(bySuit.rbegin()->second, expected.at(bySuit.rbegin()->first)).empty();
    };

    // The sensors' keys arrive at the routers' pace: update until both poses are there.
    const QDeadlineTimer deadline(30000);
    std::map<uint32_t, pose::Datagram> latest = nextFrame();
    while (!bothRight(latest) && !deadline.hasExpired())
        latest = nextFrame();
    // From then on every frame carries them.
    for (int i = 0; i < 10; ++i) {
        const std::map<uint32_t, pose::Datagram> bySuit = nextFrame();
        ASSERT_EQ(bySuit.size(), 2u) << "frame " << frame;
        for (const auto &[suit, d] : bySuit)
            EXPECT_EQ(wrongBones(d, expected.at(suit)), std::vector<std::string>())
                << "suit " << suit << ", frame " << frame;
    }
    usb.reset(); // the read threads stop before the actors go
}

} // namespace
