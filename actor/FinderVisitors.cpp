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

boneFinderVisitor::boneFinderVisitor(std::string name)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name_(std::move(name))
{
}

void boneFinderVisitor::apply(osg::Transform &node)
{
    if (node.getName() == name_) {
        bone_ = dynamic_cast<osgAnimation::Bone *>(&node);
        return;
    }
    traverse(node);
}

FinderNodeVister::FinderNodeVister(std::string name)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name_(std::move(name))
{
}

void FinderNodeVister::apply(osg::Transform &node)
{
    if (node.getName() == name_) {
        node_ = &node;
        return;
    }
    traverse(node);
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

AnimationManagerFinder::AnimationManagerFinder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

void AnimationManagerFinder::apply(osg::Node &node)
{
    if (manager_)
        return;
    if (auto *manager = dynamic_cast<osgAnimation::AnimationManagerBase *>(node.getUpdateCallback())) {
        manager_ = new osgAnimation::BasicAnimationManager(*manager, osg::CopyOp::SHALLOW_COPY);
        return;
    }
    traverse(node);
}
