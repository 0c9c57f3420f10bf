#pragma once

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Matrixd>

// The bone and joint shapes of the skeleton view, which the actor's drawing visitors hang under
// the bones; the scene's drawing toolkit offers them beside the floor. z is up, units are metres.
class BoneShapes
{
public:
    // A pyramid from the local origin to the translation of m.
    static osg::Geometry *createBoneGeometry(const osg::Matrixd &m);
    // Red, green and blue lines 0.1 long along x, y and z.
    static osg::Geode *createJointAxes();
    // The pyramid of a bone 0.2 long along +x.
    static osg::Geode *createBoneNode();

    // One colour for every vertex of `geometry`.
    static void setOverallColour(osg::Geometry *geometry, const osg::Vec4 &colour);
};
