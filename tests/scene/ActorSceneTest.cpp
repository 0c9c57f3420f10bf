#include "ActorsInScene.h"

#include "scene/SceneAnimationManager.h"

#include <osg/AutoTransform>
#include <osg/observer_ptr>
#include <osgText/Text>

#include <vector>

namespace {

TEST_F(ActorsInScene, TemplateActorJoinsTheReplayClock)
{
    ASSERT_TRUE(viewer->getTemplateModel());
    EXPECT_EQ(viewer->getSceneAnimationManager()->m_actors.size(), 1u);

    ViewerWidget bare;
    EXPECT_FALSE(bare.addActorModel("nobody", 0)) << "no template, no actor";
    EXPECT_EQ(bare.getModelGroup()->getNumChildren(), 0u);
}

// The replay clock lists the template's actor by raw pointer: loading a template again keeps
// the first one alive.
TEST_F(ActorsInScene, SecondTemplateKeepsTheFirstActorListed)
{
    const std::vector<ActorModel *> &listed = viewer->getSceneAnimationManager()->m_actors;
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
    viewer->updateTrack(skeleton, points({{0, 0, 0}, {0.01f, 0, 0}, {0, 0.015f, 0}}).get(), points({{5, 5, 0}}).get());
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

} // namespace
