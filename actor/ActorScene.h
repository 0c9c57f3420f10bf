#pragma once

#include <osg/Vec3d>
#include <osg/Vec3f>

namespace osgAnimation {
class Skeleton;
}

// What an actor asks of the 3D view, without depending on it: operations on the decorations the
// view keeps for it (its centre-of-gravity marker and foot tracks, known to the view by the
// actor's skeleton), the trajectory switch and the camera that may follow an actor. The view
// implements it, names and draws the decorations; the program hands it to the actors
// (ActorPublishers). Without one an actor is posed undecorated. GUI thread only.
class ActorScene
{
public:
    virtual ~ActorScene() = default;

    // Moves the actor's centre-of-gravity marker to `centre` and its ground point below it.
    virtual void placeGravityMarker(const osgAnimation::Skeleton *skeleton, const osg::Vec3d &centre) = 0;
    // Whether the live actors extend their foot tracks.
    virtual bool trajectoryOn() const = 0;
    // Extends the actor's left and right foot tracks to the toes' positions, by the rule every
    // track is drawn by.
    virtual void extendFootTracks(const osgAnimation::Skeleton *skeleton, const osg::Vec3f &left,
                                  const osg::Vec3f &right) = 0;
    // Takes the actor's marker and foot tracks out of the view.
    virtual void removeDecorations(const osgAnimation::Skeleton *skeleton) = 0;
    // Moves the followed camera to its follow base plus `displacement` when its latch is set.
    virtual void followActor(const osg::Vec3f &displacement) = 0;
};
