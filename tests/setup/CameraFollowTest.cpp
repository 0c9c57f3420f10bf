#include "ActorsInScene.h"

#include "actor/ActorItem.h"
#include "actor/ActorModelCallback.h"
#include "actor/ActorScene.h"
#include "actor/ModelConnection.h"
#include "scene/MCManipulator.h"
#include "setup/ActorListDock.h"

namespace {

// The view panel with the device list handed to it, as the program does.
class DevicesInScene : public ActorsInScene
{
protected:
    DevicesInScene() { panel->setCameraFollow(&devices); }

    ActorListDock devices{nullptr};
};

TEST_F(DevicesInScene, FollowMovesTheCameraWithTheActorUntilSwitchedOff)
{
    ASSERT_TRUE(devices.createLiveActor(7));
    osg::ref_ptr<ActorModel> actor = devices.getActorItem(7)->getModel().toStrongRef()->getActorModel();

    osg::ref_ptr<MCManipulator> camera = viewer->getManipulator();
    camera->panSide = osg::Vec3f(0.5f, 0.0f, 0.0f);
    actor->getSkeleton()->setMatrix(osg::Matrixd::translate(1.0, 2.0, 0.0));
    panel->onButtonFollowClick(true);
    EXPECT_TRUE(camera->followLatch);
    EXPECT_EQ(camera->followBase, osg::Vec3f(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(actor->getCallback()->followOrigin, osg::Vec3d(1.0, 2.0, 0.0));

    // Each frame the actor's update hands its displacement since follow began to the view.
    ActorScene::instance()->followActor(osg::Vec3f(0.25f, 1.0f, 0.0f));
    EXPECT_EQ(camera->panSide, osg::Vec3f(0.75f, 1.0f, 0.0f));

    panel->onButtonFollowClick(false);
    EXPECT_FALSE(camera->followLatch);
    ActorScene::instance()->followActor(osg::Vec3f(3.0f, 3.0f, 0.0f));
    EXPECT_EQ(camera->panSide, osg::Vec3f(0.75f, 1.0f, 0.0f)) << "the camera stays where following left it";
}

} // namespace
