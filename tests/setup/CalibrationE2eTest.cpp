// A calibration end to end: a simulated router's suit, the USB library, the device list's live
// actor and the calibration page on its own timer thread, in real time.

#include "DeviceListFixture.h"
#include "UsbSim.h"

#include "actor/ActorItem.h"
#include "actor/ModelConnection.h"
#include "setup/StandPosWidget.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QThread>

#include <osgAnimation/Channel>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr uint32_t suitNumber = 9;
constexpr uint32_t backSensor = 2; // node position 1

struct Case
{
    const char *name;
    bool nodesAnswer;
    const char *status;
};

class CalibrationRoad : public DeviceListFixture, public ::testing::WithParamInterface<Case>
{
protected:
    CalibrationRoad() : DeviceListFixture({}, std::make_unique<dvusb>())
    {
        usbsim_reset();
        router = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, 4, 4);
        AppContext::instance()->settingsBag->setProperty("ActorConfig/WaitTime", 1);
        page.setCollaborators(calibrationCollaborators());
    }
    ~CalibrationRoad() override
    {
        usb.reset(); // the read threads end before the bus goes
        AppContext::instance()->settingsBag->setProperty("ActorConfig/WaitTime", 3);
        usbsim_reset();
    }

    void setSuit(const std::array<float, 4> &backOrientation)
    {
        usbsim_suit suit;
        usbsim_default_suit(&suit, suitNumber, 100);
        suit.calibration_ignored = !GetParam().nodesAnswer;
        std::copy(backOrientation.begin(), backOrientation.end(), suit.quat[backSensor - 1]);
        ASSERT_EQ(usbsim_set_suit(router, &suit), 0);
    }

    // The rotation most recently keyed for the back sensor's bone.
    osg::Quat latestBackKey(ActorModel &actor)
    {
        const std::vector<osgAnimation::QuatKeyframe> keys = actor.liveChannels().keysOf(backSensor);
        if (keys.empty())
            return osg::Quat(0, 0, 0, 0);
        return keys.back().getValue();
    }

    StandPosWidget page;
    int router = -1;
};

TEST_P(CalibrationRoad, CalibratesTheSuitsActorOrSaysWhyNot)
{
    ASSERT_NO_FATAL_FAILURE(setSuit({1, 0, 0, 0}));
    usb->initUSB();
    ASSERT_TRUE(waitFor([&] { return devices.getActorItem(suitNumber); }, 20000));
    const QSharedPointer<ActorItem> item = devices.getActorItem(suitNumber);
    page.setCurrentActor(suitNumber, item->getName());

    // Until a calibration ends, the actor stands: its connection ignores the suit's frames.
    QThread::msleep(200); // some 20 frames of each node
    const QSharedPointer<ModelConnection> connection = item->getConnection().toStrongRef();
    ActorModel &actor = *connection->getActorModel();
    EXPECT_EQ(connection->getMode(), ModelConnection::Idle);
    EXPECT_EQ(latestBackKey(actor).length2(), 0.0) << "an uncalibrated actor took keys";

    QSignalSpy calibrated(&page, &StandPosWidget::startStandarding);
    QElapsedTimer clock;
    clock.start();
    page.onAutoStartCalibration();
    ASSERT_TRUE(page.isCalibrating());
    ASSERT_TRUE(waitFor([&] { return !page.isCalibrating(); }, 60000));
    // A second of waiting, the Z pose, a countdown, the I pose, the end step.
    EXPECT_GE(clock.elapsed(), 6000);
    EXPECT_EQ(page.findChild<QLabel *>("StandardingTips")->text(), QString::fromUtf8(GetParam().status));
    EXPECT_EQ(item->getStatus(), QString::fromUtf8(GetParam().status));
    if (!GetParam().nodesAnswer) {
        EXPECT_EQ(calibrated.count(), 0);
        EXPECT_EQ(connection->getMode(), ModelConnection::Idle) << "a failed calibration leaves the actor standing";
        return;
    }
    EXPECT_EQ(calibrated.count(), 1);

    // The node turned 90° about the vertical turns its bone by 90°.
    ASSERT_TRUE(waitFor([&] { return latestBackKey(actor).length2() > 0.5; }, 20000));
    const osg::Quat before = latestBackKey(actor);
    const float half = float(M_SQRT1_2);
    ASSERT_NO_FATAL_FAILURE(setSuit({half, 0, 0, half}));
    ASSERT_TRUE(waitFor([&] { return (latestBackKey(actor) - before).length2() > 1e-3; }, 20000));
    const osg::Quat turn = latestBackKey(actor) * before.inverse();
    double angle;
    osg::Vec3d axis;
    turn.getRotate(angle, axis);
    EXPECT_NEAR(osg::RadiansToDegrees(angle), 90.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Suits, CalibrationRoad,
                         ::testing::Values(Case{"answering", true, "已校准"},
                                           Case{"silent", false, "校准失败：节点未进入校准"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
