/*
 * Stands in for a group's update traversal: the visitor is passed on only to children that do not
 * also have the other group as a direct parent.
 */
#include "scene/UpdateUnsharedChildren.h"

#include <osg/Group>

#include <algorithm>

void UpdateUnsharedChildren::operator()(osg::Node *node, osg::NodeVisitor *visitor)
{
    osg::Group *group = node->asGroup();
    const osg::Group *elsewhere = m_updatedElsewhere.get();
    // Once the other group has been deleted the observer yields null, and the plain traversal
    // reaches all the children again.
    if (group == nullptr || elsewhere == nullptr || visitor->getVisitorType() != osg::NodeVisitor::UPDATE_VISITOR) {
        traverse(node, visitor);
        return;
    }
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        osg::Node *child = group->getChild(i);
        const osg::Node::ParentList &parents = child->getParents();
        if (std::find(parents.begin(), parents.end(), elsewhere) == parents.end())
            child->accept(*visitor);
    }
}
