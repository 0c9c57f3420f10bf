#include "SceneFixtures.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ActorScene.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "animation/AnimationReplay.h"
#include "animation/SceneAnimationManager.h"
#include "scene/MCManipulator.h"
#include "scene/MainView.h"
#include "scene/ViewerWidget.h"
#include "setup/ActorListDock.h"

#include <osg/AutoTransform>
#include <osg/Geode>
#include <osg/observer_ptr>
#include <osgText/Text>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

osg::ref_ptr<osg::Vec3Array> points(std::initializer_list<osg::Vec3> list)
{
    return new osg::Vec3Array(list.begin(), list.end());
}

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
        AppContext::instance()->animationReplay = &replay;
        AppContext::instance()->actorListDock = &devices;
        viewer->loadDefaultModel(scenefixtures::writeActorTemplate(dir.path()));
    }
    ~ActorsInScene() override
    {
        AppContext::instance()->mainView = nullptr;
        AppContext::instance()->viewerWidget = nullptr;
        AppContext::instance()->animationReplay = nullptr;
        AppContext::instance()->actorListDock = nullptr;
    }

    static osg::Node *skeletonOf(osg::Node *copy)
    {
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
    static osg::MatrixTransform *find(osg::Group *group, osg::Node *skeleton, const char *suffix)
    {
        const std::string name =
            ActorModel::decorationKey(static_cast<osgAnimation::Skeleton *>(skeleton)) + suffix;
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
        EXPECT_EQ(static_cast<osg::DrawArrays *>(geometry->getPrimitiveSet(0))->getCount(), GLsizei(vertices->size()));
        return vertices;
    }

    QTemporaryDir dir;
    AnimationReplay replay;
    ActorListDock devices;
    std::unique_ptr<MainView> panel;
    ViewerWidget *viewer = nullptr;
};

} // namespace

TEST_F(ActorsInScene, TemplateActorJoinsTheReplayClock)
{
    ASSERT_TRUE(viewer->getTemplateModel());
    EXPECT_EQ(viewer->getSceneAnimationManager()->actors.size(), 1u);

    ViewerWidget bare;
    EXPECT_FALSE(bare.addActorModel("nobody", 0)) << "no template, no actor";
    EXPECT_EQ(bare.getModelGroup()->getNumChildren(), 0u);
}

// The replay clock lists the template's actor by raw pointer: loading a template again keeps
// the first one alive.
TEST_F(ActorsInScene, SecondTemplateKeepsTheFirstActorListed)
{
    const std::vector<ActorModel *> &listed = viewer->getSceneAnimationManager()->actors;
    ASSERT_EQ(listed.size(), 1u);
    const osg::observer_ptr<ActorModel> first(listed.front());
    viewer->loadDefaultModel(scenefixtures::writeActorTemplate(dir.path()));
    ASSERT_EQ(listed.size(), 2u);
    osg::ref_ptr<ActorModel> alive;
    EXPECT_TRUE(first.lock(alive));
    EXPECT_EQ(alive.get(), listed.front());
}

TEST_F(ActorsInScene, CopyCarriesTheNameLabelUnderHips)
{
    osg::ref_ptr<osg::Node> copy = viewer->addActorModel(QStringLiteral("Actor1(Live)"), 0);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, viewer->getTemplateModel());
    EXPECT_TRUE(viewer->getModelGroup()->containsNode(copy));
    EXPECT_TRUE(viewer->getLitGroup()->containsNode(copy));

    osg::ref_ptr<ActorModel> actor = new ActorModel(copy.get());
    osgAnimation::Bone *hips = actor->findBone("Hips");
    ASSERT_TRUE(hips);
    auto *label = dynamic_cast<osg::AutoTransform *>(hips->getChild(hips->getNumChildren() - 1));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getName(), "actorname");
    EXPECT_EQ(label->getPosition(), osg::Vec3d(0.0, 0.0, 1.0));
    EXPECT_EQ(label->getAutoRotateMode(), osg::AutoTransform::ROTATE_TO_SCREEN);
    EXPECT_TRUE(label->getAutoScaleToScreen());
    osg::Geode *geode = label->getChild(0)->asGeode();
    ASSERT_TRUE(geode);
    EXPECT_EQ(geode->getName(), "geodetext");
    EXPECT_EQ(geode->getStateSet()->getMode(GL_DEPTH_TEST), osg::StateAttribute::OFF);
    auto *text = dynamic_cast<osgText::Text *>(geode->getDrawable(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getText().createUTF8EncodedString(), "Actor1(Live)");
    EXPECT_EQ(text->getCharacterHeight(), 22.0f);
}

