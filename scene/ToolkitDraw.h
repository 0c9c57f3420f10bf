#pragma once

#include <QObject>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Matrixd>

// The fixed scene geometry beside the actors: the floor, and the bone and joint shapes of the
// skeleton view. z is up, units are metres.
class ToolkitDraw : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The floor geode "Floor": plane, axis lines, one-metre grid and direction triangle.
    // Keeps the plane in floorPlane.
    osg::Geode *createFloor();

    // A pyramid from the local origin to the translation of m.
    static osg::Geometry *createBoneGeometry(const osg::Matrixd &m);
    // Red, green and blue lines 0.1 long along x, y and z.
    static osg::Geode *createJointAxes();
    // The pyramid of a bone 0.2 long along +x.
    static osg::Geode *createBoneNode();

    // The floor's plane; the floor geode owns it. The view panel and the calibration page
    // switch it by node mask (1 shown, 0 hidden); grid, axis lines and triangle stay.
    osg::Geometry *floorPlane = nullptr;
};
