#pragma once

#include "actor/BoneLengthMap.h"
#include "actor/KeyFrameData.h"
#include "actor/LiveQuatKeys.h"
#include "actor/solver/BoneRecords.h"
#include "device/SensorFrame.h"

#include <mutex>
#include <QSharedPointer>
#include <QStringList>
#include <QWeakPointer>

#include <osg/Group>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Timer>
#include <osgAnimation/Animation>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Bone>
#include <osgAnimation/Channel>
#include <osgAnimation/Skeleton>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ActorModelCallback;
class ActorPosBuffer;
class FootTrackBuffer;
class ModelConnection;
class PositionSolver;

// One actor: a live suit's, a loaded take's, or the template's wrapper. Wraps the actor's copy
// of the template model and its skeleton and owns the per-actor runtime: the live animation fed
// key by key from the sensor frames, the bone geometry for the solver and the raw calibration
// frames. A replayed take is held by the replay, not by its actor. Reference counted through
// osg::Node.
//
// Threads: built, configured and sampled on the GUI thread. A router's read thread calls
// addBoneKeyframe and storeRawFrame; channelMutex guards the channels, the sensor tables and
// the key containers, rawFrameMutex the raw frames.
class ActorModel : public osg::Node
{
public:
    using QuatMap = std::map<std::string, osg::Quat>;
    using Vec3Map = std::map<std::string, osg::Vec3f>;
    using BoneFactors = std::map<std::string, float>;
    using TickSource = osg::Timer_t (*)();

    struct SensorTiming
    {
        osg::Timer_t tick = 0; // arrival of the sensor's last key
        uint32_t counter = 0;  // its packet counter; 0: no previous frame
    };

    // Keys live this long after the moment their frame is taken to belong to.
    static constexpr double keyDelay = 0.08;
    // A container at this many keys is trimmed back before the next append.
    static constexpr std::size_t keyLimit = 9999;

    explicit ActorModel(osg::Node *modelCopy);

    // Scene key of the actor's track and centre-of-gravity nodes: the skeleton's address in
    // full hexadecimal, so no two actors share one.
    static std::string decorationKey(const osgAnimation::Skeleton *skeleton);
    // Replaces the clock of the actor timers (tests); null restores osg's.
    static void setTickSource(TickSource source);
    static osg::Timer_t tick();

    // Takes the actor's copy out of the scene: its track and centre-of-gravity nodes (found by
    // the decoration key) and the model itself from every parent.
    void removeFromScene();

    osg::ref_ptr<osgAnimation::Skeleton> getSkeleton() const { return skeleton; }
    QWeakPointer<ActorPosBuffer> getPosBuffer() const { return posBuffer; }
    std::string getName() const { return name; }
    QWeakPointer<ModelConnection> getConnection() const { return connection; }
    osg::ref_ptr<ActorModelCallback> getCallback() const;
    // Keeps a weak reference (the connection holds the actor, so a dropped live actor is freed);
    // creates the foot tracks and the bone map. Empty: "conn is Null!" and nothing else.
    void setConnection(const QSharedPointer<ModelConnection> &conn);
    void buildBoneMap();
    osgAnimation::Bone *getBoneNodeByName(const std::string &bone) const;
    osgAnimation::Bone *findBone(const std::string &bone) const;
    osg::Quat getBoneQuat(const std::string &bone) const;
    std::string getBoneNameOfSegment(const std::string &segment) const;
    std::string getSegmentNameOfBone(const std::string &bone) const;
    void setGravityPosition(const osg::Vec3d &position);

