/*
 * Stands in for the view in actor tests: calls that place, extend, remove or follow something are
 * appended to public vectors in call order, and nothing is drawn. A test lets the actor run and
 * then reads the vectors.
 */
#pragma once

#include "actor/ActorScene.h"

#include <osg/Vec3d>
#include <osg/Vec3f>

#include <vector>

// The view's side of the actors, keeping what they ask of it.
class RecordingScene : public ActorScene
{
public:
    struct Marker
    {
        // Kept as a plain pointer, good for telling which skeleton was meant; the record does not
        // keep the skeleton alive.
        const osgAnimation::Skeleton *skeleton;
        osg::Vec3d centre;
    };
    struct Toes
    {
        const osgAnimation::Skeleton *skeleton;
        osg::Vec3f left;
        osg::Vec3f right;
    };

    void placeGravityMarker(const osgAnimation::Skeleton *skeleton, const osg::Vec3d &centre) override
    {
        markers.push_back({skeleton, centre});
    }
    bool trajectoryOn() const override { return trajectory; }
    void extendFootTracks(const osgAnimation::Skeleton *skeleton, const osg::Vec3f &left,
                          const osg::Vec3f &right) override
    {
        toes.push_back({skeleton, left, right});
    }
    void removeDecorations(const osgAnimation::Skeleton *skeleton) override { removed.push_back(skeleton); }
    void followActor(const osg::Vec3f &displacement) override { followed.push_back(displacement); }

    // The answer trajectoryOn() gives; a test can change it between calls.
    bool trajectory = true;
    std::vector<Marker> markers;
    std::vector<Toes> toes;
    std::vector<const osgAnimation::Skeleton *> removed;
    std::vector<osg::Vec3f> followed;
};
