/*
 * Shortens the cull of a skeleton: one shared callback sits on the skeleton and its bones, and at
 * each of them it passes over child bones with nothing to draw below. This is tested anew at each
 * cull, so attaching, removing or hiding a shape needs no new installIn.
 */
#include "scene/CullDrawnBones.h"

#include <osg/NodeVisitor>
#include <osgAnimation/Bone>
#include <osgAnimation/Skeleton>

namespace {

bool isBone(const osg::Node &node)
{
    return dynamic_cast<const osgAnimation::Bone *>(&node) != nullptr;
}

// Whether the cull would draw something at or below `node`; anything but a bone counts.
bool drawsBelow(const osg::Node &node, const osg::NodeVisitor &visitor)
{
    // A masked-off node hides all that hangs below it, so a bone whose shapes are hidden counts as
    // bare.
    if (!visitor.validNodeMask(node))
        return false;
    if (!isBone(node))
        return true;
    const osg::Group &bone = *node.asGroup();
    for (unsigned i = 0; i < bone.getNumChildren(); ++i) {
        if (drawsBelow(*bone.getChild(i), visitor))
            return true;
    }
    return false;
}

} // namespace

void CullDrawnBones::installIn(osg::Node &model)
{
    class Installer : public osg::NodeVisitor
    {
    public:
        explicit Installer(CullDrawnBones *cull) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_cull(cull) {}
        void apply(osg::Transform &node) override
        {
            if (dynamic_cast<osgAnimation::Skeleton *>(&node) != nullptr || isBone(node))
                node.setCullCallback(m_cull);
            traverse(node);
        }

    private:
        CullDrawnBones *m_cull;
    };
    // This reference keeps the callback alive until the nodes take their own; Installer holds a
    // plain pointer.
    const osg::ref_ptr<CullDrawnBones> cull = new CullDrawnBones;
    Installer installer(cull.get());
    model.accept(installer);
}

void CullDrawnBones::operator()(osg::Node *node, osg::NodeVisitor *visitor)
{
    osg::Group *group = node->asGroup();
    if (group == nullptr || visitor->getVisitorType() != osg::NodeVisitor::CULL_VISITOR) {
        traverse(node, visitor);
        return;
    }
    // Stands in for traverse: the cull visitor has already applied this node's transform, so just
    // the children are left.
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        osg::Node *child = group->getChild(i);
        if (!isBone(*child) || drawsBelow(*child, *visitor))
            child->accept(*visitor);
    }
}
