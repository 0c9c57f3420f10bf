#pragma once

#include "actor/BoneShapes.h"

#include <QObject>

#include <osg/Geode>
#include <osg/Geometry>

// The fixed scene geometry beside the actors: the floor, and the bone and joint shapes of the
// skeleton view (built by the actor layer). z is up, units are metres.
class ToolkitDraw : public QObject, public BoneShapes
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The floor geode "Floor": plane, axis lines, one-metre grid and direction triangle.
    // Keeps the plane in floorPlane.
    osg::Geode *createFloor();

    // The floor's plane; the floor geode owns it. The view panel and the calibration page
    // switch it by node mask (1 shown, 0 hidden); grid, axis lines and triangle stay.
    osg::Geometry *floorPlane = nullptr;
};
