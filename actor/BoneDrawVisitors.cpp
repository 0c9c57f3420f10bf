/*
 * Walks a skeleton's scene graph, adding drawable shapes under the bones or switching those shapes
 * on and off through node masks. Both visitors act on Transform nodes and then traverse on, so a
 * whole skeleton is handled from one accept call. They share no state, only the rule that a child
 * whose class name is "Bone" belongs to the skeleton and other children hang from it. Each drawing
 * run adds a new set of shapes beside those already there.
 */
#include "actor/BoneDrawVisitors.h"

#include "actor/BoneShapes.h"

#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgAnimation/Bone>

#include <cstring>

namespace {

// Compares the exact class name, so a subclass that reports its own name does not match, where a
// dynamic_cast would.
bool isClass(const osg::Node *node, const char *name)
{
    return std::strcmp(node->className(), name) == 0;
}

} // namespace

showBoneVisitor::showBoneVisitor(bool show) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_show(show) {}

void showBoneVisitor::apply(osg::Transform &node)
{
    if (dynamic_cast<osgAnimation::Bone *>(&node)) {
        // Children are reached directly, because a traversal skips nodes whose mask is 0 and could
        // not show them again.
        for (unsigned i = 0; i < node.getNumChildren(); ++i) {
            osg::Node *child = node.getChild(i);
            // A mask of 0 on a child bone would cut off the whole limb below it.
            if (!isClass(child, "Bone"))
                child->setNodeMask(m_show ? 0xFFFFFFFFu : 0u);
        }
    }
    traverse(node);
}

drawBoneVisitor::drawBoneVisitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

void drawBoneVisitor::apply(osg::Transform &node)
{
    auto *bone = dynamic_cast<osgAnimation::Bone *>(&node);
    if (isClass(&node, "Skeleton")) {
        node.asGroup()->addChild(BoneShapes::createJointAxes());
    } else if (bone && bone->getBoneParent()) {
        // Counted before shapes are added, so the loops and the test below see only the original
        // children.
        const unsigned childCount = bone->getNumChildren();
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->setName("boneGeode");

        double length = 0.0;
        bool hasChildBone = false;
        // The first child bone alone sets the joint size, even when several follow.
        for (unsigned i = 0; i < childCount && !hasChildBone; ++i) {
            osg::Node *child = bone->getChild(i);
            if (isClass(child, "Bone")) {
                hasChildBone = true;
                if (auto *childBone = dynamic_cast<osgAnimation::Bone *>(child))
                    length = childBone->getMatrix().getTrans().length();
            }
        }
        if (!hasChildBone) {
            // An end bone: its own offset gives the joint size.
            length = bone->getMatrix().getTrans().length();
            bone->addChild(BoneShapes::createJointAxes());
            if (bone->getName() == "Head")
                bone->addChild(BoneShapes::createBoneNode());
        }

        osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
        hints->setDetailRatio(0.2f);
        // The radius is a sixteenth of the length: 0.4 gives 0.025.
        geode->addDrawable(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), float(length * 0.0625)), hints));
        for (unsigned i = 0; i < childCount; ++i) {
            if (auto *childBone = dynamic_cast<osgAnimation::Bone *>(bone->getChild(i)))
                geode->addDrawable(BoneShapes::createBoneGeometry(childBone->getMatrix()));
        }
        // For a bone that began with no children the geode stays unattached, and its ref_ptr frees
        // it.
        if (childCount >= 1) {
            bone->addChild(geode);
            bone->addChild(BoneShapes::createJointAxes());
        }
    }
    traverse(node);
}
