#pragma once

#include <osg/MatrixTransform>
#include <osg/ref_ptr>
#include <osgAnimation/Bone>
#include <osgAnimation/RigGeometry>

#include <string>
#include <vector>

// A small stand-in for the actor template model, built in code: a root transform holding a
// skin geode and a skeleton with every bone the actor runtime names (z up, metres). Each bone
// carries an UpdateBone whose stacked transform holds its rest offset from the parent.
namespace testrig {

osg::ref_ptr<osg::MatrixTransform> buildTemplate();

// The template with the name label "actorname" under "Hips", as the scene decorates a copy.
osg::ref_ptr<osg::MatrixTransform> buildDecoratedTemplate();

// Rest offset of a bone from its parent bone, as built.
osg::Vec3 restOffset(const std::string &bone);

// Every skinned mesh below `model`.
std::vector<osgAnimation::RigGeometry *> rigsOf(osg::Node &model);

} // namespace testrig
