/*
 * Walks an actor's graph depth first and keeps what matches, to be read once accept returns.
 * Transform searches let a later match win, while the manager search keeps its first and then
 * skips the rest.
 */
#include "actor/FinderVisitors.h"

FindSkeletonVisitor::FindSkeletonVisitor(osg::ref_ptr<osgAnimation::Skeleton> *found)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_found(found)
{
}

void FindSkeletonVisitor::apply(osg::Transform &node)
{
    if (auto *skeleton = dynamic_cast<osgAnimation::Skeleton *>(&node))
        *m_found = skeleton;
    // The search goes on below a skeleton, so a nested one would replace it.
    traverse(node);
}

NamedTransformVisitor::NamedTransformVisitor(std::string name, std::function<bool(osg::Transform &)> found)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_name(std::move(name)), m_found(std::move(found))
{
}

void NamedTransformVisitor::apply(osg::Transform &node)
{
    if (node.getName() == m_name && m_found(node))
        return;
    traverse(node);
}

FinderNodeVister::FinderNodeVister(std::string name)
    : NamedTransformVisitor(std::move(name), [this](osg::Transform &node) {
          m_node = &node;
          return true;
      })
{
}

AnimationFinder::AnimationFinder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

void AnimationFinder::apply(osg::Node &node)
{
    if (m_manager)
        return;
    if (auto *manager = dynamic_cast<osgAnimation::AnimationManagerBase *>(node.getUpdateCallback())) {
        m_manager = manager;
        return;
    }
    traverse(node);
}

void AnimationManagerFinder::apply(osg::Node &node)
{
    AnimationFinder::apply(node);
    // The base call traverses through this override, so deeper nodes get here first; the test on
    // m_copy keeps one copy for the whole walk.
    if (!m_copy && AnimationFinder::getManager())
        m_copy = new osgAnimation::BasicAnimationManager(*AnimationFinder::getManager(), osg::CopyOp::SHALLOW_COPY);
}
