// The plots on the program's own sources: a node of a simulated suit read through dvusb, and a
// segment of an actor in the device list.
#include "PlotFixture.h"
#include "UsbSim.h"
#include "WorkingDirectory.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationReplay.h"
#include "device/dvusb.h"
#include "scene/MainView.h"
#include "scene/ViewerWidget.h"
#include "setup/ActorListDock.h"

#include <QQuaternion>
#include <QSignalSpy>

#include <cmath>

namespace {

// Plots through the sources that AppContext supplies. The tests point AppContext at objects on
// their own stack, which are gone by the time the fixture is destroyed, so the destructor clears
// each pointer before the next test can follow it.
class PlotRoad : public ::testing::Test
{
protected:
    PlotRoad() { qRegisterMetaType<std::vector<float>>(); }
    ~PlotRoad() override
    {
        AppContext *context = AppContext::instance();
        context->dvusb = nullptr;
        context->actorListDock = nullptr;
        context->mainView = nullptr;
        context->viewerWidget = nullptr;
        context->animationRecordManage = nullptr;
        context->animationReplay = nullptr;
    }

    // Does without drag events what a drop does: select, set up, start. Calling it again while the
    // dock runs switches the area to the new source.
    void show(const SelItem &item)
    {
        area->setSelection(item);
        area->setupPlotArea();
        dock.startPlot();
    }

    PlotShowerDock dock; // on AppContext's sources, as the main window makes it
    PlotAreaMgr *area = dock.plotArea(0);
};

TEST_F(PlotRoad, ANodeOfASimulatedSuitIsPlottedWithItsOrientation)
{
    usbsim_reset();
    const int router = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, 2, 5);
    usbsim_suit suit;
    usbsim_default_suit(&suit, 7, 200);
    // Half the turning angle in radians, so the node is turned by 0.7 about the axis (0, 0.6,
    // 0.8). That axis has length 1, which makes the quaternion a unit one.
    const float half = 0.35f;
    const QQuaternion turn(std::cos(half), 0.0f, std::sin(half) * 0.6f, std::sin(half) * 0.8f);
    const float wxyz[4] = {turn.scalar(), turn.x(), turn.y(), turn.z()};
    // The simulated suit takes its quaternions scalar first. Index 4 is the node row that is shown
    // below.
    std::copy(wxyz, wxyz + 4, suit.quat[4]);
    ASSERT_EQ(usbsim_set_suit(router, &suit), 0);

    dvusb usb;
    AppContext::instance()->dvusb = &usb;
    usb.initUSB();
    QSignalSpy samples(area, &PlotAreaMgr::NewAnglePostition);
    show(SelItem::make(SelItem::SensorNode, 4, 7, QStringLiteral("Actor1(Live)")));

    // Until the suit's first frame the area scrolls without samples.
    ASSERT_TRUE(waitFor([&] { return samples.count() > 0; }));
    const std::vector<float> angles = samples.last()[0].value<std::vector<float>>();
    const QVector3D expected = turn.toEulerAngles();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(angles[std::size_t(i)], expected[i], 0.01) << "angle " << i;
    // Halted while usb still exists, because AppContext points at it until the fixture's
    // destructor runs.
    dock.haltPlot();
}

TEST_F(PlotRoad, ASegmentFollowsTheSolvedFramesOfTheDeviceListsActor)
{
    // The device list makes its actor on the 3D view's template, in a scratch working
    // directory over the staged run tree.
    WorkingDirectory work;
    MainView panel;
    AnimationRecordManage recorder;
    AnimationReplay replay(panel.viewerWidget, &recorder);
    AppContext *context = AppContext::instance();
    context->mainView = &panel;
    context->viewerWidget = panel.viewerWidget;
    context->animationRecordManage = &recorder;
    context->animationReplay = &replay;
    // Has to come before createLiveActor(), which builds the actor on this template.
    panel.viewerWidget->loadDefaultModel(QStringLiteral("Resources/Models/KaActorRig.fbx"));
    ActorListDock devices{nullptr};
    context->actorListDock = &devices;
    ASSERT_TRUE(devices.createLiveActor(7));
    const osg::ref_ptr<ActorModel> actor = devices.getActorItem(7)->getConnection().toStrongRef()->getActorModel();

    show(SelItem::make(SelItem::SkeletonSegment, 6, 7, QStringLiteral("Actor1(Live)")));
    emit actor->getCallback()->algCalcPos(makeSolverOutputs());
    EXPECT_EQ(area->plotWidget()->graph(0)->dataCount(), 1);

    // The area now names suit 8 while the frame comes from suit 7's actor. A count of 0 shows that
    // the old curve was emptied and that the old connection no longer delivers.
    show(SelItem::make(SelItem::SkeletonSegment, 6, 8, QStringLiteral("Actor2(Live)")));
    emit actor->getCallback()->algCalcPos(makeSolverOutputs());
    EXPECT_EQ(area->plotWidget()->graph(0)->dataCount(), 0) << "suit 8 has no actor";
    dock.haltPlot();
}

} // namespace
