#pragma once

#include "actor/ActorCalibration.h"
#include "actor/ActorPublishers.h"
#include "actor/BodyGeometry.h"
#include "actor/KeyFrameData.h"
#include "actor/LiveChannels.h"
#include "actor/solver/BoneRecords.h"
#include "device/SensorFrame.h"

#include <QSharedPointer>
#include <QStringList>
#include <QWeakPointer>

#include <osg/Group>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Timer>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Bone>
#include <osgAnimation/Channel>
#include <osgAnimation/Skeleton>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ActorModelCallback;
class ActorPosBuffer;
class FootTrackBuffer;
class ModelConnection;
class PositionSolver;

// One actor: a live suit's, a loaded take's, or the template's wrapper. Wraps the actor's copy
// of the template model and its skeleton and owns the per-actor runtime. Its state is in parts
// with one owner each: the live channels (keys, timing, clock and their lock), the body
// geometry (bone lengths and set-up rotations, with the revision the update rebuilds by) and
// the calibration (flag, arm poses, raw frames and their lock). A replayed take is held by the
// replay, not by its actor. Reference counted through osg::Node.
//
// Threads: built, configured and sampled on the GUI thread. A router's read thread calls
// addBoneKeyframe and storeRawFrame, which take the lock of the part they write.
class ActorModel : public osg::Node
{
public:
    using QuatMap = BodyGeometry::QuatMap;
    using Vec3Map = BodyGeometry::Vec3Map;
    using BoneFactors = BodyGeometry::BoneFactors;
    using TickSource = osg::Timer_t (*)();

    static constexpr double keyDelay = LiveChannels::keyDelay;
    static constexpr std::size_t keyLimit = LiveChannels::keyLimit;

    explicit ActorModel(osg::Node *modelCopy);

    // Replaces the clock of the actor timers (tests); null restores osg's.
    static void setTickSource(TickSource source);
    static osg::Timer_t tick();

    // Takes the actor's copy out of the scene: its decorations, through the scene of its
    // publishers, and the model itself from every parent.
    void removeFromScene();

    osg::Group *model() const { return m_model.get(); }
    osg::ref_ptr<osgAnimation::Skeleton> getSkeleton() const { return m_skeleton; }
    QWeakPointer<ActorPosBuffer> getPosBuffer() const { return m_posBuffer; }
    // The actor's name is the node's own (osg::Object::getName, setName): "Actor<n>(Live)" for a
    // live actor, set by its creator.
    QWeakPointer<ModelConnection> getConnection() const { return m_connection; }
    osg::ref_ptr<ActorModelCallback> getCallback() const;
    PositionSolver *solver() const { return m_solver.get(); }
    // Where the update publishes; handed in by whoever makes the actor.
    const ActorPublishers &publishers() const { return m_publishers; }
    void setPublishers(const ActorPublishers &publishers) { m_publishers = publishers; }
    // Keeps a weak reference (the connection holds the actor, so a dropped live actor is freed);
    // creates the foot tracks and the bone map. Empty: "conn is Null!" and nothing else.
    void setConnection(const QSharedPointer<ModelConnection> &conn);
    void buildBoneMap();
    osgAnimation::Bone *getBoneNodeByName(const std::string &bone) const;
    osgAnimation::Bone *findBone(const std::string &bone) const;
    osg::Quat getBoneQuat(const std::string &bone) const;
    std::string getBoneNameOfSegment(const std::string &segment) const;
    std::string getSegmentNameOfBone(const std::string &bone) const;
    // Places the actor's centre-of-gravity marker in the scene of its publishers.
    void setGravityPosition(const osg::Vec3d &position);
    // Each channel's target and the rotation the update last gave it.
    const QuatMap &targetQuats() const;

