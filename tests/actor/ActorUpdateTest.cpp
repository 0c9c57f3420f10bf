#include "LiveFixture.h"
#include "OneActorRecorder.h"
#include "RecordingScene.h"

#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "actor/PoseDatagram.h"
#include "actor/SegmentRecords.h"
#include "actor/solver/PositionSolver.h"
#include "actor/QuatToEuler.h"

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
    EXPECT_TRUE(sentSoFar().isEmpty());

    live->start();
    feedSuit(4, 2, orientation);
    advance(0.2);
    live->update(2);
    live->update(2); // the second parent's arrival
    live->update(3);
    const QList<QByteArray> datagrams = sentSoFar();
    ASSERT_EQ(datagrams.size(), 2);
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
    actor->model()->accept(visitor);
    EXPECT_TRUE(sentSoFar().isEmpty());
}

} // namespace

namespace {

// Quaternion x, y, z, w of bone `index` as sent.
std::array<int, 4> sentQuat(const pose::Datagram &d, size_t index)
{
    const auto &q = d.bones.at(index).quat;
    return {q[0], q[1], q[2], q[3]};
}

void expectWithinOneStep(const std::array<int, 4> &got, const std::array<int, 4> &expected, const std::string &what)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], expected[k], 1) << what << " component " << k;
}

// The whole road on the read thread's side and the update's side at once: a suit whose nodes
// all report one orientation Q. Rotations travel relative to the parent bone, so the pelvis
// carries Q and every other bone what it carries for a suit at rest.
TEST_F(ActorUpdate, SuitOrientationReachesEveryDatagram)
{
    makeActor(7);
    QString error;
    std::unique_ptr<LiveActor> rest = LiveActor::create(
        *testrig::buildTemplate(), 8, testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc"),
        publishers(), &error);
    ASSERT_TRUE(rest) << error.toStdString();
    rest->start();

    // The solver's first solve sends the stand pose whatever was sampled: take it before the
    // keys, or a read thread that finishes before the loop starts leaves it among the frames checked.
    unsigned frame = 1;
    live->update(frame);
    rest->update(frame);

    // Keys arrive on a read thread while the update samples them.
    std::atomic<bool> fed{false};
    std::thread reader([&] {
        for (uint16_t counter = 1; counter <= 40; ++counter) {
            for (uint32_t node = 0; node < 17; ++node) {
                live->item().onNewUsbData(sensorpackets::longFrame(7, node, counter, orientation));
                rest->item().onNewUsbData(sensorpackets::longFrame(8, node, counter, {1, 0, 0, 0}));
            }
        }
        fed = true;
    });
    for (int i = 0; i < 200 && !fed; ++i) {
        advance(0.001);
        ++frame;
        live->update(frame);
        rest->update(frame);
    }
    reader.join();

    // Past the key delay every sample is the last key.
    advance(0.2);
    const int before = sentSoFar().size();
    for (int i = 0; i < 3; ++i) {
        ++frame;
        live->update(frame);
        rest->update(frame);
    }
    const QList<QByteArray> all = receiver.receive(before + 6);
    ASSERT_EQ(all.size(), before + 6);
    const std::array<int, 4> q{pose::scaleQuat(float(orientation[1])), pose::scaleQuat(float(orientation[2])),
                               pose::scaleQuat(float(orientation[3])), pose::scaleQuat(float(orientation[0]))};
    for (int i = before; i < all.size(); i += 2) {
        const pose::Datagram moved = decode(all[i]);
        const pose::Datagram still = decode(all[i + 1]);
        ASSERT_EQ(moved.suit, 7u);
        ASSERT_EQ(still.suit, 8u);
        EXPECT_EQ(moved.frame, still.frame);
        ASSERT_EQ(moved.bones.size(), 23u);
        ASSERT_EQ(still.bones.size(), 23u);
        expectWithinOneStep(sentQuat(moved, 0), q, "pelvis");
        expectWithinOneStep(sentQuat(still, 0), {0, 0, 0, 8192}, "pelvis at rest");
        for (size_t b = 1; b < 23; ++b)
            expectWithinOneStep(sentQuat(moved, b), sentQuat(still, b), names::modelBoneNames[b]);
    }
}

} // namespace

