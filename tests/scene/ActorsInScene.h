/*
 * Gives scene tests a complete view with one actor template loaded, and ways to find what the view
 * made for an actor. The constructor registers the panel and its view in AppContext before it
 * loads the template. From a copy the view returned, a test gets the skeleton, with it the track
 * or marker, and from the track the vertices of either foot.
 */
#pragma once

#include "SceneFixtures.h"

#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "scene/ActorDecorations.h"
#include "scene/MainView.h"
#include "scene/ViewerWidget.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

// The view panel with its 3D view and a loaded template, registered as the program does.
class ActorsInScene : public ::testing::Test
{
protected:
    ActorsInScene()
    {
        panel = std::make_unique<MainView>();
        viewer = panel->viewerWidget;
        AppContext::instance()->mainView = panel.get();
        AppContext::instance()->viewerWidget = viewer;
        viewer->loadDefaultModel(scenefixtures::writeActorTemplate(dir.path()));
    }
    ~ActorsInScene() override
    {
        // The destructor body runs before the members are destroyed, so AppContext never keeps a
        // pointer to a dead panel.
        AppContext::instance()->mainView = nullptr;
        AppContext::instance()->viewerWidget = nullptr;
    }

    static osg::ref_ptr<osg::Vec3Array> points(std::initializer_list<osg::Vec3> list)
    {
        return new osg::Vec3Array(list.begin(), list.end());
    }
    static osg::Node *skeletonOf(osg::Node *copy)
    {
        // The wrapper is gone on return; the skeleton lives only as long as something else holds
        // the copy.
        osg::ref_ptr<ActorModel> actor = new ActorModel(copy);
        return actor->getSkeleton().get();
    }
    osg::MatrixTransform *track(osg::Node *skeleton) const
    {
        return find(viewer->getTrackGroup().get(), skeleton, "track");
    }
    osg::MatrixTransform *marker(osg::Node *skeleton) const
    {
        return find(viewer->getGravityGroup().get(), skeleton, "gravity");
    }
    // Returns null when no child has the name, which tests read as "removed".
    static osg::MatrixTransform *find(osg::Group *group, osg::Node *skeleton, const char *suffix)
    {
        const std::string name = ActorDecorations::nameOf(static_cast<osgAnimation::Skeleton *>(skeleton), suffix);
        for (unsigned int i = 0; i < group->getNumChildren(); ++i) {
            if (group->getChild(i)->getName() == name)
                return group->getChild(i)->asTransform()->asMatrixTransform();
        }
        return nullptr;
    }
    osg::Vec3Array *strip(osg::Node *skeleton, int index) const
    {
        osg::Geometry *geometry = track(skeleton)->getChild(0)->asGeode()->getDrawable(index)->asGeometry();
        auto *vertices = static_cast<osg::Vec3Array *>(geometry->getVertexArray());
        // Checked on each access: vertices beyond the primitive's count would be stored but not
        // drawn. The track must exist.
        EXPECT_EQ(static_cast<osg::DrawArrays *>(geometry->getPrimitiveSet(0))->getCount(), GLsizei(vertices->size()));
        return vertices;
    }

    // Declared first and so destroyed last: the template's directory outlives the panel.
    QTemporaryDir dir;
    std::unique_ptr<MainView> panel;
    ViewerWidget *viewer = nullptr;
};
