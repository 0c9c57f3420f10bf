/*
 * Visits the bones of a skeleton and fills maps with their positions, rotations, scales or
 * lengths. The shared base finds the bones and calls a function for each; the derived visitors
 * only supply that function, which captures the caller's map pointers, so the maps must outlive
 * the visit. Results are keyed by name, and a later bone with the same key overwrites the earlier
 * one. TSQVisitor also writes the bones' matrices, so visitors run after it read the values it
 * computed.
 */
#include "actor/BoneMeasureVisitors.h"

#include <osgAnimation/Bone>
#include <osgAnimation/UpdateBone>

#include <cmath>

osgAnimation::StackedTransform *stackedTransformOf(osgAnimation::Bone &bone)
{
    // The cast gives null for a missing callback as well as for one of another type. The result
    // belongs to the callback and lives no longer than it does.
    auto *update = dynamic_cast<osgAnimation::UpdateBone *>(bone.getUpdateCallback());
    return update ? &update->getStackedTransforms() : nullptr;
}

EveryBoneVisitor::EveryBoneVisitor(std::function<void(osgAnimation::Bone &)> visit)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_visit(std::move(visit))
{
}

void EveryBoneVisitor::apply(osg::Transform &node)
{
    if (auto *bone = dynamic_cast<osgAnimation::Bone *>(&node))
        m_visit(*bone);
    // Runs for transforms that are not bones too, so bones below them are still reached.
    traverse(node);
}

boneTransVisitor::boneTransVisitor(std::map<std::string, osg::Vec3f> *translations)
    : EveryBoneVisitor([translations](osgAnimation::Bone &bone) {
          (*translations)[bone.getName()] = bone.getMatrixInSkeletonSpace().getTrans();
      })
{
}

StdInGlbQuatVisitor::StdInGlbQuatVisitor(std::map<std::string, osg::Quat> *rotations)
    : EveryBoneVisitor([rotations](osgAnimation::Bone &bone) {
          // getMatrix returns the result of the stack's last update(), not of elements changed
          // since. A bone without a stack gets no entry.
          if (osgAnimation::StackedTransform *stack = stackedTransformOf(bone))
              (*rotations)[bone.getName()] = stack->getMatrix().getRotate();
      })
{
}

InitInGlbQuatVisitor::InitInGlbQuatVisitor(std::map<std::string, osg::Quat> *rotations)
    : EveryBoneVisitor([rotations](osgAnimation::Bone &bone) {
          (*rotations)[bone.getName()] = bone.getMatrixInSkeletonSpace().getRotate();
      })
{
}

TSQVisitor::TSQVisitor(std::map<std::string, osg::Vec3f> *translations, std::map<std::string, osg::Vec3f> *scales,
                       std::map<std::string, osg::Quat> *rotations)
    : EveryBoneVisitor([translations, scales, rotations](osgAnimation::Bone &bone) {
          osgAnimation::StackedTransform *stack = stackedTransformOf(bone);
          // Such a bone keeps its matrices, and its child bones are still placed relative to them.
          if (!stack)
              return;
          // Must come before getMatrix, which would otherwise return the product from an earlier
          // update.
          stack->update();
          const osg::Matrixd local = stack->getMatrix();
          bone.setMatrix(local);
          // Parents are visited first, so their skeleton-space matrix is already current.
          const osgAnimation::Bone *parent = bone.getBoneParent();
          // OSG multiplies row vectors, so the local matrix stands on the left. A local offset of
          // (0,0,1) under an unrotated, unscaled parent at (0,0,2) gives (0,0,3).
          const osg::Matrixd inSkeleton = parent ? local * parent->getMatrixInSkeletonSpace() : local;
          bone.setMatrixInSkeletonSpace(inSkeleton);
          const std::string &name = bone.getName();
          (*translations)[name] = inSkeleton.getTrans();
          (*rotations)[name] = local.getRotate();
          (*scales)[name] = local.getScale();
      })
{
}

getBoneLength::getBoneLength(BoneLengthMap *lengths)
    : EveryBoneVisitor([lengths](osgAnimation::Bone &bone) {
          const osgAnimation::Bone *parent = bone.getBoneParent();
          if (!parent)
              return;
          const std::string &parentName = parent->getName();
          QString key = QString::fromStdString(parentName);
          // With the parent's name alone, the children of these bones would overwrite each other's
          // entries.
          if (parentName == "Spine1" || parentName == "Neck" || parentName == "LeftHand" || parentName == "RightHand")
              key += QString::fromStdString(bone.getName());
          const osg::Vec3f parentAt = parent->getMatrixInSkeletonSpace().getTrans();
          // A parent at (0,0,1) and a bone at (0,0,1.5) store {0, 0, 0.5, 0.5}. For "Hips" each
          // child writes the same value, so their order does not matter.
          const osg::Vec3f v = key == QLatin1String("Hips")
                                   ? parentAt
                                   : osg::Vec3f(bone.getMatrixInSkeletonSpace().getTrans()) - parentAt;
          (*lengths)[key] = {v.x(), v.y(), v.z(), v.length()};
      })
{
}
