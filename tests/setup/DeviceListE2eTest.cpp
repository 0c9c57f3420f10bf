// The device list on simulated routers, shown in a 3D view: suits plugged in become selected live
// actors whose node rows follow the suits' status, power-off commands reach only the addressed
// suit's router, and an actor dropped while its suit's frames flow goes on the GUI thread.

#include "DeviceListFixture.h"
#include "QStringPrinter.h"
#include "UsbSim.h"

#include "actor/ActorItem.h"
#include "actor/ModelConnection.h"
#include "platform/TickCount.h"
#include "setup/CalibrationNoticeDialog.h"
#include "setup/NodePowerOff.h"
#include "setup/deviceTreeItem.h"

#include <QAction>
#include <QPointer>
#include <QTableWidget>
#include <QThread>

#include <osg/Observer>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

std::unique_ptr<dvusb> libraryOnAnEmptyBus()
{
    usbsim_reset();
    return std::make_unique<dvusb>();
}

class DeviceListOnTheBus : public DeviceListFixture
{
protected:
    DeviceListOnTheBus() : DeviceListFixture({}, libraryOnAnEmptyBus())
    {
        usb->initUSB();
        devices.createLiveActor(0);
        panel.show();
        devices.show();
    }
    ~DeviceListOnTheBus() override
    {
        usb.reset();
        usbsim_reset();
    }

    // A router carrying a suit whose 17 nodes report at `rateHz` (0: at every poll).
    static int plugRouter(uint8_t address, uint32_t suitNumber, uint8_t battery, double rateHz = 100)
    {
        const int id = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, address, address);
        usbsim_suit suit;
        usbsim_default_suit(&suit, suitNumber, rateHz);
        suit.battery = battery;
        EXPECT_EQ(usbsim_set_suit(id, &suit), 0);
        return id;
    }

    // The actor row of the suit, -1 while none.
    int rowOf(uint32_t suitNumber) const
    {
        for (int row = 0; row < rows().rowCount(); ++row) {
            if (rows().itemAt(actorRow(row)).suitNumber == suitNumber)
                return row;
        }
        return -1;
    }
    // Node rows of an actor row that are linked and show `battery`.
    int linkedNodes(int actor, const QString &battery) const
    {
        int linked = 0;
        for (int node = 0; node < rows().rowCount(actorRow(actor)); ++node)
            linked += rows().itemAt(nodeRow(actor, node)).linked && text(nodeRow(actor, node, 2)) == battery;
        return linked;
    }
    int unlinkedNodes(int actor) const
    {
        int unlinked = 0;
        for (int node = 0; node < rows().rowCount(actorRow(actor)); ++node)
            unlinked += !rows().itemAt(nodeRow(actor, node)).linked;
        return unlinked;
    }
};

