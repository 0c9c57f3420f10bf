/*
 * Builds replayed takes with known motion and reads back poses to compare with exported files. A
 * Motion gives rotations and a translation as functions of time; installReplay samples it into key
 * frames and attaches the resulting take to an actor, poseAt moves the actor to a moment, and
 * jointPose reads a joint there. Rest rotations are copied when a motion is solved or installed,
 * so rest frames have to be turned before that. The last helpers convert poses to the file's axes
 * and measure differences.
 */
#include "ExportFixture.h"

#include "ConvertedTake.h"

#include "actor/BoneMeasureVisitors.h"
#include "actor/BoneStackVisitors.h"
#include "actor/FinderVisitors.h"
#include "actor/NameTables.h"
#include "actor/ReplayKeys.h"
#include "actor/solver/SyntheticGait.h"
#include "fbx/osg/ReaderWriterFBX.h"

#include <osg/FrameStamp>
#include <osg/MatrixTransform>
#include <osgAnimation/Channel>
#include <osgAnimation/StackedQuaternionElement>
#include <osgAnimation/StackedTranslateElement>
#include <osgAnimation/UpdateBone>
#include <osgDB/Options>
#include <osgUtil/UpdateVisitor>

#include <QDir>

#include <algorithm>
#include <cmath>
#include <memory>

