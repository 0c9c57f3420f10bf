/*
 * Carries the results of the actors' updates into the 3D view: gravity markers, foot tracks and
 * the camera's pan, with decoration handles kept per skeleton.
 */
#include "scene/ViewerActorScene.h"

#include "scene/MCManipulator.h"
#include "scene/ViewerWidget.h"

#include <osgAnimation/Skeleton>

void ViewerActorScene::placeGravityMarker(const osgAnimation::Skeleton *skeleton, const osg::Vec3d &centre)
{
    if (!skeleton)
        return;
    if (osg::MatrixTransform *marker = m_held[skeleton].marker.in(m_viewer->getGravityGroup().get(), skeleton))
        ActorDecorations::placeGravityMarker(*marker, centre);
}

bool ViewerActorScene::trajectoryOn() const
{
    return m_viewer->trajectoryOn != 0;
}

void ViewerActorScene::extendFootTracks(const osgAnimation::Skeleton *skeleton, const osg::Vec3f &left,
                                        const osg::Vec3f &right)
{
    if (!skeleton)
        return;
    osg::MatrixTransform *track = m_held[skeleton].track.in(m_viewer->getTrackGroup().get(), skeleton);
    if (!track)
        return;
    ActorDecorations::extendStrip(ActorDecorations::strip(track, ActorDecorations::Foot::Left), &left, 1);
    ActorDecorations::extendStrip(ActorDecorations::strip(track, ActorDecorations::Foot::Right), &right, 1);
}

void ViewerActorScene::removeDecorations(const osgAnimation::Skeleton *skeleton)
{
    // The map is keyed by address, so the handles must go along with the decorations; a later
    // skeleton at the same address then starts with fresh ones.
    m_held.erase(skeleton);
    m_viewer->removeTrack(skeleton);
    m_viewer->removeGravityPoint(skeleton);
}

void ViewerActorScene::followActor(const osg::Vec3f &displacement)
{
    const osg::ref_ptr<MCManipulator> manipulator = m_viewer->getManipulator();
    // The displacement counts from followBase and does not add up: a base x of 1.0 and a
    // displacement of 0.5 give 1.5 however often this is called.
    if (manipulator && manipulator->followLatch)
        manipulator->panSide = manipulator->followBase + displacement;
}
