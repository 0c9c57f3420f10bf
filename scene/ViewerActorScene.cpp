#include "scene/ViewerActorScene.h"

#include "scene/MCManipulator.h"
#include "scene/ViewerWidget.h"

osg::Group *ViewerActorScene::gravityGroup()
{
    return m_viewer->getGravityGroup().get();
}

osg::Group *ViewerActorScene::trackGroup()
{
    return m_viewer->getTrackGroup().get();
}

bool ViewerActorScene::trajectoryOn() const
{
    return m_viewer->trajectoryOn != 0;
}

void ViewerActorScene::followActor(const osg::Vec3f &displacement)
{
    const osg::ref_ptr<MCManipulator> manipulator = m_viewer->getManipulator();
    if (manipulator && manipulator->followLatch)
        manipulator->panSide = manipulator->followBase + displacement;
}
