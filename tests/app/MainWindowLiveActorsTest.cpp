// The program's live actors against simulated routers: the placeholder for suit 0, its
// replacement when the first suit is reported, and the suit's frames reaching the actor once it
// is calibrated.

#include "MainWindowFixture.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationReplay.h"
#include "app/StatusBarWidget.h"
#include "device/MotionCaptureSuit.h"
#include "device/dvusb.h"
#include "scene/ViewerWidget.h"
#include "setup/ActorListDock.h"
#include "setup/ActorOperationsDock.h"

#include <QCheckBox>

#include <osgAnimation/Bone>
#include <osgUtil/UpdateVisitor>

namespace {

// Simulated routers go onto the fixture's USB bus before or after the main window opens, and the
// tests run the event loop until the window has reacted. A suit's number leads from the device
// dock's item through a weakly held connection to the actor model, whose place in the scene, name
// and key count are then checked. Where frames must have no effect, the test first proves that
// they came.
class MainWindowLiveActors : public MainWindowFixture
{
protected:
    static void plugRouter(uint8_t address, uint32_t suitNumber)
    {
        // The address goes in twice, and the status bar test has to find the router by the same
        // pair to unplug it. A failed ASSERT leaves only this helper, so the calling test runs on.
        const int id = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, address, address);
        ASSERT_GE(id, 0);
        usbsim_suit suit;
        usbsim_default_suit(&suit, suitNumber, 100);
        for (auto &node : suit.quat) {
            // The scalar part comes first: 0.7071 is the cosine of 45 degrees, half of the 90
            // degree turn, and the last element is the z part. Each node gets the same turn, so
            // any of them can show that data came.
            const float turn[4] = {0.7071068f, 0.0f, 0.0f, 0.7071068f}; // a quarter turn about z
            std::copy(turn, turn + 4, node);
        }
        ASSERT_EQ(usbsim_set_suit(id, &suit), 0);
    }

    ActorListDock &devices() const { return *child<ActorListDock>(); }
    // Gives null when the item, its connection or the model is absent, which lets a wait poll it
    // before the suit is known. The returned ref_ptr keeps the model alive even if the window has
    // let go of it.
    osg::ref_ptr<ActorModel> actorOf(uint32_t suitNumber) const
    {
        const QSharedPointer<ActorItem> item = devices().getActorItem(suitNumber);
        const QSharedPointer<ModelConnection> connection = item ? item->getConnection().toStrongRef() : nullptr;
        return connection ? connection->getActorModel() : nullptr;
    }
    bool inScene(const ActorModel &actor) const
    {
        return window->findChild<ViewerWidget *>()->getModelGroup()->containsNode(actor.model());
    }
    static size_t keyCount(ActorModel &actor) { return actor.liveChannels().totalKeyCount(); }
};

// The fixture's reset leaves the bus empty, so no report can replace the placeholder while its
// links are checked. One actor exists, yet the panel's suit number 0 still means that none is
// current.
TEST_F(MainWindowLiveActors, PlaceholderStandsForSuitZeroUntilASuitIsReported)
{
    open();
    const QSharedPointer<ActorItem> placeholder = devices().getActorItem(0);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->getName(), QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(placeholder->getStatus(), QStringLiteral("未校准"));
    const osg::ref_ptr<ActorModel> actor = actorOf(0);
    ASSERT_TRUE(actor);
    EXPECT_TRUE(inScene(*actor));
    EXPECT_EQ(actor->getName(), "Actor1(Live)");
    EXPECT_EQ(AppContext::instance()->animationRecordManage->connections().size(), 1);
    EXPECT_EQ(AppContext::instance()->animationReplay->connections().size(), 1);
    EXPECT_EQ(child<ActorOperationsDock>()->suitNumber, 0u) << "nothing is current";
    EXPECT_EQ(child<ActorOperationsDock>()->actorName, QStringLiteral("无"));
}

