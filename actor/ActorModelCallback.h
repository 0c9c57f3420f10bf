#pragma once

#include "actor/solver/BoneRecords.h"
#include "actor/solver/GravityCenter.h"

#include <QObject>

#include <osg/NodeCallback>
#include <osg/Quat>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osg/observer_ptr>
#include <osg/ref_ptr>
#include <osgAnimation/Channel>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ActorModel;
class ActorPosBuffer;
class ActorRecorder;
class ActorScene;
class DebugOutputLog;
namespace osgAnimation {
class Bone;
class Skeleton;
} // namespace osgAnimation

Q_DECLARE_METATYPE(std::vector<boneOutput>)

// The per-frame update of one actor, run in the update traversal on the GUI thread. It reads as
// its stages: sample the inputs (the channels the read thread keys, the foot tracks), solve,
// pose the skeleton, and publish to the view, the datagram, the recorder and the plots. What it
// publishes to comes from the actor's publishers, handed in where the program is put together;
// the plots listen to algCalcPos.
class ActorModelCallback : public QObject, public osg::NodeCallback
{
    Q_OBJECT
public:
    explicit ActorModelCallback(ActorModel *model);

    void operator()(osg::Node *node, osg::NodeVisitor *nv) override;

    // Each solver segment's input rotation as sampled, before the solve replaced any.
    using SampledRotations = std::array<SolverQuat, kSolverSegmentCount>;
    // Hands one solved frame to the recorder's ring of this actor, when it has one: `inputs` as
    // the solve left them (contacts and foot vectors), with the rotations of `sampled`.
    void recordFrame(ActorRecorder *recorder, const double &t, const std::vector<boneInput> &inputs,
                     const SampledRotations &sampled);
    // Non-zero: the current root translation becomes the follow origin.
    void setFollowCurModel(int on);
    const osg::Vec3d &followOrigin() const { return m_followOrigin; }
    osg::Vec3f leftToePosition();
    osg::Vec3f rightToePosition();
    // The solved rotations turned from the solver's frame into each bone's skeleton frame.
    void storeGlobalQuats(std::vector<boneOutput> &outputs);
    // Places the actor's centre-of-gravity marker in the scene of its publishers, at the centre
    // of mass of its skeleton as posed now.
    void updateGravityCenter();
    // Extends the actor's foot tracks to its toes while the scene's trajectories are on.
    void updateFootTracks();
    // Each bone's rotation as the update last gave it to the bone's channel.
    const std::map<std::string, osg::Quat> &boneQuatMap() const { return m_boneQuatMap; }

    // 1 while the recorder records this actor; written by the recorder on the GUI thread.
    int recordFlag() const { return m_recordFlag; }
    void setRecordFlag(int flag) { m_recordFlag = flag; }
    // 1 until the actor's animation is (re)started: the update then only traverses.
    int disabled() const { return m_disabled; }
    void setDisabled(int disabled) { m_disabled = disabled; }
    ActorModel *model() const { return m_model; }

signals:
    void algCalcPos(std::vector<boneOutput> pos);

private:
    // The first arrival of a frame's update traversal; the actor hangs under two scene groups.
    bool firstArrival(const osg::NodeVisitor *nv);
    // The stages of one frame.
    void sampleInputs(double t, std::vector<boneInput> &inputs);
    void publishToPlots(const std::vector<boneOutput> &outputs);
    void poseBones(const std::vector<boneOutput> &outputs);
    void placeRoot(const std::vector<boneOutput> &outputs, osgAnimation::Skeleton *skeleton, DebugOutputLog *runLog);
    void publishToView(ActorScene *scene, const osgAnimation::Skeleton *skeleton);

    osg::Vec3f toePosition(const char *bone, osg::observer_ptr<osgAnimation::Bone> &found) const;
    // What the update needs of each channel, looked up again only when the channels change.
    void refreshChannelLinks();
    // The solver's input records with the actor's geometry, and the hips vector, built again
    // only when the body geometry changes.
    void refreshSegmentRecords();
    // The bones the centre of gravity is taken from, found once.
    void findGravityJoints();

    struct ChannelLink
    {
        // Held, so that a channel made after this one is gone never takes its address.
        osg::ref_ptr<const osgAnimation::Channel> channel;
        osgAnimation::QuatSphericalLinearChannel *quat; // the channel as a rotation channel; null: another kind
        int segment;                                    // the solver segment; -1: none
        // A foot's channel: its foot track's sample goes to that foot's toe record.
        bool leftFoot;
        bool rightFoot;
        osg::Quat *solved = nullptr; // the channel's entry in m_boneQuatMap, once written
    };

    ActorModel *m_model; // the actor, which owns this callback
    // Never erased from: the channel links hold its entries.
    std::map<std::string, osg::Quat> m_boneQuatMap;
    osg::Vec3d m_followOrigin;
    int m_recordFlag = 0;
    int m_disabled = 1;
    uint32_t m_lastFrameNumber = 0;

    std::vector<ChannelLink> m_links;
    bool m_footChannels = false; // a link feeds a toe record
    std::vector<boneInput> m_segmentRecords;
    osg::Vec3f m_hipsVector;               // the "Hips" entry of the bone lengths, taken with the records
    uint32_t m_segmentRecordsRevision = 0; // the actor's body revision they were built at
    // The set-up global rotation of each output record's bone, and the names and body revision
    // they were looked up for.
    std::vector<osg::Quat> m_outputGlobals;
    std::vector<std::string> m_outputGlobalNames;
    uint32_t m_outputGlobalsRevision = 0;
    const std::vector<boneOutput> m_blankOutputs;
    // The records of the frame being updated, kept so that a frame allocates nothing.
    std::vector<osg::Quat> m_rotations; // each channel's sample
    std::vector<boneInput> m_inputs;
    SampledRotations m_sampledRotations{};
    std::vector<boneOutput> m_outputs;
    std::vector<SolverVec3> m_gravityPoints;
    std::array<osg::observer_ptr<osgAnimation::Bone>, GravityCenter::kJointCount> m_gravityJoints;
    bool m_gravityJointsFound = false;
    osg::observer_ptr<osgAnimation::Bone> m_leftToe;
    osg::observer_ptr<osgAnimation::Bone> m_rightToe;
};