    // Live animation (re)built when a calibration finishes; restarts the actor time at 0.
    void startNewAnimation(const QWeakPointer<ModelConnection> &conn);
    void createChannels(const QWeakPointer<ModelConnection> &conn);
    // Read thread: one rotation key for a sensor's channel, stamped by arrival with the lateness
    // correction. A navigate sensor's location also feeds the foot tracks, turned by `footTurn`:
    // its entry's file rotation, which the caller copied under the connection's lock (nothing
    // for any other sensor).
    void addBoneKeyframe(uint32_t sensorType, uint32_t counter, const osg::Quat &rotation,
                         const std::optional<osg::Quat> &footTurn, uint8_t footFlag, const osg::Vec3f &location);
    const LiveChannels &liveChannels() const { return m_live; }
    FootTrackBuffer *footTracks() const { return m_live.footTracks(); }
    // The bone's stacked-transform matrix and skeleton-space matrix before the call; appends an
    // identity "MCQuaternion" element to the bone.
    std::pair<osg::Matrixd, osg::Matrixd> getBoneStackMatrix(const std::string &bone);

    // Calibration.
    int32_t calibrated() const { return m_calibration.calibrated(); }
    void setCalibrated(int32_t calibrated) { m_calibration.setCalibrated(calibrated); }
    const ArmPose &tPoseArmQuats() const { return m_calibration.tPoseArmQuats(); }
    void setTPoseArmQuats(const ArmPose &pose) { m_calibration.setTPoseArmQuats(pose); }
    const ArmPose &sPoseArmQuats() const { return m_calibration.sPoseArmQuats(); }
    void setSPoseArmQuats(const ArmPose &pose) { m_calibration.setSPoseArmQuats(pose); }
    void storeRawFrame(const SensorFrame &frame) { m_calibration.storeRawFrame(frame); }
    // Copies the stored frames of a suit in package-word order, never more than `capacity`.
    void copyRawFrames(uint32_t suit, SensorFrame *out, int capacity, int &count) const
    {
        m_calibration.copyRawFrames(suit, out, capacity, count);
    }
    // Forgets the suit's stored frames, so that a calibration samples only what arrives during it.
    void clearRawFrames(uint32_t suit) { m_calibration.clearRawFrames(suit); }

    // Bone geometry for the solver, editing of body dimensions, set-up rotations.
    const BodyGeometry &body() const { return m_body; }
    const QuatMap &boneLocalQuats() const { return m_body.localQuats(); }
    const Vec3Map &boneTranslations() const { return m_body.translations(); }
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
    bool bonesShown() const { return m_bonesShown; }
    int32_t footReportersAdded() const { return m_footReportersAdded; }

protected:
    ~ActorModel() override;

private:
    void initSegmentBoneMap();
    void installAnimationManager();
    osg::Node *findNamed(const std::string &nodeName) const;

    BodyGeometry m_body;
    LiveChannels m_live{tick()};
    ActorCalibration m_calibration;
    ActorPublishers m_publishers;
    QWeakPointer<ModelConnection> m_connection;
    osg::ref_ptr<osg::Group> m_model;
    osg::ref_ptr<ActorModelCallback> m_callback;
    osg::ref_ptr<osgAnimation::Skeleton> m_skeleton;
    std::map<std::string, osgAnimation::Bone *> m_boneNodes; // bones of the connection's entries
    int32_t m_managerInstalled = 0;
    int32_t m_boneShapesDrawn = 0;
    bool m_bonesShown = false;
    int32_t m_footReportersAdded = 0;
    osg::ref_ptr<osgAnimation::BasicAnimationManager> m_animationManager;
    QSharedPointer<ActorPosBuffer> m_posBuffer;
    const QStringList m_fixedBones{QStringLiteral("Spine1"),       QStringLiteral("Spine2"),
                                   QStringLiteral("Spine4"),       QStringLiteral("Neck"),
                                   QStringLiteral("RightToeBase"), QStringLiteral("LeftToeBase")};
    std::unique_ptr<PositionSolver> m_solver;
    std::map<std::string, std::string> m_segmentBones;
};