namespace {

// A take is solved again when it is replayed, so it must hold the rotations as sampled, not
// those the solve put in their place; the foot samples go to the toe records.
TEST_F(ActorUpdate, RecordedFrameHoldsTheSampledRotationsAndFootInputs)
{
    makeActor(9);
    OneActorRecorder recorder(&live->actor());
    live->actor().setPublishers(publishers(&recorder));
    FrameRingBuffer *ring = &recorder.ring;
    live->actor().getCallback()->setRecordFlag(1);

    const std::array<double, 3> leftLocation{0.25, 0.5, 0.0};
    const std::array<double, 3> rightLocation{-0.25, 0.75, 0.0};
    // 0.13 s of frames: the update time then lies inside the keys and foot samples (0.08 s later).
    for (uint16_t counter = 1; counter <= 10; ++counter) {
        for (uint32_t node = 0; node < 17; ++node) {
            const std::array<double, 3> *location = node == 13 ? &leftLocation : node == 16 ? &rightLocation : nullptr;
            // The left foot reports its foot flag, the right one does not.
            live->item().onNewUsbData(sensorpackets::longFrame(9, node, counter, orientation, location, node == 13));
        }
        advance(0.013);
    }
    live->update(1); // saves the solver state only
    EXPECT_TRUE(ring->stateSaved());
    live->update(2);
    live->update(3);

    KeyFrameData frame;
    ASSERT_TRUE(ring->pop(frame));
    EXPECT_TRUE(ring->forcedContactCopied());

    // w, x, y, z per segment: pelvis sampled Q, L3 (a fixed bone) sampled identity.
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(frame.rotations[k], float(orientation[k]));
    const std::vector<float> l3(frame.rotations.begin() + 8, frame.rotations.begin() + 12);
    EXPECT_EQ(l3, (std::vector<float>{1, 0, 0, 0}));

    // The solve does replace the L3 input for such a frame.
    std::vector<boneInput> inputs;
    buildSegmentList(inputs, live->actor().body().boneLengths());
    std::vector<boneOutput> outputs;
    initSegmentNameList(outputs);
    for (size_t s = 0; s < inputs.size(); ++s) {
        if (s != 1 && s != 2 && s != 4 && s != 5 && s != 18 && s != 22)
            inputs[s].rotation =
                SolverQuat{float(orientation[0]), float(orientation[1]), float(orientation[2]), float(orientation[3])};
    }
    PositionSolver solver;
    ASSERT_TRUE(solver.solveFrame(inputs, outputs)); // initialises
    inputs[2].rotation = SolverQuat{};
    ASSERT_TRUE(solver.solveFrame(inputs, outputs));
    EXPECT_NE(inputs[2].rotation.w, 1.0f) << "the solve left L3 alone: the test shows nothing";

    // Left foot then right foot; a foot flag of 1 means no contact.
    EXPECT_EQ(frame.footVectors, (std::array<float, 6>{0.25f, 0.5f, 0.0f, -0.25f, 0.75f, 0.0f}));
    EXPECT_EQ(frame.contactFlags, (std::array<bool, 2>{false, true}));
}

} // namespace