TEST_F(ActorsInScene, TwoActorsGetTheirOwnDecorations)
{
    osg::Node *first = skeletonOf(viewer->addActorModel("A", 0));
    osg::Node *second = skeletonOf(viewer->addActorModel("B", 0));
    ASSERT_TRUE(first && second);
    ASSERT_NE(first, second);
    ASSERT_TRUE(track(first) && track(second) && marker(first) && marker(second));
    // The key is the skeleton's full address: never cut to 32 bits.
    EXPECT_EQ(track(first)->getName().size(), 2 * sizeof(void *) + 5);

    auto *ball = dynamic_cast<osg::AutoTransform *>(marker(first)->getChild(0));
    auto *ground = dynamic_cast<osg::AutoTransform *>(marker(first)->getChild(1));
    ASSERT_TRUE(ball && ground);
    EXPECT_EQ(ball->getName(), "gravity");
    EXPECT_EQ(ball->getPosition(), osg::Vec3d(0.0, 0.0, 1.02));
    EXPECT_EQ(ground->getName(), "gravityPt");

    viewer->updateTrack(first, points({{0, 0, 0}, {1, 0, 0}}).get(), points({{0, 0, 0}}).get());
    EXPECT_EQ(strip(second, 0)->size(), 0u);
    viewer->removeTrack(first);
    viewer->removeGravityPoint(first);
    EXPECT_FALSE(track(first));
    EXPECT_FALSE(marker(first));
    EXPECT_TRUE(track(second));
    EXPECT_TRUE(marker(second));

    // Operations on removed decorations or without a skeleton change nothing.
    viewer->enableTrack(first);
    viewer->disableGravityPoint(nullptr);
    viewer->removeTrack(nullptr);
    EXPECT_EQ(viewer->getTrackGroup()->getNumChildren(), 1u);
    EXPECT_EQ(viewer->getGravityGroup()->getNumChildren(), 1u);
}

struct VisibilityCase
{
    bool replayMode;
    int kind;
    unsigned int mask;
};

class DecorationVisibility : public ActorsInScene, public ::testing::WithParamInterface<VisibilityCase>
{
};

TEST_P(DecorationVisibility, StartShownOnlyWhenTheKindMatchesTheMode)
{
    const VisibilityCase &c = GetParam();
    panel->replayMode = c.replayMode ? 1 : 0;
    osg::Node *skeleton = skeletonOf(viewer->addActorModel("X", c.kind));
    ASSERT_TRUE(track(skeleton) && marker(skeleton));
    EXPECT_EQ(track(skeleton)->getNodeMask(), c.mask);
    EXPECT_EQ(marker(skeleton)->getNodeMask(), c.mask == 1 ? ~0u : 0u);
}

INSTANTIATE_TEST_SUITE_P(ModesAndKinds, DecorationVisibility,
                         ::testing::Values(VisibilityCase{false, 0, 1}, VisibilityCase{false, 1, 0},
                                           VisibilityCase{true, 0, 0}, VisibilityCase{true, 1, 1}));

TEST_F(ActorsInScene, TrackBatchesAreThinnedAgainstTheirFirstPoint)
{
    osg::Node *skeleton = skeletonOf(viewer->addActorModel("A", 0));
    // Either side empty: neither strip changes.
    viewer->updateTrack(skeleton, points({{0, 0, 0}}).get(), points({}).get());
    EXPECT_EQ(strip(skeleton, 0)->size(), 0u);

    // All within 0.02 of the first point: only the first is kept.
    viewer->updateTrack(skeleton, points({{0, 0, 0}, {0.01f, 0, 0}, {0, 0.015f, 0}}).get(),
                        points({{5, 5, 0}}).get());
    EXPECT_EQ(strip(skeleton, 0)->size(), 1u);
    EXPECT_EQ(strip(skeleton, 1)->size(), 1u);

    // Out and back: far points stay however close together, the return near the start goes.
    viewer->updateTrack(skeleton, points({{1, 0, 0}, {1.5f, 0, 0}, {1.5001f, 0, 0}, {1.01f, 0, 0}}).get(),
                        points({{0, 0, 0}}).get());
    const osg::Vec3Array &left = *strip(skeleton, 0);
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[1], osg::Vec3(1, 0, 0));
    EXPECT_EQ(left[2], osg::Vec3(1.5f, 0, 0));
    EXPECT_EQ(left[3], osg::Vec3(1.5001f, 0, 0));
}

TEST_F(ActorsInScene, ClearTracksEmptiesLiveTracksAndKeepsReplayedOnes)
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

TEST_F(ActorsInScene, ModeSwitchShowsLiveOrReplayedActors)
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

TEST_F(ActorsInScene, FollowMovesTheCameraWithTheActorUntilSwitchedOff)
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
TEST_F(ActorsInScene, FollowTakesTheCurrentRowsActor)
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
