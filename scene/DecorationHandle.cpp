/*
 * Caches a decoration node through a weak reference, so that a frame can skip the search by name;
 * the cached node is checked before use and looked up again when the check fails.
 */
#include "scene/DecorationHandle.h"

#include "scene/ActorDecorations.h"

osg::MatrixTransform *DecorationHandle::in(osg::Group *group, const osgAnimation::Skeleton *skeleton)
{
    if (group == nullptr || skeleton == nullptr)
        return nullptr;
    osg::ref_ptr<osg::MatrixTransform> held;
    // A deleted node fails the lock; one moved, shared or emptied fails the rest. `skeleton` is
    // not compared, so a handle must stay with one actor.
    if (m_node.lock(held) && held->getNumParents() == 1 && held->getParent(0) == group && held->getNumChildren() > 0)
        return held.get(); // the group keeps it
    osg::MatrixTransform *found = find(group, ActorDecorations::nameOf(skeleton, m_suffix), true);
    m_node = found;
    return found;
}

osg::MatrixTransform *DecorationHandle::find(osg::Group *group, const std::string &name, bool needsChild)
{
    if (!group)
        return nullptr;
    for (unsigned int i = 0; i < group->getNumChildren(); ++i) {
        auto *transform = dynamic_cast<osg::MatrixTransform *>(group->getChild(i));
        if (transform && transform->getName() == name && (!needsChild || transform->getNumChildren() > 0))
            return transform;
    }
    return nullptr;
}
