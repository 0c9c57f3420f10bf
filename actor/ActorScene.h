#pragma once

#include <osg/Vec3f>

namespace osg {
class Group;
}

// What an actor's per-frame update needs of the 3D view, without depending on it: the groups
// that hold the actors' centre-of-gravity markers and foot tracks, the trajectory switch and
// the camera that may follow an actor. The view implements it and the program hands it to the
// actors (ActorPublishers); without one the update poses the actor and skips the decorations.
class ActorScene
{
public:
    virtual ~ActorScene() = default;

    virtual osg::Group *gravityGroup() = 0;
    virtual osg::Group *trackGroup() = 0;
    virtual bool trajectoryOn() const = 0;
    // Moves the followed camera to its follow base plus `displacement` when its latch is set.
    virtual void followActor(const osg::Vec3f &displacement) = 0;
};
