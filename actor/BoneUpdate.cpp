/*
 * Poses bones during the update traversal, each from its stacked transform and its parent bone.
 * replaceIn swaps the callback into a loaded model; from then on operator() runs once per visit,
 * poses the bone and only then descends. That order matters, because a child multiplies by the
 * skeleton-space matrix its parent has just received.
 */
#include "actor/BoneUpdate.h"

#include "actor/BoneMeasureVisitors.h"

#include <osgAnimation/Bone>

#include <typeinfo>

// osg::Object is a virtual base, so the most derived class has to pass it the copy arguments
// itself.
BoneUpdate::BoneUpdate(const osgAnimation::UpdateBone &update, const osg::CopyOp &copyop)
    : osg::Object(update, copyop), osgAnimation::UpdateBone(update, copyop)
{
}

BoneUpdate::BoneUpdate(const BoneUpdate &update, const osg::CopyOp &copyop)
    : osg::Object(update, copyop), osgAnimation::UpdateBone(update, copyop)
{
}

void BoneUpdate::replaceIn(osg::Node &model)
{
    EveryBoneVisitor visitor([](osgAnimation::Bone &bone) {
        const auto *callback = dynamic_cast<const osgAnimation::UpdateBone *>(bone.getUpdateCallback());
        // An exact type test: subclasses keep their own behaviour, and a second run finds nothing
        // to replace.
        if (callback == nullptr || typeid(*callback) != typeid(osgAnimation::UpdateBone))
            return;
        const osg::ref_ptr<BoneUpdate> update = new BoneUpdate(*callback, osg::CopyOp::SHALLOW_COPY);
        // Drops the bone's reference to the old callback, so `callback` must not be used after
        // this.
        bone.setUpdateCallback(update.get());
    });
    model.accept(visitor);
}

void BoneUpdate::operator()(osg::Node *node, osg::NodeVisitor *nv)
{
    auto *bone = dynamic_cast<osgAnimation::Bone *>(node);
    if (nv == nullptr || nv->getVisitorType() != osg::NodeVisitor::UPDATE_VISITOR || bone == nullptr) {
        // Other kinds of visit keep the base class's behaviour.
        osgAnimation::UpdateBone::operator()(node, nv);
        return;
    }
    pose(*bone, parentBone(*bone));
    traverse(node, nv);
}

void BoneUpdate::pose(osgAnimation::Bone &bone, const osgAnimation::Bone *parent)
{
    _transforms.update();
    // Set first, because getMatrixInBoneSpace below returns this matrix.
    bone.setMatrix(_transforms.getMatrix());
    if (parent != nullptr)
        bone.setMatrixInSkeletonSpace(bone.getMatrixInBoneSpace() * parent->getMatrixInSkeletonSpace());
    else
        bone.setMatrixInSkeletonSpace(bone.getMatrixInBoneSpace());
}

osgAnimation::Bone *BoneUpdate::parentBone(osgAnimation::Bone &bone)
{
    osgAnimation::Bone *parent = nullptr;
    // Looks at direct parents only; a bone right under the skeleton node gets null and counts as a
    // root.
    for (unsigned i = 0; parent == nullptr && i < bone.getNumParents(); ++i)
        parent = dynamic_cast<osgAnimation::Bone *>(bone.getParent(i));
    return parent;
}