namespace exportfixture {

// Each bone swings up to 35 degrees about its own axis, with its own speed and phase, so mixed-up
// bones give visibly different poses. Bone 4, for example, swings at 0.3 + 0.05 * 4 = 0.5 cycles
// per second. The translation drifts steadily along -y, reaching -1.6 at t = 2, while x and z
// sway.
Motion swingMotion()
{
    Motion motion;
    motion.rotation = [](int bone, double t) {
        const double b = bone;
        const osg::Vec3d axis(std::sin(1.7 * b + 0.3), std::cos(1.3 * b), 0.5 * std::sin(2.1 * b) + 0.4);
        const double angle = osg::DegreesToRadians(35.0) * std::sin(2 * osg::PI * (0.3 + 0.05 * b) * t + b);
        return osg::Quat(angle, axis / axis.length());
    };
    motion.translation = [](double t) {
        return osg::Vec3(float(0.2 * std::sin(1.5 * t)), float(-0.8 * t), float(0.03 * std::sin(6 * t)));
    };
    return motion;
}

// Returns a Motion with empty functions when the solver fails or gives no frames, so check it
// before calling them.
Motion solvedWalk(const ActorModel &actor, double duration)
{
    // One frame more than there are steps, so that both time 0 and the end have one. Rounding
    // keeps a product just under a whole number from losing a frame.
    const int frames = int(std::lround(duration * takeRate)) + 1;
    SyntheticGait gait;
    gait.walk(SyntheticGait::Parameters::forFrames(frames));
    TakeSolverStore store;
    store.states.resize(1);
    // The result is shared because the lambdas below outlive this function and return references
    // into its frames.
    auto solved =
        std::make_shared<TakeSolveResult>(solveTake(TakeSolveMode::Load, gait.geometry(), gait.frames(), 0, store));
    if (!solved->ok || solved->frames.empty())
        return {};
    auto frameAt = [solved](double t) -> const SolvedFrame & {
        // Takes the frame at or before t, without blending. The small addition keeps a time such
        // as k / takeRate, which may compute to just under k, from falling back to frame k - 1.
        // Times outside the take use the first or last frame.
        const auto k = std::size_t(std::clamp(std::floor(t * takeRate + 1e-9), 0.0, double(solved->frames.size() - 1)));
        return solved->frames[k];
    };
    auto restOf = [](const ActorModel::QuatMap &map, const std::string &bone) {
        const auto found = map.find(bone);
        return found == map.end() ? osg::Quat() : found->second;
    };
    std::array<osg::Quat, 23> rest;
    // The solver's rotations are indexed by the same bone number as modelBoneNames, so the rest
    // rotations are stored in that order. A bone missing from the map gets the identity.
    for (std::size_t i = 0; i < rest.size(); ++i)
        rest[i] = restOf(actor.body().globalQuats(), names::modelBoneNames[i]);
    const osg::Quat hipsRest = restOf(actor.boneLocalQuats(), "Hips");

    Motion motion;
    // The replay's key of bone i: the solved rotation seen from the bone's rest frame.
    motion.rotation = [frameAt, rest](int bone, double t) {
        const SolverQuat &q = frameAt(t).rotations[std::size_t(bone)];
        const osg::Quat &q0 = rest[std::size_t(bone)];
        return q0 * osg::Quat(q.x, q.y, q.z, q.w) * q0.inverse();
    };
    motion.translation = [frameAt, hipsRest](double t) {
        const SolverVec3 &p = frameAt(t).positions[0];
        // The position is turned like a vector: as a quaternion with w = 0, between the rest
        // rotation and its inverse. This keeps its length.
        return osg::Vec3((hipsRest * osg::Quat(p.x, p.y, p.z, 0.0) * hipsRest.inverse()).asVec3());
    };
    return motion;
}

// Returns null when the model can't be read or holds no node, so callers must check.
osg::ref_ptr<ActorModel> loadTemplateActor(const QString &runDir)
{
    fbx::ReaderWriterFBX reader;
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
    const std::string path = QDir(runDir).filePath("Resources/Models/KaActorRig.fbx").toStdString();
    osgDB::ReaderWriter::ReadResult result = reader.readNode(path, options.get());
    if (!result.success() || !result.getNode())
        return nullptr;
    // The program's own half turn, which cancels the reader's.
    if (auto *root = dynamic_cast<osg::MatrixTransform *>(result.getNode()))
        root->preMult(osg::Matrixd::rotate(osg::PI, osg::Vec3d(1, 0, 0)));
    osg::ref_ptr<ActorModel> actor = new ActorModel(result.getNode());
    actor->initGlobalQuat();
    return actor;
}

std::shared_ptr<ReplayedTake> installReplay(ActorModel &actor, const Motion &motion, double duration, double keyRate)
{
    // A frame's values are what the replay turns into the motion's: rotations seen from the
    // bones' rest frames back in skeleton space, the translation back from the rest frame of Hips.
    std::array<osg::Quat, ReplayKeys::boneCount> rests;
    for (std::size_t i = 0; i < rests.size(); ++i)
        rests[i] = actor.getBoneQuat(names::modelBoneNames[i]);
    const auto hips = actor.boneLocalQuats().find("Hips");
    const osg::Quat hipsRest = hips == actor.boneLocalQuats().end() ? osg::Quat() : hips->second;
    KeyFrameList frames;
    // Both ends get a key: 2 s at 60 keys per second makes 121.
    const int keys = int(std::lround(duration * keyRate)) + 1;
    for (int k = 0; k < keys; ++k) {
        KeyFrameData frame;
        // Computed from k rather than summed up, so rounding errors don't grow along the take.
        frame.time = k / keyRate;
        for (std::size_t b = 0; b < rests.size(); ++b) {
            const osg::Quat q = rests[b].inverse() * motion.rotation(int(b), frame.time) * rests[b];
            // Rotations lie in one flat array, four floats per bone in the order x, y, z, w. The w
            // of bone 2 is at 4 * 2 + 3 = 11.
            for (int c = 0; c < 4; ++c)
                frame.rotations[4 * b + std::size_t(c)] = float(q[c]);
        }
        const osg::Vec3 p = motion.translation(frame.time);
        // The inverse of the turn solvedWalk applies to its positions, again with the vector held
        // as a quaternion with w = 0.
        const osg::Quat root = hipsRest.inverse() * osg::Quat(p.x(), p.y(), p.z(), 0.0) * hipsRest;
        frame.footVectors = {float(root.x()), float(root.y()), float(root.z())};
        frame.contactFlags = {true, false};
        frames.push_back(frame);
    }
    auto take = std::make_shared<Take>();
    // A failed conversion gives a null take, which the caller has to check for.
    if (!convertedtake::read(frames, *take))
        return nullptr;
    return std::make_shared<ReplayedTake>(&actor, take);
}

// Gives the bones new, differing rest rotations while their joints stay where they were, so a
// mistake in handling rest frames can't hide behind a simple skeleton.
void turnRestFrames(ActorModel &actor)
{
    // Rest positions in skeleton space before the change.
    std::map<std::string, osg::Vec3f> positions;
    // Has to run before any stack is rewritten, since the new offsets are worked out from these
    // positions.
    boneTransVisitor measure(&positions);
    actor.model()->accept(measure);
    std::map<std::string, osg::Quat> frames; // new rest rotation in skeleton space
    int index = 0;
    // Parents come before their children in a traversal.
    struct Collect : osg::NodeVisitor
    {
        Collect() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Transform &node) override
        {
            if (auto *bone = dynamic_cast<osgAnimation::Bone *>(&node))
                bones.push_back(bone);
            traverse(node);
        }
        std::vector<osgAnimation::Bone *> bones;
    } collect;
    actor.model()->accept(collect);
    for (osgAnimation::Bone *bone : collect.bones) {
        const osgAnimation::Bone *parent = bone->getBoneParent();
        // The parent's new frame is already in the map because of the collecting order. A bone
        // without a parent starts from the identity and the origin.
        const osg::Quat parentFrame = parent ? frames[parent->getName()] : osg::Quat();
        const osg::Vec3d parentAt = parent ? osg::Vec3d(positions[parent->getName()]) : osg::Vec3d();
        ++index;
        // Angles run from 20 to 76 degrees: index 1 gives 27, index 8 gives 76 and index 9 wraps
        // to 20. The constant 0.6 keeps the axis from having zero length.
        const osg::Quat local(osg::DegreesToRadians(20.0 + 7.0 * (index % 9)),
                              osg::Vec3d(std::sin(0.9 * index), std::cos(1.9 * index), 0.6));
        // osg's products apply left to right: the local turn, then the parent's frame.
        frames[bone->getName()] = local * parentFrame;
        // The step from parent to child is expressed in the parent's new frame, which cancels the
        // parent's turn and leaves the joint in place.
        const osg::Vec3d offset = parentFrame.inverse() * (osg::Vec3d(positions[bone->getName()]) - parentAt);
        osgAnimation::StackedTransform *stack = stackedTransformOf(*bone);
        stack->clear();
        // Translation goes before rotation so that the bone turns about its own joint; the other
        // order would swing the offset too. osgAnimation links channels to these elements by name.
        stack->push_back(new osgAnimation::StackedTranslateElement("translate", offset));
        stack->push_back(new osgAnimation::StackedQuaternionElement("rotate", local));
        stack->update();
        // Copies the new rest pose to the bone at once, so it can be read before any update
        // traversal.
        bone->setMatrix(stack->getMatrix());
    }
}

