#pragma once

#include "actor/DecorationHandle.h"
#include "actor/LiveQuatKeys.h"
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

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ActorModel;
namespace osgAnimation {
class Bone;
}

Q_DECLARE_METATYPE(std::vector<boneOutput>)

// The per-frame update of one actor, run in the update traversal on the GUI thread: samples
// the channels the read thread keys, runs the position solver, sends the pose datagram,
// poses the skeleton, moves the decorations and hands the frame to the recorder.
class ActorModelCallback : public QObject, public osg::NodeCallback
{
    Q_OBJECT
public:
    ActorModelCallback(ActorModel *model, std::map<std::string, osg::Quat> *boneQuatMap);

    void operator()(osg::Node *node, osg::NodeVisitor *nv) override;

    // Hands one solved frame to the recorder's ring of this actor, when it has one.
    void recordFrame(const double &t, const std::vector<boneInput> &inputs);
    // Non-zero: the current root translation becomes the follow origin.
    void setFollowCurModel(int on);
    osg::Vec3f leftToePosition();
    osg::Vec3f rightToePosition();
    // The solved rotations turned from the solver's frame into each bone's skeleton frame.
    void storeGlobalQuats(std::vector<boneOutput> &outputs);
    void updateGravityCenter();
    void updateFootTracks();

    osg::Vec3d followOrigin;
    int recordFlag = 0; // written by the recorder on the GUI thread
    int disabled = 1;   // 1 until the actor's animation is (re)started
    uint32_t lastFrameNumber = 0;
    ActorModel *model;                             // the actor, which owns this callback
    std::map<std::string, osg::Quat> *boneQuatMap; // the actor's targetQuats

signals:
    void algCalcPos(std::vector<boneOutput> pos);

private:
    osg::Vec3f toePosition(const char *bone, osg::observer_ptr<osgAnimation::Bone> &found) const;
    // What the update needs of each channel, looked up again only when the channels change.
    void refreshChannelLinks();
    // The solver's input records with the actor's geometry, and the hips vector, built again
    // only when the bone lengths change.
    void refreshSegmentRecords();
    // The bones the centre of gravity is taken from, found once.
    void findGravityJoints();

    struct ChannelLink
    {
        // Held, so that a channel made after this one is gone never takes its address.
        osg::ref_ptr<const osgAnimation::Channel> channel;
        osgAnimation::QuatSphericalLinearChannel *quat; // the channel as a rotation channel; null: another kind
        osg::ref_ptr<const LiveQuatKeys> keys;          // null: sampled by osgAnimation
        int segment;                                    // the solver segment; -1: none
        // A foot's channel: its foot track's sample goes to that foot's toe record.
        bool leftFoot;
        bool rightFoot;
        osg::Quat *solved = nullptr; // the channel's entry in boneQuatMap, once written
    };
    std::vector<ChannelLink> links;
    std::vector<boneInput> segmentRecords;
    osg::Vec3f hipsVector; // the "Hips" entry of the bone lengths, taken with the records
    uint32_t segmentRecordsRevision = 0; // the actor's body revision they were built at
    // The set-up global rotation of each output record's bone, and the names and body revision
    // they were looked up for.
    std::vector<osg::Quat> outputGlobals;
    std::vector<std::string> outputGlobalNames;
    uint32_t outputGlobalsRevision = 0;
    const std::vector<boneOutput> blankOutputs;
    // The records of the frame being updated, kept so that a frame allocates nothing.
    std::vector<boneInput> inputs;
    std::vector<boneInput> sampled;
    std::vector<boneOutput> outputs;
    std::vector<SolverVec3> gravityPoints;
    std::array<osg::observer_ptr<osgAnimation::Bone>, GravityCenter::kJointCount> gravityJoints;
    bool gravityJointsFound = false;
    osg::observer_ptr<osgAnimation::Bone> leftToe;
    osg::observer_ptr<osgAnimation::Bone> rightToe;
    // The actor's decorations in the view, found by name once and then held.
    DecorationHandle gravityMarker{"gravity"};
    DecorationHandle footTrack{"track"};
};