namespace {

// The forwarder's rules shape every datagram the update sends.
TEST_F(ActorUpdate, DatagramFollowsTheForwardingRules)
{
    struct Case
    {
        bool position, euler, quat;
        int axisOrder;
        int length;
    };
    const Case cases[] = {
        {true, true, true, 0, 726},
        {false, false, true, 0, 312},
        {false, false, false, 0, 128},
        {false, true, false, 5, 128 + 23 * 6},
    };
    makeActor(2);
    for (uint16_t counter = 1; counter <= 10; ++counter) {
        feedSuit(2, counter, orientation);
        advance(0.013);
    }
    unsigned frame = 0;
    live->update(++frame); // the solver's first solve sets it up in the stand pose
    for (const Case &c : cases) {
        forwarder->sendBoneLen = c.position;
        forwarder->sendEuler = c.euler;
        forwarder->sendQuat = c.quat;
        forwarder->axisOrder = c.axisOrder;
        const int before = sentSoFar().size();
        live->update(++frame);
        const QList<QByteArray> all = receiver.receive(before + 1);
        ASSERT_EQ(all.size(), before + 1);
        EXPECT_EQ(all.last().size(), c.length);
        const pose::Datagram d = decode(all.last());
        ASSERT_EQ(d.bones.size(), 23u);
        if (c.euler) {
            // The pelvis carries the suit's orientation; its angles in the chosen axis order.
            const osg::Quat q{float(orientation[1]), float(orientation[2]), float(orientation[3]),
                              float(orientation[0])};
            const std::array<float, 3> angles = quatToEulerDegrees(q, c.axisOrder);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(d.bones[0].euler[k], pose::scaleEuler(angles[k]), 2) << "axis " << k;
        }
    }
}

// The solver's records are kept between frames: a change of the body dimensions must still
// reach the very next solve.
TEST_F(ActorUpdate, BoneRescaleReachesTheNextSolve)
{
    makeActor(6);
    std::vector<boneOutput> solved;
    QObject::connect(live->actor().getCallback().get(), &ActorModelCallback::algCalcPos,
                     [&solved](std::vector<boneOutput> outputs) { solved = std::move(outputs); });
    // The thigh as solved: from the hip joint to the knee joint.
    const auto thigh = [&solved] {
        const boneOutput &hip = solved[*names::segmentIndex("leftupperleg")];
        const boneOutput &knee = solved[*names::segmentIndex("leftlowerleg")];
        return osg::Vec3f(knee.position.x - hip.position.x, knee.position.y - hip.position.y,
                          knee.position.z - hip.position.z)
            .length();
    };
    uint16_t counter = 0;
    unsigned frame = 0;
    const auto step = [&] {
        feedSuit(6, ++counter, orientation);
        advance(0.013);
        live->update(++frame);
    };
    for (int i = 0; i < 10; ++i)
        step();
    ASSERT_FALSE(solved.empty());
    const float before = thigh();
    ASSERT_GT(before, 0.1f);

    live->actor().updateBoneLength({{"LeftUpLeg", 1.5f}}, 0.0f);
    step();
    EXPECT_NEAR(thigh(), 1.5f * before, 1e-3f * before);
}

TEST_F(ActorUpdate, DecorationsFollowTheActor)
{
    makeActor(3);
    for (uint16_t counter = 1; counter <= 10; ++counter) {
        feedSuit(3, counter, orientation);
        advance(0.013);
    }
    live->update(1); // the solver's first solve sets it up
    RecordingScene scene;
    live->actor().setPublishers(ActorPublishers(&scene, forwarder.get(), nullptr, nullptr));
    live->update(2);
    live->actor().getCallback()->setFollowCurModel(1);
    live->update(3);
    scene.trajectory = false;
    live->update(4);

    const osgAnimation::Skeleton *skeleton = live->actor().getSkeleton().get();
    // The foot tracks reach the toes while trajectories are on.
    ASSERT_EQ(scene.toes.size(), 2u);
    for (const RecordingScene::Toes &toes : scene.toes) {
        EXPECT_EQ(toes.skeleton, skeleton);
        EXPECT_EQ(toes.left, live->actor().getCallback()->leftToePosition());
        EXPECT_EQ(toes.right, live->actor().getCallback()->rightToePosition());
        EXPECT_NE(toes.left, toes.right);
    }

    // The centre of gravity, every frame.
    ASSERT_EQ(scene.markers.size(), 3u);
    EXPECT_EQ(scene.markers.back().skeleton, skeleton);
    EXPECT_GT(scene.markers.back().centre.z(), 0.3);

    // Camera follow: the displacement from the origin taken when follow was switched on.
    ASSERT_EQ(scene.followed.size(), 3u);
    EXPECT_LT(scene.followed[1].length(), 1e-5);
    EXPECT_LT(scene.followed[2].length(), 1e-5);
}

} // namespace
