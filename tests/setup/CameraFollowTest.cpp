#include "ActorsInScene.h"

#include "actor/ActorItem.h"
#include "actor/ActorModelCallback.h"
#include "actor/ActorScene.h"
#include "actor/ModelConnection.h"
#include "scene/MCManipulator.h"
#include "setup/ActorListDock.h"

#include <map>
#include <vector>

namespace {

// The view panel with the device list handed to it, as the program does.
class DevicesInScene : public ActorsInScene
{
protected:
    DevicesInScene()
    {
        AppContext::instance()->actorListDock = &devices;
        panel->setCameraFollow(&devices);
    }
    ~DevicesInScene() override
    {
        panel->setCameraFollow(nullptr);
        AppContext::instance()->actorListDock = nullptr;
    }

    ActorListDock devices;
};

TEST_F(DevicesInScene, FollowMovesTheCameraWithTheActorUntilSwitchedOff)
{
    osg::ref_ptr<ActorModel> actor = new ActorModel(viewer->addActorModel("Actor1(Live)", 0).get());
    auto connection = QSharedPointer<ModelConnection>::create();
    connection->setActorModel(actor.get());
    auto item = QSharedPointer<ActorItem>::create(nullptr, 7, QStringLiteral("Actor1(Live)"));
    item->setConnection(connection);
    devices.actorItems[7] = item;
    devices.currentSuit = 7;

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

// Follow takes the actor of the current row; without a current row the tree's invisible root
// stands in, which means suit 0, and a suit without an actor follows nothing.
TEST_F(DevicesInScene, FollowTakesTheCurrentRowsActor)
{
    const struct
    {
        const char *name;
        int currentSuit;
        std::vector<int> suits;
        int followed;  // -1: none
    } cases[] = {{"no row, no suit 0", -1, {7}, -1},
                 {"no row", -1, {0, 7}, 0},
                 {"current row", 7, {0, 7}, 7},
                 {"row without an actor", 5, {0, 7}, -1}};
    for (const auto &c : cases) {
        std::map<int, osg::ref_ptr<ActorModel>> actors;
        std::vector<QSharedPointer<ModelConnection>> connections;
        devices.actorItems.clear();
        for (int suit : c.suits) {
            osg::ref_ptr<ActorModel> actor = new ActorModel(viewer->addActorModel("Actor", 0).get());
            actor->getSkeleton()->setMatrix(osg::Matrixd::translate(double(suit) + 1.0, 0.0, 0.0));
            connections.push_back(QSharedPointer<ModelConnection>::create());
            connections.back()->setActorModel(actor.get());
            auto item = QSharedPointer<ActorItem>::create(nullptr, suit, QStringLiteral("Actor"));
            item->setConnection(connections.back());
            devices.actorItems[suit] = item;
            actors[suit] = actor;
        }
        devices.currentSuit = c.currentSuit;
        devices.onSetFollowCurModel(true);
        for (const auto &[suit, actor] : actors) {
            const osg::Vec3d expected = suit == c.followed ? osg::Vec3d(suit + 1.0, 0.0, 0.0) : osg::Vec3d();
            EXPECT_EQ(actor->getCallback()->followOrigin, expected) << c.name << ", suit " << suit;
        }
    }
    devices.actorItems.clear();
}

} // namespace
