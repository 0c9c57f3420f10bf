#include "ActorsInScene.h"

#include "actor/ModelConnection.h"
#include "animation/AnimationReplay.h"

namespace {

// The view panel with the replay handed to it, as the program does.
class ReplayInScene : public ActorsInScene
{
protected:
    ReplayInScene() { panel->setReplay(&replay); }

    AnimationReplay replay;
};

TEST_F(ReplayInScene, ClearTracksEmptiesLiveTracksAndKeepsReplayedOnes)
{
    osg::Node *live = skeletonOf(viewer->addActorModel("Live", 0));
    osg::ref_ptr<osg::Node> firstTake = viewer->addActorModel("Import", 1);
    osg::ref_ptr<osg::Node> secondTake = viewer->addActorModel("Import", 1);
    replay.replayModels["a.RAW"] = new ActorModel(firstTake.get());
    replay.replayModels["b.RAW"] = new ActorModel(secondTake.get());
    osg::Node *takes[] = {skeletonOf(firstTake.get()), skeletonOf(secondTake.get())};
    for (osg::Node *skeleton : {live, takes[0], takes[1]})
        viewer->updateTrack(skeleton, points({{0, 0, 0}, {1, 0, 0}}).get(), points({{0, 0, 0}, {0, 1, 0}}).get());
    viewer->trajectoryOn = 1;
    viewer->getTrackGroup()->setNodeMask(1);

    viewer->clearTracks();
    EXPECT_EQ(viewer->trajectoryOn, 0);
    EXPECT_EQ(viewer->getTrackGroup()->getNodeMask(), 0u);
    EXPECT_EQ(strip(live, 0)->size(), 0u);
    EXPECT_EQ(strip(live, 1)->size(), 0u);
    for (osg::Node *take : takes) {
        EXPECT_EQ(strip(take, 0)->size(), 2u);
        EXPECT_EQ(strip(take, 1)->size(), 2u);
    }
    EXPECT_EQ(viewer->getTrackGroup()->getNumChildren(), 3u);
    replay.replayModels.clear();
}

TEST_F(ReplayInScene, ModeSwitchShowsLiveOrReplayedActors)
{
    osg::ref_ptr<ActorModel> live = new ActorModel(viewer->addActorModel("Actor1(Live)", 0).get());
    auto connection = QSharedPointer<ModelConnection>::create();
    connection->setActorModel(live.get());
    connection->setMode(ModelConnection::Bone);
    replay.addConnection(connection);
    osg::ref_ptr<ActorModel> take = new ActorModel(viewer->addActorModel("Import", 1).get());
    replay.replayModels["take.RAW"] = take;
    osg::Node *liveSkeleton = live->getSkeleton().get();
    osg::Node *takeSkeleton = take->getSkeleton().get();

    for (int round = 0; round < 2; ++round) {
        panel->setReplayMode(true);
        EXPECT_EQ(panel->replayMode, 1);
        EXPECT_EQ(connection->getMode(), int(ModelConnection::Idle));
        EXPECT_EQ(live->model->getNodeMask(), 0u);
        EXPECT_EQ(track(liveSkeleton)->getNodeMask(), 0u);
        EXPECT_EQ(marker(liveSkeleton)->getNodeMask(), 0u);
        EXPECT_EQ(take->model->getNodeMask(), 1u);
        EXPECT_EQ(track(takeSkeleton)->getNodeMask(), 1u);
        EXPECT_EQ(marker(takeSkeleton)->getNodeMask(), 1u);
    }
    panel->setReplayMode(false);
    EXPECT_EQ(panel->replayMode, 0);
    EXPECT_EQ(connection->getMode(), int(ModelConnection::Bone));
    EXPECT_EQ(live->model->getNodeMask(), 1u);
    EXPECT_EQ(track(liveSkeleton)->getNodeMask(), 1u);
    EXPECT_EQ(take->model->getNodeMask(), 0u);
    EXPECT_EQ(marker(takeSkeleton)->getNodeMask(), 0u);

    // A connection that no longer exists is skipped.
    connection.reset();
    panel->setReplayMode(true);
    EXPECT_EQ(take->model->getNodeMask(), 1u);
    replay.replayModels.clear();
}

} // namespace
