/*
 * Extends bones' stacked transforms, either with scales that change bone lengths or with named
 * elements that animation channels can drive. osgAnimation pre-multiplies each element in turn, so
 * one pushed later acts closer to the bone's own space. The bones' matrices do not change here;
 * they follow when the stack is next updated. The two channel visitors share prepareBone, which
 * leaves a bone without an UpdateBone callback as it is.
 */
#include "actor/BoneStackVisitors.h"

#include "actor/BoneMeasureVisitors.h"

#include <osgAnimation/Bone>
#include <osgAnimation/StackedQuaternionElement>
#include <osgAnimation/StackedScaleElement>
#include <osgAnimation/StackedTransform>
#include <osgAnimation/StackedTranslateElement>

namespace {

// Names the bone's update callback after the bone, so channels link to it by the bone name.
osgAnimation::StackedTransform *prepareBone(osgAnimation::Bone &bone)
{
    osgAnimation::StackedTransform *stack = stackedTransformOf(bone);
    if (stack)
        bone.getUpdateCallback()->setName(bone.getName());
    return stack;
}

} // namespace

UpdateBoneLength::UpdateBoneLength(std::map<std::string, float> *factors, float hipsOffset)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_factors(factors), m_hipsOffset(hipsOffset)
{
}

// Overriding the Node overload is enough, since the default apply of the more specific node types
// ends up here.
void UpdateBoneLength::apply(osg::Node &node)
{
    auto *bone = dynamic_cast<osgAnimation::Bone *>(&node);
    osgAnimation::StackedTransform *stack = bone ? stackedTransformOf(*bone) : nullptr;
    if (stack) {
        const std::string &name = bone->getName();
        // A name missing from the map is inserted with 0, so the caller's map grows and the bone
        // is not scaled.
        const float f = (*m_factors)[name];
        // Also keeps the inverse below finite.
        if (f > 0) {
            // The bone's own offset was pushed earlier and stays unscaled; the offsets of its
            // children are stretched.
            stack->push_back(new osgAnimation::StackedScaleElement(osg::Vec3(f, f, f)));
            if (name != "LeftHand" && name != "RightHand") {
                // With f = 1.25 a child 0.4 away moves to 0.5, and the child's 0.8 cancels the
                // scale for everything below it. A factor of the child's own multiplies with that.
                const float inverse = static_cast<float>(1.0 / double(f));
                for (unsigned i = 0; i < bone->getNumChildren(); ++i) {
                    auto *child = dynamic_cast<osgAnimation::Bone *>(bone->getChild(i));
                    osgAnimation::StackedTransform *childStack = child ? stackedTransformOf(*child) : nullptr;
                    if (childStack)
                        childStack->push_back(
                            new osgAnimation::StackedScaleElement(osg::Vec3(inverse, inverse, inverse)));
                }
            }
        } else if (name == "Hips") {
            stack->push_back(new osgAnimation::StackedTranslateElement(osg::Vec3(0, 0, m_hipsOffset)));
        }
    }
    traverse(node);
}

getBoneStackVisitor::getBoneStackVisitor(std::string name)
    : NamedTransformVisitor(std::move(name), [this](osg::Transform &node) {
          auto *bone = dynamic_cast<osgAnimation::Bone *>(&node);
          if (!bone)
              return false;
          if (osgAnimation::StackedTransform *stack = prepareBone(*bone)) {
              // Both matrices are copied out as last computed; no update is made here first.
              stackMatrix = stack->getMatrix();
              skeletonMatrix = bone->getMatrixInSkeletonSpace();
              stack->push_back(new osgAnimation::StackedQuaternionElement("MCQuaternion", osg::Quat()));
          }
          // True even for a bone without a stack, whose matrices then stay identity.
          return true;
      })
{
}

getBoneTranslateVisitor::getBoneTranslateVisitor(std::string name)
    : NamedTransformVisitor(std::move(name), [](osg::Transform &node) {
          auto *bone = dynamic_cast<osgAnimation::Bone *>(&node);
          if (!bone)
              return false;
          // The translation acts along axes already turned by the elements before it, so it
          // matters whether a rotation element was pushed earlier.
          if (osgAnimation::StackedTransform *stack = prepareBone(*bone))
              stack->push_back(new osgAnimation::StackedTranslateElement("MCTranslate", osg::Vec3()));
          return true;
      })
{
}
