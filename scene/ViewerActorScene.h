#pragma once

#include "actor/ActorScene.h"
#include "scene/ActorDecorations.h"
#include "scene/DecorationHandle.h"

#include <unordered_map>

class ViewerWidget;

// The actors' decorations in the 3D view, its trajectory switch and its followed main camera.
// Each actor's marker and track are found by name the first time and then held, so that an
// update costs the same whatever the number of actors.
class ViewerActorScene : public ActorScene
{
public:
    explicit ViewerActorScene(ViewerWidget *viewer) : m_viewer(viewer) {}

    void placeGravityMarker(const osgAnimation::Skeleton *skeleton, const osg::Vec3d &centre) override;
    bool trajectoryOn() const override;
    void extendFootTracks(const osgAnimation::Skeleton *skeleton, const osg::Vec3f &left,
                          const osg::Vec3f &right) override;
    void removeDecorations(const osgAnimation::Skeleton *skeleton) override;
    void followActor(const osg::Vec3f &displacement) override;

private:
    struct Held
    {
        DecorationHandle marker{ActorDecorations::markerSuffix};
        DecorationHandle track{ActorDecorations::trackSuffix};
    };

    ViewerWidget *m_viewer;
    std::unordered_map<const osgAnimation::Skeleton *, Held> m_held;
};
