#include "TestRig.h"

#include <osgAnimation/Bone>
#include <osgAnimation/Skeleton>
#include <osgAnimation/StackedTranslateElement>
#include <osgAnimation/UpdateBone>

#include <map>
#include <string>

namespace {

struct BoneSpec
{
    const char *name;
    const char *parent; // nullptr: child of the skeleton
    osg::Vec3 offset;   // from the parent, metres, Z up
};

const BoneSpec rig[] = {
    {"Hips", nullptr, {0, 0, 0.95f}},
    {"Spine", "Hips", {0, 0, 0.05f}},
    {"Spine1", "Spine", {0, 0, 0.1f}},
    {"Spine2", "Spine1", {0, 0, 0.1f}},
    {"Spine3", "Spine2", {0, 0, 0.1f}},
    {"Spine4", "Spine3", {0, 0, 0.1f}},
    {"Neck", "Spine4", {0, 0, 0.1f}},
    {"Head", "Neck", {0, 0, 0.1f}},
    {"HeadNub", "Head", {0, 0, 0.2f}},
    {"RightShoulder", "Spine4", {-0.05f, 0, 0.05f}},
    {"RightArm", "RightShoulder", {-0.15f, 0, 0}},
    {"RightForeArm", "RightArm", {-0.3f, 0, 0}},
    {"RightHand", "RightForeArm", {-0.25f, 0, 0}},
    {"RightHandMiddleNub", "RightHand", {-0.18f, 0, 0}},
    {"LeftShoulder", "Spine4", {0.05f, 0, 0.05f}},
    {"LeftArm", "LeftShoulder", {0.15f, 0, 0}},
    {"LeftForeArm", "LeftArm", {0.3f, 0, 0}},
    {"LeftHand", "LeftForeArm", {0.25f, 0, 0}},
    {"LeftHandMiddleNub", "LeftHand", {0.18f, 0, 0}},
    {"RightUpLeg", "Hips", {-0.1f, 0, 0}},
    {"RightLeg", "RightUpLeg", {0, 0, -0.45f}},
    {"RightFoot", "RightLeg", {0, 0, -0.42f}},
    {"RightToeBase", "RightFoot", {0, 0.14f, -0.06f}},
    {"LeftUpLeg", "Hips", {0.1f, 0, 0}},
    {"LeftLeg", "LeftUpLeg", {0, 0, -0.45f}},
    {"LeftFoot", "LeftLeg", {0, 0, -0.42f}},
    {"LeftToeBase", "LeftFoot", {0, 0.14f, -0.06f}},
};

} // namespace

osg::ref_ptr<osg::Group> makeTestRig()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::ref_ptr<osgAnimation::Skeleton> skeleton = new osgAnimation::Skeleton;
    skeleton->setName("Skeleton");
    skeleton->setDefaultUpdateCallback();
    root->addChild(skeleton);

    std::map<std::string, osgAnimation::Bone *> bones;
    for (const BoneSpec &spec : rig) {
        osg::ref_ptr<osgAnimation::Bone> bone = new osgAnimation::Bone(spec.name);
        auto *update = new osgAnimation::UpdateBone(spec.name);
        update->getStackedTransforms().push_back(new osgAnimation::StackedTranslateElement("translate", spec.offset));
        bone->setUpdateCallback(update);
        osg::Matrix inSkeleton = osg::Matrix::translate(spec.offset);
        if (spec.parent != nullptr) {
            osgAnimation::Bone *parent = bones.at(spec.parent);
            inSkeleton = inSkeleton * parent->getMatrixInSkeletonSpace();
            parent->addChild(bone);
        } else {
            skeleton->addChild(bone);
        }
        bone->setMatrix(osg::Matrix::translate(spec.offset));
        bone->setMatrixInSkeletonSpace(inSkeleton);
        bone->setInvBindMatrixInSkeletonSpace(osg::Matrix::inverse(inSkeleton));
        bones[spec.name] = bone.get();
    }
    return root;
}
