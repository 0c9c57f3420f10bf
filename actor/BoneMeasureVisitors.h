#pragma once

#include "actor/BoneLengthMap.h"

#include <osg/NodeVisitor>
#include <osg/Quat>
#include <osg/Transform>
#include <osg/Vec3f>

#include <functional>
#include <map>
#include <string>

namespace osgAnimation {
class Bone;
class StackedTransform;
} // namespace osgAnimation

// Visitors that read every bone of a skeleton into maps owned by the caller.

// The stacked transform of a bone's UpdateBone callback, or null when it has none.
osgAnimation::StackedTransform *stackedTransformOf(osgAnimation::Bone &bone);

// Hands every bone, parents before children, to `visit`.
class EveryBoneVisitor : public osg::NodeVisitor
{
public:
    explicit EveryBoneVisitor(std::function<void(osgAnimation::Bone &)> visit);
    void apply(osg::Transform &node) override;

private:
    std::function<void(osgAnimation::Bone &)> m_visit;
};

// Per bone: translation of its matrix in skeleton space.
class boneTransVisitor : public EveryBoneVisitor
{
public:
    explicit boneTransVisitor(std::map<std::string, osg::Vec3f> *translations);
};

// Per bone: rotation of its stacked-transform matrix.
class StdInGlbQuatVisitor : public EveryBoneVisitor
{
public:
    explicit StdInGlbQuatVisitor(std::map<std::string, osg::Quat> *rotations);
};

// Per bone: rotation of its matrix in skeleton space.
class InitInGlbQuatVisitor : public EveryBoneVisitor
{
public:
    explicit InitInGlbQuatVisitor(std::map<std::string, osg::Quat> *rotations);
};

// Brings every bone's local and skeleton-space matrices up to date from its stacked transform
// and records its skeleton-space translation and the scale and rotation of its local matrix.
class TSQVisitor : public EveryBoneVisitor
{
public:
    TSQVisitor(std::map<std::string, osg::Vec3f> *translations, std::map<std::string, osg::Vec3f> *scales,
               std::map<std::string, osg::Quat> *rotations);
};

// The bone-length map: per bone with a parent bone, the offset from the parent in skeleton
// space keyed by the parent's name (parent and child names for "Spine1", "Neck" and the hands,
// which have several children); "Hips" holds the rest position of Hips itself.
class getBoneLength : public EveryBoneVisitor
{
public:
    explicit getBoneLength(BoneLengthMap *lengths);
};
