#pragma once

#include <osg/NodeVisitor>
#include <osg/Transform>

// Shows or hides what hangs under the bones (bone shapes, joint axes, reporter spheres, the
// name label): every child that is not itself a bone; the bones stay visible.
class showBoneVisitor : public osg::NodeVisitor
{
public:
    explicit showBoneVisitor(bool show);
    void apply(osg::Transform &node) override;

private:
    bool m_show;
};

// Adds the skeleton view's shapes: joint axes on the skeleton; on each bone with a parent
// bone a "boneGeode" with a joint sphere and one pyramid per child bone, plus joint axes.
class drawBoneVisitor : public osg::NodeVisitor
{
public:
    drawBoneVisitor();
    void apply(osg::Transform &node) override;
};