TEST_F(DeviceListOnTheBus, PluggedSuitsBecomeSelectedActorsWhoseNodesFollowTheirStatus)
{
    // Made before any suit's threads start, so that they see it made.
    struct Moments
    {
        std::atomic<bool> unplugged{false};
        std::atomic<uint64_t> lastFrameMs{0};
        std::atomic<uint64_t> unlinkedMs{0};
    };
    const auto moments = std::make_shared<Moments>();
    ASSERT_EQ(text(actorRow(0)), QStringLiteral("Actor1(Live)")) << "the placeholder";
    const int first = plugRouter(5, 7, 57);
    ASSERT_TRUE(waitFor([&] { return rowOf(7) == 0 && linkedNodes(0, QStringLiteral("57%")) == 17; }))
        << "suit 7 did not appear with 17 linked nodes at 57 %";
    EXPECT_EQ(rows().rowCount(), 1) << "the placeholder made room";
    EXPECT_EQ(text(actorRow(0)), QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(devices.treeView()->currentIndex(), actorRow(0)) << "the first actor is selected";
    EXPECT_EQ(operations.suitNumber, 7u);
    EXPECT_EQ(operations.actorName, QStringLiteral("Actor1(Live)"));

    plugRouter(6, 9, deviceTreeModel::Charging);
    ASSERT_TRUE(waitFor([&] { return rowOf(9) == 1 && linkedNodes(1, QStringLiteral("充电中")) == 17; }))
        << "suit 9 did not appear with 17 linked, charging nodes";
    EXPECT_EQ(text(actorRow(1)), QStringLiteral("Actor2(Live)"));
    EXPECT_EQ(devices.treeView()->currentIndex(), actorRow(0)) << "the selection stays";
    EXPECT_EQ(operations.suitNumber, 7u);

    // Unplugged, suit 7 keeps its actor; its nodes turn unlinked on the first status cycle after
    // their link has timed out, so within 1.1 s of the suit's last frame. Both moments are taken
    // on the library's clock and threads: how soon the GUI thread shows the rows is not timed.
    MotionCaptureSuit *seven = usb->getMotionCaptureSuit(7);
    QObject::connect(
        seven, &MotionCaptureSuit::newDatafromSuit, seven,
        [moments](const SensorFrame &frame) { moments->lastFrameMs = uint64_t(frame.receiveTimeMs); },
        Qt::DirectConnection);
    QObject::connect(
        seven, &MotionCaptureSuit::sensorStatusChanged, seven,
        [moments](const std::vector<MotionCaptureSuit::DVK7SensorStatus> &statuses) {
            const bool allUnlinked =
                std::all_of(statuses.begin(), statuses.end(), [](const auto &status) { return status.link == 0; });
            if (moments->unplugged && allUnlinked && moments->unlinkedMs == 0)
                moments->unlinkedMs = TickCount::nowMs();
        },
        Qt::DirectConnection);
    ASSERT_TRUE(waitFor([&] { return moments->lastFrameMs != 0; }));
    moments->unplugged = true;
    ASSERT_EQ(usbsim_unplug(first), 0);
    ASSERT_TRUE(waitFor([&] { return unlinkedNodes(0) == 17; })) << "the nodes of suit 7 stayed linked";
    ASSERT_NE(moments->unlinkedMs.load(), 0u);
    EXPECT_LE(moments->unlinkedMs - moments->lastFrameMs, 1100u);
    EXPECT_TRUE(devices.getActorItem(7));
    EXPECT_EQ(rows().rowCount(), 2);
    EXPECT_EQ(linkedNodes(1, QStringLiteral("充电中")), 17) << "suit 9 is not touched";
}

TEST_F(DeviceListOnTheBus, PowerOffReachesOnlyTheAddressedSuitsRouter)
{
    const int seven = plugRouter(5, 7, 90);
    const int nine = plugRouter(6, 9, 90);
    ASSERT_TRUE(waitFor([&] { return rowOf(7) >= 0 && rowOf(9) >= 0; }));

    struct Case
    {
        uint32_t suit;
        int node; // -1: the actor row
        uint32_t packageWord;
    };
    for (const Case &c : {Case{9, 5, 9 * 256 + 5}, Case{7, -1, 7 * 256 + 62}}) {
        const int own = c.suit == 7 ? seven : nine;
        const int other = c.suit == 7 ? nine : seven;
        select(c.node < 0 ? actorRow(rowOf(c.suit)) : nodeRow(rowOf(c.suit), c.node));
        devices.onCloseAllNodes();
        ASSERT_TRUE(waitFor([&] { return devices.powerOff().isIdle(); }));
        usbsim_command command{};
        ASSERT_TRUE(waitFor([&] {
            return usbsim_last_command(own, &command) == 0 && command.package_word == c.packageWord;
        })) << "suit "
            << c.suit << " got no power-off";
        EXPECT_EQ(command.kind, 0x40);
        EXPECT_EQ(command.command, 0x03);
        // The other router has had none, or still its own.
        usbsim_command stray{};
        if (usbsim_command_total(other) > 0 && usbsim_last_command(other, &stray) == 0) {
            EXPECT_NE(stray.package_word >> 8, c.suit) << "suit " << c.suit << "'s command reached another router";
        }
    }
}

TEST_F(DeviceListOnTheBus, CalibrationNoticeFollowsTheSuitAndClearsThroughItsRouter)
{
    const int seven = plugRouter(5, 7, 90);
    ASSERT_TRUE(waitFor([&] { return rowOf(7) >= 0; }));
    QPointer<CalibrationNoticeDialog> notice = new CalibrationNoticeDialog;
    notice->onSetCurActor(7, QStringLiteral("Actor7"));
    auto *table = notice->findChild<QTableWidget *>(QStringLiteral("nodeCalibrationTable"));
    ASSERT_TRUE(table);
    ASSERT_TRUE(waitFor([&] {
        for (int column = 0; column < 17; ++column) {
            if (table->item(0, column)->text().isEmpty())
                return false;
        }
        return true;
    })) << "the suit's status reached the table";
    table->setCurrentCell(0, 5);
    notice->findChild<QAction *>(QStringLiteral("clearNodeAction"))->trigger();
    usbsim_command command{};
    EXPECT_TRUE(waitFor([&] {
        return usbsim_last_command(seven, &command) == 0 && command.package_word == 7 * 256 + 5;
    })) << "the clear reached the suit's router";
    ASSERT_TRUE(waitFor([&] { return !notice->isClearing(); }));
    delete notice;
}

// Notes the thread that frees an object.
class DeletionThread : public osg::Observer
{
public:
    void objectDeleted(void *) override { thread = QThread::currentThread(); }
    std::atomic<QThread *> thread{nullptr};
};

TEST_F(DeviceListOnTheBus, ActorDroppedWhileItsFramesFlowGoesOnTheGuiThread)
{
    plugRouter(5, 7, 90, 0);
    DeletionThread deleted;
    osg::observer_ptr<ActorModel> watched;
    QWeakPointer<ModelConnection> connection;
    {
        ASSERT_TRUE(waitFor([&] { return devices.getActorModel(7) != nullptr; }));
        const osg::ref_ptr<ActorModel> actor = devices.getActorModel(7);
        // Keyed as after a calibration, so that the read thread works inside the actor.
        const QSharedPointer<ModelConnection> live = actor->getConnection().toStrongRef();
        actor->startNewAnimation(live.toWeakRef());
        live->setMode(ModelConnection::Bone);
        ASSERT_TRUE(waitFor([&] {
            const LiveChannels &channels = actor->liveChannels();
            return !channels.channels().empty() && channels.keyCount(1) > 10;
        })) << "no frame reached the actor";
        actor->addObserver(&deleted);
        watched = actor;
        connection = actor->getConnection();
    }

    ASSERT_TRUE(devices.createLiveActor(7)); // replaces the actor the frames are reaching
    osg::ref_ptr<ActorModel> alive;
    if (watched.lock(alive)) {
        alive->removeObserver(&deleted);
        FAIL() << "the dropped actor lives on";
    }
    EXPECT_EQ(deleted.thread.load(), QThread::currentThread());
    EXPECT_TRUE(connection.isNull()) << "its connection went with it";
}

} // namespace
