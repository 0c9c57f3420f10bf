#pragma once

#include <osg/NodeCallback>

// The cull of an actor's skeleton in the 3D view: a bone is visited only when something to draw
// hangs below it (the name label, the bone shapes, the foot reporters). The skin follows the
// bones' update, not their cull, so the bare branches, most of the skeleton, cost every view a
// transform and a frustum test per bone for nothing, twice per view as the actor hangs under
// two groups.
class CullDrawnBones : public osg::NodeCallback
{
public:
    // Culls the skeleton of `model` and each of its bones this way.
    static void installIn(osg::Node &model);

    void operator()(osg::Node *node, osg::NodeVisitor *visitor) override;
};
