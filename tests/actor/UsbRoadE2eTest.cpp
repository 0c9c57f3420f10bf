// The live road end to end without a window: simulated routers -> dvusb -> the frame handler on
// the read threads -> the actors' channels -> update traversals on a test clock -> the forwarder
// -> datagrams received on 127.0.0.1.

#include "LoopbackReceiver.h"
#include "TestPaths.h"
#include "TestRig.h"
#include "UsbSim.h"

#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/LiveActorSet.h"
#include "actor/NameTables.h"
#include "actor/PoseDatagram.h"
#include "actor/UdpSocket.h"
#include "device/dvusb.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

const float orientation[4] = {0.8f, 0.2f, -0.4f, 0.4f}; // w, x, y, z

std::atomic<osg::Timer_t> ticks{1};
osg::Timer_t tick()
{
    return ticks.load();
}

void addRouter(uint8_t address, uint32_t suitNumber, const float *wxyz)
{
    const int id = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, address, address);
    ASSERT_GE(id, 0);
    usbsim_suit suit;
    usbsim_default_suit(&suit, suitNumber, 200);
    for (auto &node : suit.quat)
        std::copy(wxyz, wxyz + 4, node);
    ASSERT_EQ(usbsim_set_suit(id, &suit), 0);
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
        AppContext::instance()->udpSocket = nullptr;
    }
};

// Suit 7's nodes all report Q, suit 8's the identity. Bone rotations travel relative to the
// parent bone, so every datagram of suit 7 carries Q on the pelvis and on every other bone
// what suit 8 carries in the same frame.
TEST_F(UsbRoad, EveryDatagramCarriesTheSuitsOrientation)
{
    const float rest[4] = {1, 0, 0, 0};
    addRouter(5, 7, orientation);
    addRouter(6, 8, rest);

    LoopbackReceiver receiver;
    QTemporaryDir dir;
    UdpSocket forwarder(dir.filePath(QStringLiteral("config.ini")));
    forwarder.targets = UdpSocket::parseAddressList(receiver.target());
    forwarder.enabled = true;
    AppContext::instance()->udpSocket = &forwarder;

    auto usb = std::make_unique<dvusb>();
    LiveActorSet actors(*usb, *testrig::buildTemplate(),
                        testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc"));
    usb->initUSB();

    const osg::Timer_t step = osg::Timer_t(0.01 / osg::Timer::instance()->getSecondsPerTick());
    unsigned frame = 0;
    int framesWithBoth = 0;
    // Warm up: both suits found, keys past the 0.08 s delay, the solvers set up.
    for (int i = 0; i < 500 && framesWithBoth < 40; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ticks += step;
        actors.updateAll(++frame);
        if (actors.size() == 2)
            ++framesWithBoth;
    }
    ASSERT_EQ(actors.size(), 2u) << "the simulated suits were not found";
    const int before = receiver.settle(50).size();
    const unsigned firstChecked = frame + 1;
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ticks += step;
        actors.updateAll(++frame);
    }
    const QList<QByteArray> all = receiver.receive(before + 20);
    usb.reset(); // the read threads stop before the actors go
    ASSERT_EQ(all.size(), before + 20);

    std::map<unsigned, std::map<uint32_t, pose::Datagram>> byFrame;
    for (int i = before; i < all.size(); ++i) {
        pose::Datagram d;
        std::string error;
        ASSERT_TRUE(pose::read(reinterpret_cast<const uint8_t *>(all[i].constData()), size_t(all[i].size()), d, error))
            << error;
        EXPECT_EQ(d.name, "Actor" + std::to_string(d.suit) + "(Live)");
        ASSERT_EQ(d.bones.size(), 23u);
        byFrame[d.frame][d.suit] = d;
    }
    ASSERT_EQ(byFrame.size(), 10u);
    const int q[4] = {pose::scaleQuat(orientation[1]), pose::scaleQuat(orientation[2]), pose::scaleQuat(orientation[3]),
                      pose::scaleQuat(orientation[0])};
    for (const auto &[number, suits] : byFrame) {
        ASSERT_GE(number, firstChecked);
        ASSERT_EQ(suits.count(7), 1u);
        ASSERT_EQ(suits.count(8), 1u);
        const pose::Datagram &moved = suits.at(7);
        const pose::Datagram &still = suits.at(8);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(moved.bones[0].quat[k], q[k], 1) << "pelvis, frame " << number;
            EXPECT_NEAR(still.bones[0].quat[k], k == 3 ? 8192 : 0, 1) << "pelvis at rest, frame " << number;
        }
        for (size_t b = 1; b < 23; ++b) {
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(moved.bones[b].quat[k], still.bones[b].quat[k], 1) << names::modelBoneNames[b];
        }
    }
}

} // namespace
