#include "ActorsInScene.h"

#include "actor/ActorItem.h"
#include "actor/ActorModelCallback.h"
#include "actor/ActorScene.h"
#include "actor/ModelConnection.h"
#include "scene/MCManipulator.h"
#include "setup/ActorListDock.h"
#include "setup/deviceTreeItem.h"
#include "setup/deviceTreeModel.h"

#include <QTreeView>

#include <map>
#include <vector>

namespace {

// The view panel with the device list handed to it, as the program does.
class DevicesInScene : public ActorsInScene
{
protected:
    DevicesInScene()
    {
        panel->setCameraFollow(&devices);
        devices.setActorPublishers(ActorPublishers(viewer->getActorScene(), nullptr, nullptr, nullptr));
    }

    // Makes the suit's actor row the list's current row; a suit without a row leaves none.
    static void makeCurrent(ActorListDock &list, int suit)
    {
        auto *tree = list.findChild<QTreeView *>();
        auto *model = static_cast<deviceTreeModel *>(tree->model());
        tree->setCurrentIndex(QModelIndex());
        for (int row = 0; row < model->rowCount(); ++row)
            if (int(model->itemAt(model->index(row, 0)).suitNumber) == suit)
                tree->setCurrentIndex(model->index(row, 0));
    }

    ActorListDock devices{nullptr};
};

TEST_F(DevicesInScene, FollowMovesTheCameraWithTheActorUntilSwitchedOff)
{
    ASSERT_TRUE(devices.createLiveActor(7));
    makeCurrent(devices, 7);
    osg::ref_ptr<ActorModel> actor = devices.getActorItem(7)->getConnection().toStrongRef()->getActorModel();

    osg::ref_ptr<MCManipulator> camera = viewer->getManipulator();
    camera->panSide = osg::Vec3f(0.5f, 0.0f, 0.0f);
    actor->getSkeleton()->setMatrix(osg::Matrixd::translate(1.0, 2.0, 0.0));
    panel->onButtonFollowClick(true);
    EXPECT_TRUE(camera->followLatch);
    EXPECT_EQ(camera->followBase, osg::Vec3f(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(actor->getCallback()->followOrigin(), osg::Vec3d(1.0, 2.0, 0.0));

    // Each frame the actor's update hands its displacement since follow began to the view.
    ActorScene *scene = viewer->getActorScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(actor->publishers().scene(), scene) << "the device list hands its actors the view";
    scene->followActor(osg::Vec3f(0.25f, 1.0f, 0.0f));
    EXPECT_EQ(camera->panSide, osg::Vec3f(0.75f, 1.0f, 0.0f));

    panel->onButtonFollowClick(false);
    EXPECT_FALSE(camera->followLatch);
    scene->followActor(osg::Vec3f(3.0f, 3.0f, 0.0f));
    EXPECT_EQ(camera->panSide, osg::Vec3f(0.75f, 1.0f, 0.0f)) << "the camera stays where following left it";
}

// Follow takes the current actor; without one the tree's invisible root stands in, which
// means suit 0, and a suit without an actor follows nothing.
TEST_F(DevicesInScene, FollowTakesTheCurrentActor)
{
    const struct
    {
        const char *name;
        int currentSuit;
        std::vector<uint32_t> suits;
        int followed; // -1: none
    } cases[] = {
        {"none current, no suit 0", -1, {7}, -1},
        {"none current", -1, {0, 7}, 0},
        {"current", 7, {0, 7}, 7},
    };
    for (const auto &c : cases) {
        ActorListDock list{nullptr};
        std::map<uint32_t, osg::ref_ptr<ActorModel>> actors;
        for (uint32_t suit : c.suits) {
            ASSERT_TRUE(list.createLiveActor(suit));
            actors[suit] = list.getActorItem(suit)->getConnection().toStrongRef()->getActorModel();
            actors[suit]->getSkeleton()->setMatrix(osg::Matrixd::translate(suit + 1.0, 0.0, 0.0));
        }
        makeCurrent(list, c.currentSuit);
        list.onSetFollowCurModel(true);
        for (const auto &[suit, actor] : actors) {
            const osg::Vec3d expected = int(suit) == c.followed ? osg::Vec3d(suit + 1.0, 0.0, 0.0) : osg::Vec3d();
            EXPECT_EQ(actor->getCallback()->followOrigin(), expected) << c.name << ", suit " << suit;
        }
    }
}

} // namespace
