/*
 * Feeds hand-made sensor frames to a live actor's item and checks where they end up: as a rotation
 * key in the live channels, as a stored raw frame, or nowhere. The connection's mode and the
 * frame's suit and node decide between these. The actor is built first, since the connection, item
 * and channels are reached through it, and key counts are compared with one taken beforehand. The
 * last test needs no actor and covers who keeps a connection alive.
 */
#include "LiveFixture.h"

#include "actor/ActorItem.h"
#include "actor/ModelConnection.h"
#include "platform/DiagnosticLog.h"

#include <osgAnimation/Keyframe>

namespace {

// Unit length (0.64 + 0.04 + 0.16 + 0.16 = 1) with four different components, so a swapped pair or
// a lost sign changes the result.
const std::array<double, 4> orientation{0.8, 0.2, -0.4, 0.4}; // w, x, y, z

class FrameHandler : public LiveFixture
{
protected:
    size_t keyCount(uint32_t sensorType) { return live->actor().liveChannels().keyCount(sensorType); }
    int rawCount(uint32_t suit)
    {
        SensorFrame frames[64];
        int count = 0;
        live->actor().copyRawFrames(suit, frames, 64, count);
        return count;
    }
};

// One frame and its expected effect: keysAdded is the gain in keys of sensor type 3, rawStored the
// number of raw frames then held for suit 5.
struct DropCase
{
    const char *what;
    uint32_t suit;
    uint32_t node;
    int mode;
    size_t keysAdded;
    int rawStored;
};

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FrameHandlerModes : public FrameHandler, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(FrameHandlerModes, KeysOrStoresOnlyFramesOfItsSuitAndSensors)
{
    const DropCase &c = GetParam();
    makeActor(5);
    live->connection().setMode(c.mode);
    // Taken after makeActor, so keys that are there from the start are not counted as the frame's.
    const size_t before = keyCount(3);
    EXPECT_TRUE(DiagnosticLog::flush()); // earlier lines stay out
    testing::internal::CaptureStdout();
    live->item().onNewUsbData(sensorpackets::longFrame(c.suit, c.node, 9, orientation));
    // Lines logged while the frame was handled must reach stdout before the capture ends, or the
    // check below could not see them.
    EXPECT_TRUE(DiagnosticLog::flush());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what << ": dropped without a message";
    EXPECT_EQ(keyCount(3) - before, c.keysAdded) << c.what;
    EXPECT_EQ(rawCount(5), c.rawStored) << c.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, FrameHandlerModes,
    ::testing::Values(DropCase{"bone mode", 5, 2, 2, 1, 0},
                      DropCase{"mode 3 is bone mode", 5, 2, 3, 1, 0},
                      DropCase{"raw mode", 5, 2, 1, 0, 1},
                      DropCase{"idle", 5, 2, 0, 0, 0},
                      DropCase{"another suit", 6, 2, 2, 0, 0},
                      DropCase{"node without entry", 5, 40, 2, 0, 0},
                      DropCase{"unknown mode", 5, 2, 7, 0, 0}));
// clang-format on

TEST_F(FrameHandler, KeysTheBoneRotationOfTheEntry)
{
    makeActor(5);
    // A calibrated entry: the key must carry the entry's formula, not the raw quaternion.
    ModelConnection::Entry *entry = live->connection().findEntryBySensor(3);
    ASSERT_NE(entry, nullptr);
    const osg::Quat pose(0.1, 0.2, 0.3, 0.927);
    {
        // The scope releases the mutex before the frame is fed on this same thread; a std::mutex
        // locked twice by one thread is undefined behaviour.
        std::lock_guard<std::mutex> lock(*live->connection().entryMutex());
        entry->poseReading = pose;
    }
    live->item().onNewUsbData(sensorpackets::longFrame(5, 2, 9, orientation));
    // osg::Quat takes x, y, z, w while the array starts with w, hence the order 1, 2, 3, 0.
    const osg::Quat q{float(orientation[1]), float(orientation[2]), float(orientation[3]), float(orientation[0])};
    const osg::Quat expected = ModelConnection::boneRotation(*entry, q);
    const std::vector<osgAnimation::QuatKeyframe> keys = live->actor().liveChannels().keysOf(3);
    ASSERT_FALSE(keys.empty());
    const osg::Quat got = keys.back().getValue();
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], expected[k], 1e-6);
    EXPECT_GT((got - q).length(), 0.01) << "the pose reading was applied";
}

// A frame that keys the actor reaches no one once the actor is gone, and nothing is printed.
TEST_F(FrameHandler, ItemWithoutConnectionOrConnectionWithoutActorDropsFrames)
{
    makeActor(5);
    const SensorFrame frame = sensorpackets::longFrame(5, 2, 9, orientation);
    const size_t before = keyCount(3);
    live->item().onNewUsbData(frame);
    ASSERT_EQ(keyCount(3), before + 1) << "the frame keys the actor while it is set";

    testing::internal::CaptureStdout();
    ActorItem bare(nullptr, 5, QStringLiteral("Actor5(Live)"));
    bare.onNewUsbData(frame);
    live->connection().setActorModel(nullptr);
    // Both storing modes are tried, because one would add a key and the other a raw frame.
    for (int mode : {ModelConnection::Raw, ModelConnection::Bone}) {
        live->connection().setMode(mode);
        live->item().onNewUsbData(frame);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(keyCount(3), before + 1);
    EXPECT_EQ(rawCount(5), 0);
}

// The item shares the connection and hands it out weakly.
TEST(ActorItem, HandsOutItsConnectionWeakly)
{
    auto connection = QSharedPointer<ModelConnection>::create();
    EXPECT_EQ(connection->boneLengthsDone, 0);
    ActorItem item(nullptr, 5, QStringLiteral("Actor5(Live)"));
    EXPECT_EQ(item.getStatus(), QStringLiteral("未校准"));
    EXPECT_TRUE(item.getConnection().isNull());
    item.setConnection(connection);
    const QWeakPointer<ModelConnection> weak = item.getConnection();
    // The strong reference made here is a temporary that dies with the statement, so it does not
    // disturb the share counting below.
    EXPECT_EQ(weak.toStrongRef(), connection);
    connection.reset();
    EXPECT_FALSE(weak.isNull()) << "the item keeps its share";
    item.setConnection({});
    EXPECT_TRUE(weak.isNull()) << "released with the item's share";
}

} // namespace
