#pragma once

#include <osg/NodeCallback>
#include <osg/observer_ptr>

namespace osg {
class Group;
}

// The update traversal of a group that shares children with another group which the update
// traversal reaches as well: the shared children are updated there only, once a frame. The
// actor copies hang under the lit group and the model group, and a secondary view's scene
// holds groups of view 0's scene; updating them once per parent and per view would pose
// every actor's bones up to eight times a frame.
class UpdateUnsharedChildren : public osg::NodeCallback
{
public:
    explicit UpdateUnsharedChildren(osg::Group *updatedElsewhere) : m_updatedElsewhere(updatedElsewhere) {}

    void operator()(osg::Node *node, osg::NodeVisitor *visitor) override;

private:
    osg::observer_ptr<osg::Group> m_updatedElsewhere;
};
