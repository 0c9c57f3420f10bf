#include "actor/BoneMeasureVisitors.h"

#include <osgAnimation/Bone>
#include <osgAnimation/UpdateBone>

#include <cmath>

osgAnimation::StackedTransform *stackedTransformOf(osgAnimation::Bone &bone)
{
    auto *update = dynamic_cast<osgAnimation::UpdateBone *>(bone.getUpdateCallback());
    return update ? &update->getStackedTransforms() : nullptr;
}

boneTransVisitor::boneTransVisitor(std::map<std::string, osg::Vec3f> *translations)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), translations_(translations)
{
}

void boneTransVisitor::apply(osg::Transform &node)
{
    if (auto *bone = dynamic_cast<osgAnimation::Bone *>(&node))
        (*translations_)[bone->getName()] = bone->getMatrixInSkeletonSpace().getTrans();
    traverse(node);
}

StdInGlbQuatVisitor::StdInGlbQuatVisitor(std::map<std::string, osg::Quat> *rotations)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), rotations_(rotations)
{
}

void StdInGlbQuatVisitor::apply(osg::Transform &node)
{
    if (auto *bone = dynamic_cast<osgAnimation::Bone *>(&node)) {
        if (osgAnimation::StackedTransform *stack = stackedTransformOf(*bone))
            (*rotations_)[bone->getName()] = stack->getMatrix().getRotate();
    }
    traverse(node);
}

InitInGlbQuatVisitor::InitInGlbQuatVisitor(std::map<std::string, osg::Quat> *rotations)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), rotations_(rotations)
{
}

void InitInGlbQuatVisitor::apply(osg::Transform &node)
{
    if (auto *bone = dynamic_cast<osgAnimation::Bone *>(&node))
        (*rotations_)[bone->getName()] = bone->getMatrixInSkeletonSpace().getRotate();
    traverse(node);
}

TSQVisitor::TSQVisitor(std::map<std::string, osg::Vec3f> *translations, std::map<std::string, osg::Vec3f> *scales,
                       std::map<std::string, osg::Quat> *rotations)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), translations_(translations), scales_(scales), rotations_(rotations)
{
}

void TSQVisitor::apply(osg::Transform &node)
{
    auto *bone = dynamic_cast<osgAnimation::Bone *>(&node);
    osgAnimation::StackedTransform *stack = bone ? stackedTransformOf(*bone) : nullptr;
    if (stack) {
        stack->update();
        const osg::Matrixd local = stack->getMatrix();
        bone->setMatrix(local);
        // Parents are visited first, so their skeleton-space matrix is already current.
        const osgAnimation::Bone *parent = bone->getBoneParent();
        const osg::Matrixd inSkeleton = parent ? local * parent->getMatrixInSkeletonSpace() : local;
        bone->setMatrixInSkeletonSpace(inSkeleton);
        const std::string &name = bone->getName();
        (*translations_)[name] = inSkeleton.getTrans();
        (*rotations_)[name] = local.getRotate();
        (*scales_)[name] = local.getScale();
    }
    traverse(node);
}

getBoneLength::getBoneLength(BoneLengthMap *lengths)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), lengths_(lengths)
{
}

void getBoneLength::apply(osg::Transform &node)
{
    auto *bone = dynamic_cast<osgAnimation::Bone *>(&node);
    const osgAnimation::Bone *parent = bone ? bone->getBoneParent() : nullptr;
    if (parent) {
        const std::string &parentName = parent->getName();
        QString key = QString::fromStdString(parentName);
        if (parentName == "Spine1" || parentName == "Neck" || parentName == "LeftHand" || parentName == "RightHand")
            key += QString::fromStdString(bone->getName());
        const osg::Vec3f parentAt = parent->getMatrixInSkeletonSpace().getTrans();
        const osg::Vec3f v = key == QLatin1String("Hips")
                                 ? parentAt
                                 : osg::Vec3f(bone->getMatrixInSkeletonSpace().getTrans()) - parentAt;
        (*lengths_)[key] = {v.x(), v.y(), v.z(), v.length()};
    }
    traverse(node);
}
