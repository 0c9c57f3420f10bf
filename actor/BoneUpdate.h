#pragma once

#include <osgAnimation/Bone>
#include <osgAnimation/UpdateBone>

// A bone's update as osgAnimation's: the stacked transform gives the bone's matrix, the parent
// bone's skeleton-space matrix its own. Only the parent is found without copying the bone's
// parent list, which osgAnimation does for every bone of every frame.
class BoneUpdate : public osgAnimation::UpdateBone
{
public:
    BoneUpdate() = default;
    BoneUpdate(const osgAnimation::UpdateBone &update, const osg::CopyOp &copyop);
    BoneUpdate(const BoneUpdate &update, const osg::CopyOp &copyop);
    META_Object(strivora, BoneUpdate)

    // Every bone of `model` with osgAnimation's update gets this one in its place, carrying the
    // same stacked transform. Done before an animation links to the transforms.
    static void replaceIn(osg::Node &model);

    void operator()(osg::Node *node, osg::NodeVisitor *nv) override;

    // What the update does to `bone` before its children: the matrix from the stacked transform,
    // the skeleton-space matrix from that of `parent`, the bone's first parent that is a bone.
    void pose(osgAnimation::Bone &bone, const osgAnimation::Bone *parent);
    static osgAnimation::Bone *parentBone(osgAnimation::Bone &bone);
};
