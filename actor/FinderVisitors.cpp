#include "actor/FinderVisitors.h"

FindSkeletonVisitor::FindSkeletonVisitor(osg::ref_ptr<osgAnimation::Skeleton> *found)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), found_(found)
{
}

void FindSkeletonVisitor::apply(osg::Transform &node)
{
    if (auto *skeleton = dynamic_cast<osgAnimation::Skeleton *>(&node))
        *found_ = skeleton;
    traverse(node);
}

NamedTransformVisitor::NamedTransformVisitor(std::string name, std::function<bool(osg::Transform &)> found)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name_(std::move(name)), found_(std::move(found))
{
}

void NamedTransformVisitor::apply(osg::Transform &node)
{
    if (node.getName() == name_ && found_(node))
        return;
    traverse(node);
}

FinderNodeVister::FinderNodeVister(std::string name)
    : NamedTransformVisitor(std::move(name), [this](osg::Transform &node) {
          node_ = &node;
          return true;
      })
{
}

AnimationFinder::AnimationFinder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

void AnimationFinder::apply(osg::Node &node)
{
    if (manager_)
        return;
    if (auto *manager = dynamic_cast<osgAnimation::AnimationManagerBase *>(node.getUpdateCallback())) {
        manager_ = manager;
        return;
    }
    traverse(node);
}

void AnimationManagerFinder::apply(osg::Node &node)
{
    AnimationFinder::apply(node);
    if (!copy_ && AnimationFinder::getManager())
        copy_ = new osgAnimation::BasicAnimationManager(*AnimationFinder::getManager(), osg::CopyOp::SHALLOW_COPY);
}