TEST_F(MainWindowLiveActors, ReportedSuitsGetLiveActorsFedByTheirFrames)
{
    plugRouter(5, 7);
    open();
    const osg::ref_ptr<ActorModel> placeholder = actorOf(0);
    ASSERT_TRUE(placeholder);
    ASSERT_TRUE(waitFor([&] { return bool(actorOf(7)); })) << "suit 7 was not reported";

    EXPECT_FALSE(devices().getActorItem(0));
    EXPECT_FALSE(inScene(*placeholder)) << "the placeholder leaves the view";
    const osg::ref_ptr<ActorModel> actor = actorOf(7);
    EXPECT_TRUE(inScene(*actor));
    EXPECT_EQ(actor->getName(), "Actor1(Live)");
    // The recorder holds one connection, not two: the placeholder's was taken out when the suit's
    // went in. It must also lead to the new actor, since a count of 1 alone would fit the old one.
    const QList<QWeakPointer<ModelConnection>> recorded = AppContext::instance()->animationRecordManage->connections();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.front().toStrongRef()->getActorModel(), actor);
    EXPECT_EQ(AppContext::instance()->animationReplay->connections().size(), 1);
    EXPECT_EQ(child<ActorOperationsDock>()->suitNumber, 7u);
    EXPECT_EQ(child<ActorOperationsDock>()->actorName, QStringLiteral("Actor1(Live)"));

    // Until a calibration the connection ignores the suit's frames: the actor stands.
    const QSharedPointer<ModelConnection> connection = actor->getConnection().toStrongRef();
    ASSERT_TRUE(connection);
    MotionCaptureSuit *suit = AppContext::instance()->dvusb->getMotionCaptureSuit(7);
    ASSERT_TRUE(suit);
    // Index 3 is the z part set in plugRouter, 0.7071, so passing 0.7 proves that the suit's data
    // has arrived. Without this wait, a key count of zero could simply mean that no frame had come
    // yet.
    ASSERT_TRUE(waitFor([&] { return suit->getLastQuatByIndexInSuit(16).at(3) > 0.7f; })) << "the suit sent nothing";
    QThread::msleep(50);
    EXPECT_EQ(connection->getMode(), ModelConnection::Idle);
    EXPECT_EQ(keyCount(*actor), 0u) << "an uncalibrated actor took keys";

    // Left as a calibration leaves it (bones measured, animation restarted, keyed from the
    // frames), and an update poses the actor by its keys.
    actor->computeBoneLength();
    connection->boneLengthsDone = 1;
    connection->refreshBoneMatrices();
    actor->startNewAnimation(connection.toWeakRef());
    // Switched last, when bone lengths, matrices and animation are in place: from here on frames
    // may add keys.
    connection->setMode(ModelConnection::Bone);
    ASSERT_TRUE(waitFor([&] { return keyCount(*actor) > 34; })) << "no frame reached the actor";
    osgAnimation::Bone *pelvis = actor->findBone("Spine");
    ASSERT_TRUE(pelvis);
    const osg::Quat rest = pelvis->getMatrixInSkeletonSpace().getRotate();
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    for (unsigned frame = 1000000; frame < 1000030; ++frame) { // numbers the view never reaches
        QThread::msleep(10);
        stamp->setFrameNumber(frame);
        osgUtil::UpdateVisitor update;
        update.setFrameStamp(stamp.get());
        actor->model()->accept(update);
    }
    // The length of the difference is 2 sin(angle / 4) for quaternions of like sign: a quarter
    // turn gives about 0.77, and the limit of 0.1 stands for about 11.5 degrees.
    EXPECT_GT((pelvis->getMatrixInSkeletonSpace().getRotate() - rest).length(), 0.1) << "the actor did not move";

    // A second suit gets the next name; the current actor stays.
    plugRouter(6, 8);
    ASSERT_TRUE(waitFor([&] { return bool(actorOf(8)); })) << "suit 8 was not reported";
    EXPECT_EQ(actorOf(8)->getName(), "Actor2(Live)");
    EXPECT_EQ(child<ActorOperationsDock>()->suitNumber, 7u);
}

// The status bar's indicators follow the routers and charge plates on the bus.
TEST_F(MainWindowLiveActors, StatusBarShowsTheRoutersAndChargePlatesOnTheBus)
{
    plugRouter(5, 7);
    const int plate = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_PLATE, 1, 2, 6);
    open();
    auto *routers = child<StatusBarWidget>()->findChild<QCheckBox *>("usbStatusCheck");
    auto *plates = child<StatusBarWidget>()->findChild<QCheckBox *>("chargeStatusCheck");
    ASSERT_TRUE(routers && plates);
    // Checked without a wait: devices plugged in before the window opens must be counted by the
    // time its constructor returns. Later changes on the bus are waited for.
    EXPECT_TRUE(routers->isChecked());
    EXPECT_EQ(routers->text(), QStringLiteral("1"));
    EXPECT_TRUE(plates->isChecked());

    plugRouter(8, 9);
    ASSERT_TRUE(waitFor([&] { return routers->text() == QStringLiteral("2"); }));
    ASSERT_EQ(usbsim_unplug(plate), 0);
    ASSERT_TRUE(waitFor([&] { return !plates->isChecked(); }));
    EXPECT_TRUE(routers->isChecked());
    for (uint8_t address : {5, 8})
        ASSERT_EQ(usbsim_unplug(usbsim_find_device(1, address, address)), 0);
    ASSERT_TRUE(waitFor([&] { return !routers->isChecked(); }));
    EXPECT_EQ(routers->text(), QStringLiteral("0"));
}

} // namespace
