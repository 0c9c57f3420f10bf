#pragma once

#include "actor/ActorModel.h"
#include "animation/ReplayedTake.h"

#include <osg/Matrixd>
#include <osg/Quat>
#include <osg/Vec3d>
#include <osg/ref_ptr>

#include <QString>

#include <functional>
#include <memory>
#include <string>

// A replayed take as the replay builds one, for the export tests and benchmarks: the program's
// template model replaying a take whose frames hold a motion given as functions of time.
namespace exportfixture {

struct Motion
{
    // Key value of rig bone `bone` (index in the rig table) at time t.
    std::function<osg::Quat(int bone, double t)> rotation;
    // Key value of the Hips translation channel at time t.
    std::function<osg::Vec3(double t)> translation;
};

// Every bone turning about an axis of its own by up to 35 degrees, the Hips walking forward
// and swaying: no joint reaches the 90 degrees where Euler angles lose an axis.
Motion swingMotion();

// A take as the replay poses it: a synthetic walk run through the take solver, each frame's
// driving rotations turned into the bones' rest frames and the pelvis point into the Hips
// translation, at `takeRate` frames per second; the motion holds the frame at or before t.
// Empty functions when the solver refuses the take.
constexpr double takeRate = 100.0;
Motion solvedWalk(const ActorModel &actor, double duration);

// The template model of the run tree ("Resources/Models/KaActorRig.fbx"), read as the program
// reads it and wrapped as an actor with its rest rotations recorded; null when it cannot be read.
osg::ref_ptr<ActorModel> loadTemplateActor(const QString &runDir);

// A take with frames at 0, 1/keyRate, ... up to `duration` seconds (none when the duration is
// negative) whose values pose the actor as `motion` does, read as the replay reads a take with
// its cache, and replayed by the actor: its animation keyed from the take.
std::shared_ptr<ReplayedTake> installReplay(ActorModel &actor, const Motion &motion, double duration, double keyRate);

// Gives every bone of the actor a rest rotation of its own (Hips included) while keeping every
// bone where it was: the rig as a template with turned bone frames would load. Call
// initGlobalQuat again afterwards.
void turnRestFrames(ActorModel &actor);

// Poses the actor at time t through its animation manager, as the replay clock does.
void poseAt(ActorModel &actor, double t);

struct JointPose
{
    // Rotation from the joint's rest orientation to its pose, in skeleton space.
    osg::Quat rotation;
    // Joint position in skeleton space, metres.
    osg::Vec3d position;
};
// The pose of a bone after poseAt, against its rest pose recorded by initGlobalQuat.
JointPose jointPose(const ActorModel &actor, const std::string &bone);

// Model axes and metres to the exported files' axes and centimetres.
osg::Quat toFileAxes(const osg::Quat &q);
osg::Vec3d toFileAxes(const osg::Vec3d &v);

// Angle between two rotations in degrees (either sign of the quaternions).
double angleBetween(const osg::Quat &a, const osg::Quat &b);

// The rotation part of a matrix (osg's row-vector form).
osg::Quat rotationOf(const osg::Matrixd &m);

} // namespace exportfixture
