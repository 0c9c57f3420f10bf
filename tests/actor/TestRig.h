#pragma once

#include <osg/Group>
#include <osg/ref_ptr>

// A small character model built in code: a Skeleton with the rig's bone names and hierarchy
// (Hips, the 23 driven and fixed bones, the nubs), each bone with its UpdateBone callback and a
// stacked translation, as the template model has them.
osg::ref_ptr<osg::Group> makeTestRig();
