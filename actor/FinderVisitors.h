#pragma once

#include <osg/NodeVisitor>
#include <osg/Transform>
#include <osg/ref_ptr>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Bone>
#include <osgAnimation/Skeleton>

#include <string>

// Visitors that find one node or callback in an actor's graph. Those that match by name stop
// below a match but still visit the other branches, so a later match replaces an earlier one.

// The last skeleton met (an actor has one).
class FindSkeletonVisitor : public osg::NodeVisitor
{
public:
    explicit FindSkeletonVisitor(osg::ref_ptr<osgAnimation::Skeleton> *found);
    void apply(osg::Transform &node) override;

private:
    osg::ref_ptr<osgAnimation::Skeleton> *found_;
};

// The bone of a name; null when the transform of that name is not a bone.
class boneFinderVisitor : public osg::NodeVisitor
{
public:
    explicit boneFinderVisitor(std::string name);
    void apply(osg::Transform &node) override;
    osgAnimation::Bone *getBone() const { return bone_; }

private:
    std::string name_;
    osgAnimation::Bone *bone_ = nullptr;
};

// Any transform of a name (name label, centre-of-gravity marker).
class FinderNodeVister : public osg::NodeVisitor
{
public:
    explicit FinderNodeVister(std::string name);
    void apply(osg::Transform &node) override;
    osg::Transform *getNode() const { return node_; }

private:
    std::string name_;
    osg::Transform *node_ = nullptr;
};

// The first animation manager installed as a node's update callback.
class AnimationFinder : public osg::NodeVisitor
{
public:
    AnimationFinder();
    void apply(osg::Node &node) override;
    osgAnimation::AnimationManagerBase *getManager() const { return manager_.get(); }

private:
    osg::ref_ptr<osgAnimation::AnimationManagerBase> manager_;
};

// Like AnimationFinder, but hands back a shallow copy as a BasicAnimationManager, so that an
// actor can install a manager of its own over the template's.
class AnimationManagerFinder : public osg::NodeVisitor
{
public:
    AnimationManagerFinder();
    void apply(osg::Node &node) override;
    osgAnimation::BasicAnimationManager *getManager() const { return manager_.get(); }

private:
    osg::ref_ptr<osgAnimation::BasicAnimationManager> manager_;
};
