#pragma once

#include <osg/Node>
#include <osg/ref_ptr>

namespace rig {

// The corner-axis model: X red, Y green, Z blue, each one unit long from the origin, unlit.
osg::ref_ptr<osg::Node> buildAxesModel();

} // namespace rig