    // Live animation (re)built when a calibration finishes; restarts the actor time at 0.
    void startNewAnimation(const QWeakPointer<ModelConnection> &conn);
    void createChannels(const QWeakPointer<ModelConnection> &conn);
    // Read thread: one rotation key for a sensor's channel, stamped by arrival with the lateness
    // correction; a navigate sensor's location also feeds the foot tracks.
    void addBoneKeyframe(uint32_t sensorType, uint32_t counter, const osg::Quat &rotation, int navigate,
                         uint8_t footFlag, const osg::Vec3f &location);
    // The bone's stacked-transform matrix and skeleton-space matrix before the call; appends an
    // identity "MCQuaternion" element to the bone.
    std::pair<osg::Matrixd, osg::Matrixd> getBoneStackMatrix(const std::string &bone);
    void storeRawFrame(const SensorFrame &frame);
    // Copies the stored frames of a suit in package-word order, never more than `capacity`.
    void copyRawFrames(uint32_t suitNumber, SensorFrame *out, int capacity, int &count);
    // Forgets the suit's stored frames, so that a calibration samples only what arrives during it.
    void clearRawFrames(uint32_t suitNumber);
    // After a re-solve of the replayed take from frame `firstKey` on: that frame's and every later
    // key of the replay animation "newAnimation" takes the values of the take's converted frame
    // of the same index; key times stay. Nothing changes when the animation lacks a channel.
    void extractAnimationFrames(unsigned firstKey, const KeyFrameList &convertedFrames);

    // Bone geometry for the solver, editing of body dimensions, set-up rotations.
    void computeBoneLength();
    void updateBoneLength(BoneFactors factors, float hipsChange);
    void applyBoneScales(const BoneFactors &factors, float hipsChange);
    void initGlobalQuat();
    void updateAutoStandard(int enable);

    // Decorations.
    void setNameLabelColor(float red, float green, float blue, float height);
    void resetNameLabelColor();
    void showBone(bool show);
    void showSkin(bool show);
    void addReporter(const std::string &bone);
    void addFootReporters();

    BoneLengthMap boneLengths;
    // Counts the changes of boneLengths and boneGlobalQuats: what the per-frame update builds
    // from them is built again only after one. Whatever writes either counts it.
    uint32_t bodyRevision = 0;
    std::mutex channelMutex;
    QWeakPointer<ModelConnection> connection;
    osg::ref_ptr<osg::Group> model;
    osg::ref_ptr<ActorModelCallback> callback;
    osg::ref_ptr<osgAnimation::Skeleton> skeleton;
    QuatMap boneGlobalQuats;
    QuatMap boneStackQuats;
    Vec3Map boneTranslations;
    Vec3Map boneScales;
    QuatMap boneLocalQuats;
    std::map<std::string, osgAnimation::Bone *> boneNodes; // bones of the connection's entries
    int32_t managerInstalled = 0;
    int32_t animationStarted = 0;
    osg::Timer timer;
    int32_t boneShapesDrawn = 0;
    bool bonesShown = false;
    int32_t footReportersAdded = 0;
    osg::Quat rootQuat;
    osg::ref_ptr<osgAnimation::BasicAnimationManager> animationManager;
    osg::ref_ptr<osgAnimation::Animation> animation;
    std::unique_ptr<FootTrackBuffer> footTracks;
    QSharedPointer<ActorPosBuffer> posBuffer;
    std::vector<osg::ref_ptr<osgAnimation::Channel>> channels; // sensor channels, then fixed bones
    std::map<uint32_t, SensorTiming> sensorTiming;
    std::map<uint32_t, LiveQuatKeys *> sensorKeys; // owned by the channels
    std::string name;
    uint32_t suitNumber = 0;
    QuatMap targetQuats; // each channel's solved rotation; never erased from, the update keeps its entries
    const QStringList fixedBones{QStringLiteral("Spine1"),       QStringLiteral("Spine2"),
                                 QStringLiteral("Spine4"),       QStringLiteral("Neck"),
                                 QStringLiteral("RightToeBase"), QStringLiteral("LeftToeBase")};
    std::unique_ptr<PositionSolver> solver;
    int32_t boneLengthsComputed = 0;
    std::map<std::string, std::string> segmentBones;
    int32_t calibrated = 0;
    ArmPose tPoseArmQuats{};
    ArmPose sPoseArmQuats{};
    std::mutex rawFrameMutex;
    std::map<uint32_t, SensorFrame> rawFrames; // by package word

protected:
    ~ActorModel() override;

private:
    void initSegmentBoneMap();
    void installAnimationManager();
    osg::Node *findNamed(const std::string &nodeName) const;
};
