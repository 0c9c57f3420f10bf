#pragma once

#include <osg/NodeVisitor>
#include <osg/Transform>
#include <osg/ref_ptr>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Bone>
#include <osgAnimation/Skeleton>

#include <functional>
#include <string>

// Visitors that find one node or callback in an actor's graph. Those that match by name stop
// below a match but still visit the other branches, so a later match replaces an earlier one.

// Hands each transform named `name` to `found`, which returns whether to stop below it.
class NamedTransformVisitor : public osg::NodeVisitor
{
public:
    NamedTransformVisitor(std::string name, std::function<bool(osg::Transform &)> found);
    void apply(osg::Transform &node) override;

private:
    std::string m_name;
    std::function<bool(osg::Transform &)> m_found;
};

// The last skeleton met (an actor has one).
class FindSkeletonVisitor : public osg::NodeVisitor
{
public:
    explicit FindSkeletonVisitor(osg::ref_ptr<osgAnimation::Skeleton> *found);
    void apply(osg::Transform &node) override;

private:
    osg::ref_ptr<osgAnimation::Skeleton> *m_found;
};

// Any transform of a name (name label, centre-of-gravity marker).
class FinderNodeVister : public NamedTransformVisitor
{
public:
    explicit FinderNodeVister(std::string name);
    osg::Transform *getNode() const { return m_node; }

private:
    osg::Transform *m_node = nullptr;
};

// The bone of a name; null when the transform of that name is not a bone.
class boneFinderVisitor : public FinderNodeVister
{
public:
    using FinderNodeVister::FinderNodeVister;
    osgAnimation::Bone *getBone() const { return dynamic_cast<osgAnimation::Bone *>(getNode()); }
};

// The first animation manager installed as a node's update callback.
class AnimationFinder : public osg::NodeVisitor
{
public:
    AnimationFinder();
    void apply(osg::Node &node) override;
    osgAnimation::AnimationManagerBase *getManager() const { return m_manager.get(); }

private:
    osg::ref_ptr<osgAnimation::AnimationManagerBase> m_manager;
};

// Like AnimationFinder, but hands back a shallow copy as a BasicAnimationManager, so that an
// actor can install a manager of its own over the template's.
class AnimationManagerFinder : public AnimationFinder
{
public:
    void apply(osg::Node &node) override;
    osgAnimation::BasicAnimationManager *getManager() const { return m_copy.get(); }

private:
    osg::ref_ptr<osgAnimation::BasicAnimationManager> m_copy;
};