// Poses the actor without playing the animation, by writing the channels' values at t straight
// into their targets. The actor must already have an animation manager, as the result of the
// search is used directly.
void poseAt(ActorModel &actor, double t)
{
    AnimationFinder finder;
    actor.model()->accept(finder);
    auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager());
    osgUtil::UpdateVisitor update;
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    stamp->setSimulationTime(t);
    update.setFrameStamp(stamp.get());
    // The first traversal links the channels to the bones; every traversal resets the targets'
    // weights, not their values, so the channels' values below start clean.
    actor.model()->accept(update);
    // Full weight and one common priority make each channel's value count in full. This needs the
    // links made by the first traversal.
    for (const osg::ref_ptr<osgAnimation::Animation> &animation : manager->getAnimationList())
        for (const osg::ref_ptr<osgAnimation::Channel> &channel : animation->getChannels())
            channel->update(t, 1.0f, 0);
    // The bones' callbacks pose the skeleton from those values.
    actor.model()->accept(update);
}

// Gives the rotation relative to rest, so a bone in its rest pose yields the identity, and the
// position in skeleton space. The bone must exist in the actor.
JointPose jointPose(const ActorModel &actor, const std::string &bone)
{
    const osgAnimation::Bone *node = actor.findBone(bone);
    const osg::Matrixd m = node->getMatrixInSkeletonSpace();
    // osg's products apply left to right: undo the rest rotation, then apply the pose.
    return {actor.getBoneQuat(bone).inverse() * m.getRotate(), m.getTrans()};
}

osg::Quat toFileAxes(const osg::Quat &q)
{
    // A quarter turn about x that takes z to y: (0, 0, 1) becomes (0, 1, 0). A change of axes
    // turns the rotation axis but not the angle, so w stays.
    return osg::Quat(q.x(), q.z(), -q.y(), q.w());
}

osg::Vec3d toFileAxes(const osg::Vec3d &v)
{
    // The same change of axes, with lengths scaled by 100: (1, 2, 3) becomes (100, 300, -200).
    return osg::Vec3d(v.x(), v.z(), -v.y()) * 100.0;
}

osg::Quat rotationOf(const osg::Matrixd &m)
{
    osg::Vec3d translation, scale;
    osg::Quat rotation, scaleOrientation;
    // Splitting off the scale first keeps it from distorting the rotation.
    m.decompose(translation, rotation, scale, scaleOrientation);
    return rotation;
}

double angleBetween(const osg::Quat &a, const osg::Quat &b)
{
    // q and -q are the same rotation, so the sign of the dot product is dropped. Dividing by the
    // lengths allows for quaternions that aren't quite unit.
    const double dot =
        std::fabs(a.x() * b.x() + a.y() * b.y() + a.z() * b.z() + a.w() * b.w()) / (a.length() * b.length());
    // Rounding can push the dot product just above 1, where acos gives NaN, hence the limit. The
    // result lies between 0 and 180 degrees; a dot product of 0.7071 gives 2 * 45 = 90.
    return osg::RadiansToDegrees(2.0 * std::acos(std::min(1.0, dot)));
}

} // namespace exportfixture
