#include "LiveFixture.h"

#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "actor/PoseDatagram.h"
#include "actor/SegmentRecords.h"
#include "actor/solver/PositionSolver.h"
#include "animation/AnimationRecordManage.h"

#include <osgUtil/UpdateVisitor>

#include <thread>

namespace {

const std::array<double, 4> orientation{0.8, 0.2, -0.4, 0.4}; // w, x, y, z

pose::Datagram decode(const QByteArray &bytes)
{
    pose::Datagram d;
    std::string error;
    EXPECT_TRUE(pose::read(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), d, error))
        << error;
    return d;
}

class ActorUpdate : public LiveFixture
{
};

TEST_F(ActorUpdate, SolvesOncePerFrameNumberAndOnlyWhenEnabled)
{
    makeActor(4, false);
    feedSuit(4, 1, orientation);
    advance(0.2);
    live->update(1); // not started: only traverses
    EXPECT_TRUE(receiver.settle().isEmpty());

    live->start();
    feedSuit(4, 2, orientation);
    advance(0.2);
    live->update(2);
    live->update(2); // the second parent's arrival
    live->update(3);
    const QList<QByteArray> datagrams = receiver.receive(2);
    ASSERT_EQ(receiver.settle().size(), 2);
    EXPECT_EQ(decode(datagrams[0]).frame, 2u);
    EXPECT_EQ(decode(datagrams[1]).frame, 3u);
    EXPECT_EQ(decode(datagrams[1]).name, "Actor4(Live)");
    EXPECT_EQ(decode(datagrams[1]).suit, 4u);
    EXPECT_EQ(decode(datagrams[1]).bones.size(), 23u);
}

TEST_F(ActorUpdate, ReleasedConnectionFreezesTheActor)
{
    makeActor(4);
    osg::ref_ptr<ActorModel> actor = &live->actor();
    QSharedPointer<ModelConnection> connection = live->actor().getConnection().toStrongRef();
    ASSERT_TRUE(connection);
    live.reset(); // the device list drops the suit; the scene still holds the model
    connection.reset();
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    stamp->setFrameNumber(5);
    osgUtil::UpdateVisitor visitor;
    visitor.setFrameStamp(stamp.get());
    actor->model->accept(visitor);
    EXPECT_TRUE(receiver.settle().isEmpty());
}

} // namespace
