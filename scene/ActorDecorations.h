#pragma once

#include <osg/Array>
#include <osg/AutoTransform>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <string>

// The nodes with which the 3D view decorates each actor: the floating name label, the foot
// trajectory (two line strips) and the centre-of-gravity marker. The per-frame update and the
// replay find the trajectory and the marker again by name (DecorationHandle): the actor's
// decoration key followed by "track" or "gravity".
class ActorDecorations
{
public:
    // The label: a screen-facing, screen-scaled text at `position` without depth test.
    static osg::ref_ptr<osg::AutoTransform> createNameText(const osg::Vec3f &position, const std::wstring &text,
                                                           float characterSize, const std::string &fontFile);
    // The trajectory transform key + "track" around the two strips "geomLeftTrack" and
    // "geomRightTrack", which take the arrays over.
    static osg::ref_ptr<osg::MatrixTransform> createTrack(const std::string &key, osg::Vec3Array *left,
                                                          osg::Vec3Array *right, unsigned int visible);
    // The marker transform key + "gravity": the ball "gravity" and its ground disk "gravityPt".
    static osg::ref_ptr<osg::MatrixTransform> createGravityPoint(const std::string &key);

    // A strip of a trajectory transform by name; null when missing or without primitives.
    static osg::Geometry *strip(osg::MatrixTransform *track, const char *name);
    // Appends the first point, then every point farther than 0.02 from that first point.
    static void appendPoints(osg::Geometry *strip, const osg::Vec3Array &points);
    static void clearStrip(osg::Geometry *strip);
};
