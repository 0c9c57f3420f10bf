#pragma once

#include <osg/Array>
#include <osg/AutoTransform>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <cstddef>
#include <string>

namespace osgAnimation {
class Skeleton;
}

// The nodes with which the 3D view decorates each actor: the floating name label, the foot
// trajectory (two line strips) and the centre-of-gravity marker, and the rules by which they are
// drawn. The trajectory and the marker are found again by name (DecorationHandle): the actor's
// key followed by a suffix.
class ActorDecorations
{
public:
    enum class Foot { Left, Right };

    static constexpr const char *trackSuffix = "track";
    static constexpr const char *markerSuffix = "gravity";

    // The name of an actor's trajectory or marker transform: the address of the actor's skeleton
    // in full hexadecimal, so no two actors share one, followed by `suffix`.
    static std::string nameOf(const osgAnimation::Skeleton *skeleton, const char *suffix);

    // The label: a screen-facing, screen-scaled text at `position` without depth test.
    static osg::ref_ptr<osg::AutoTransform> createNameText(const osg::Vec3f &position, const std::wstring &text,
                                                           float characterSize, const std::string &fontFile);
    // The actor's trajectory transform around the two strips "geomLeftTrack" and
    // "geomRightTrack", which take the arrays over.
    static osg::ref_ptr<osg::MatrixTransform> createTrack(const osgAnimation::Skeleton *skeleton, osg::Vec3Array *left,
                                                          osg::Vec3Array *right, unsigned int visible);
    // The actor's marker transform: the ball "gravity" and its ground disk "gravityPt".
    static osg::ref_ptr<osg::MatrixTransform> createGravityPoint(const osgAnimation::Skeleton *skeleton);

    // The ball of a marker transform at `centre`, its ground disk below it on the floor.
    static void placeGravityMarker(osg::MatrixTransform &marker, const osg::Vec3d &centre);
    // A foot's strip of a trajectory transform; null when missing or without primitives.
    static osg::Geometry *strip(osg::MatrixTransform *track, Foot foot);
    // The one rule of every foot track, live or replayed: a point is appended when the strip is
    // empty or the point lies farther than 0.02 from the strip's last vertex, so a foot that
    // stands adds nothing and a path that comes back keeps its way back.
    static void extendStrip(osg::Geometry *strip, const osg::Vec3f *points, std::size_t count);
    static void clearStrip(osg::Geometry *strip);
};
