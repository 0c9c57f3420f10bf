/*
 * Adds actors to a real 3D view and checks the scene graph that results: the copy of the template,
 * its name label, its foot tracks and its gravity marker. The fixture supplies a view with one
 * template loaded; a test adds copies to it, takes the skeleton out of each copy and uses that
 * skeleton as the key to the decorations. Decorations are changed through the view or through the
 * actor scene it hands out, and both routes must reach the same nodes. The parameterised tests
 * cover which decorations start visible and which points a track keeps.
 */
#include "ActorsInScene.h"

#include "actor/ActorScene.h"
#include "scene/ActorDecorations.h"
#include "scene/SceneAnimationManager.h"

#include <osg/AutoTransform>
#include <osg/io_utils>
#include <osg/observer_ptr>
#include <osgText/Text>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

TEST_F(ActorsInScene, TemplateActorJoinsTheReplayClock)
{
    ASSERT_TRUE(viewer->getTemplateModel());
    EXPECT_EQ(viewer->getSceneAnimationManager()->m_actors.size(), 1u);

    // A second view is needed because the fixture's own already has a template. The refusal must
    // be complete: a null result and no child left in the model group.
    ViewerWidget bare;
    EXPECT_FALSE(bare.addActorModel("nobody", 0)) << "no template, no actor";
    EXPECT_EQ(bare.getModelGroup()->getNumChildren(), 0u);
}

// The replay clock lists the template's actor by raw pointer: loading a template again keeps
// the first one alive.
TEST_F(ActorsInScene, SecondTemplateKeepsTheFirstActorListed)
{
    // Held by reference, so the size checked after the second load is that of the live list and
    // not of a snapshot.
    const std::vector<ActorModel *> &listed = viewer->getSceneAnimationManager()->m_actors;
    ASSERT_EQ(listed.size(), 1u);
    // An observer_ptr does not count as an owner. A ref_ptr here would keep the first actor alive
    // by itself and the test could not fail.
    const osg::observer_ptr<ActorModel> first(listed.front());
    viewer->loadDefaultModel(scenefixtures::writeActorTemplate(dir.path()));
    ASSERT_EQ(listed.size(), 2u);
    // lock() takes a reference only if the object still exists, so the pointer comparison below
    // never touches a deleted actor. It also shows that the first actor keeps its place at the
    // front of the list.
    osg::ref_ptr<ActorModel> alive;
    EXPECT_TRUE(first.lock(alive));
    EXPECT_EQ(alive.get(), listed.front());
}

TEST_F(ActorsInScene, CopyCarriesTheNameLabelUnderHips)
{
    osg::ref_ptr<osg::Node> copy = viewer->addActorModel(QStringLiteral("Actor1(Live)"), 0);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, viewer->getTemplateModel());
    // containsNode looks at direct children only, so the copy must hang directly under both
    // groups, not somewhere deeper.
    EXPECT_TRUE(viewer->getModelGroup()->containsNode(copy));
    EXPECT_TRUE(viewer->getLitGroup()->containsNode(copy));

    osg::ref_ptr<ActorModel> actor = new ActorModel(copy.get());
    osgAnimation::Bone *hips = actor->findBone("Hips");
    ASSERT_TRUE(hips);
    // The label is expected as the last child of the bone, behind whatever the template already
    // had there.
    auto *label = dynamic_cast<osg::AutoTransform *>(hips->getChild(hips->getNumChildren() - 1));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getName(), "actorname");
    // The position is relative to the Hips bone, so the label follows the actor one unit along the
    // bone's z axis. The two automatic modes keep it facing the screen at a constant size.
    EXPECT_EQ(label->getPosition(), osg::Vec3d(0.0, 0.0, 1.0));
    EXPECT_EQ(label->getAutoRotateMode(), osg::AutoTransform::ROTATE_TO_SCREEN);
    EXPECT_TRUE(label->getAutoScaleToScreen());
    osg::Geode *geode = label->getChild(0)->asGeode();
    ASSERT_TRUE(geode);
    EXPECT_EQ(geode->getName(), "geodetext");
    // With the depth test off, body parts drawn earlier cannot hide the label.
    EXPECT_EQ(geode->getStateSet()->getMode(GL_DEPTH_TEST), osg::StateAttribute::OFF);
    auto *text = dynamic_cast<osgText::Text *>(geode->getDrawable(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getText().createUTF8EncodedString(), "Actor1(Live)");
    // Because the transform scales to the screen, this height counts in pixels, not in scene
    // units.
    EXPECT_EQ(text->getCharacterHeight(), 22.0f);
}

TEST_F(ActorsInScene, TwoActorsGetTheirOwnDecorations)
{
    // These raw pointers stay valid after the call because the view's groups hold the copies.
    osg::Node *first = skeletonOf(viewer->addActorModel("A", 0));
    osg::Node *second = skeletonOf(viewer->addActorModel("B", 0));
    ASSERT_TRUE(first && second);
    ASSERT_NE(first, second);
    ASSERT_TRUE(track(first) && track(second) && marker(first) && marker(second));
    // The key is the skeleton's full address: never cut to 32 bits.
    EXPECT_EQ(track(first)->getName().size(), 2 * sizeof(void *) + 5);

    // A marker's children are found by position: the ball is child 0 and its ground point child 1.
    // Other tests here depend on that order.
    auto *ball = dynamic_cast<osg::AutoTransform *>(marker(first)->getChild(0));
    auto *ground = dynamic_cast<osg::AutoTransform *>(marker(first)->getChild(1));
    ASSERT_TRUE(ball && ground);
    EXPECT_EQ(ball->getName(), "gravity");
    EXPECT_EQ(ball->getPosition(), osg::Vec3d(0.0, 0.0, 1.02));
    EXPECT_EQ(ground->getName(), "gravityPt");

    // Only the first actor gets points. If the two tracks shared a geometry or a vertex array, the
    // second strip would grow too.
    viewer->updateTrack(first, points({{0, 0, 0}, {1, 0, 0}}).get(), points({{0, 0, 0}}).get());
    EXPECT_EQ(strip(second, 0)->size(), 0u);
    // Removal is told only the skeleton, so it must pick the right node among those of both
    // actors.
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
    // One child in each group means that the second actor's decorations survived and that enabling
    // a removed track did not create it again.
    EXPECT_EQ(viewer->getTrackGroup()->getNumChildren(), 1u);
    EXPECT_EQ(viewer->getGravityGroup()->getNumChildren(), 1u);
}

struct VisibilityCase
{
    bool replayMode;
    int kind;
    // Expected mask of the track, 1 for shown and 0 for hidden. The marker's expected mask is
    // derived from it.
    unsigned int mask;
};

class DecorationVisibility : public ActorsInScene, public ::testing::WithParamInterface<VisibilityCase>
{
};

TEST_P(DecorationVisibility, StartShownOnlyWhenTheKindMatchesTheMode)
{
    const VisibilityCase &c = GetParam();
    // The mode is set before the actor is added, since the case is about the masks that new
    // decorations start with.
    panel->replayMode = c.replayMode ? 1 : 0;
    osg::Node *skeleton = skeletonOf(viewer->addActorModel("X", c.kind));
    ASSERT_TRUE(track(skeleton) && marker(skeleton));
    EXPECT_EQ(track(skeleton)->getNodeMask(), c.mask);
    // A shown marker has all mask bits set while a shown track has only bit 0, so the expected 1
    // becomes ~0u here and 0 stays 0.
    EXPECT_EQ(marker(skeleton)->getNodeMask(), c.mask == 1 ? ~0u : 0u);
}

// Kind 0 is shown while replay mode is off and kind 1 while it is on; the two mixed pairs start
// hidden.
INSTANTIATE_TEST_SUITE_P(ModesAndKinds, DecorationVisibility,
                         ::testing::Values(VisibilityCase{false, 0, 1}, VisibilityCase{false, 1, 0},
                                           VisibilityCase{true, 0, 0}, VisibilityCase{true, 1, 1}));

TEST(ActorDecorations, NamesCarryTheSkeletonsFullAddress)
{
    // Made-up addresses, never dereferenced. With 8-byte pointers the second is
    // 0x1000000012345678: its low 32 bits equal the first, so names cut to 32 bits would collide.
    const auto *low = reinterpret_cast<const osgAnimation::Skeleton *>(std::uintptr_t{0x12345678});
    const auto *high = reinterpret_cast<const osgAnimation::Skeleton *>(
        std::uintptr_t{0x12345678} | (std::uintptr_t{1} << (8 * sizeof(void *) - 4)));
    EXPECT_NE(ActorDecorations::nameOf(low, "track"), ActorDecorations::nameOf(high, "track"));
    // Two hex digits for each byte, padded with zeros: with 8-byte pointers that is 2 * 8 - 8 = 8
    // zeros, then 12345678, then the suffix.
    EXPECT_EQ(ActorDecorations::nameOf(low, "gravity"), std::string(2 * sizeof(void *) - 8, '0') + "12345678gravity");
}

// Either side of a take's paths empty: neither strip changes.
TEST_F(ActorsInScene, TrackNeedsBothPaths)
{
    osg::Node *skeleton = skeletonOf(viewer->addActorModel("A", 0));
    // A single point would be accepted on an empty strip if both sides had one, so the zero sizes
    // below come from the missing side alone.
    viewer->updateTrack(skeleton, points({{0, 0, 0}}).get(), points({}).get());
    viewer->updateTrack(skeleton, points({}).get(), points({{0, 0, 0}}).get());
    EXPECT_EQ(strip(skeleton, 0)->size(), 0u);
    EXPECT_EQ(strip(skeleton, 1)->size(), 0u);
}

struct TrackCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    std::vector<osg::Vec3> earlier; // already on the strip
    std::vector<osg::Vec3> points;
    // The whole strip at the end, including the vertices from the earlier points.
    std::vector<osg::Vec3> kept;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the case.
void PrintTo(const TrackCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrackRule : public ActorsInScene, public ::testing::WithParamInterface<TrackCase>
{
};

// One rule for every track: a point joins the strip when it lies farther than 0.02 from the
// strip's last vertex. A take's paths (the replay) and the toes frame by frame (the live
// update, through the actor scene) give the same strip.
TEST_P(TrackRule, KeepsPointsFartherThanTheStepFromTheLastVertex)
{
    const TrackCase &c = GetParam();
    // Each call makes a new array. The temporary ref_ptr lives until the end of the full
    // statement, which keeps the pointer from get() valid during updateTrack.
    const auto batch = [](const std::vector<osg::Vec3> &list) {
        return osg::ref_ptr<osg::Vec3Array>(new osg::Vec3Array(list.begin(), list.end()));
    };
    auto *replayed = static_cast<osgAnimation::Skeleton *>(skeletonOf(viewer->addActorModel("Take", 1)));
    auto *live = static_cast<osgAnimation::Skeleton *>(skeletonOf(viewer->addActorModel("Live", 0)));
    if (!c.earlier.empty())
        viewer->updateTrack(replayed, batch(c.earlier).get(), batch(c.earlier).get());
    // This second update must append to the strip and measure its first point against the last
    // vertex left by the earlier one.
    viewer->updateTrack(replayed, batch(c.points).get(), batch(c.points).get());
    ActorScene *scene = viewer->getActorScene();
    // The live side gets the same points one frame at a time, earlier ones first. The second foot
    // runs one unit higher, so swapped or shared strips would show.
    for (const std::vector<osg::Vec3> *list : {&c.earlier, &c.points}) {
        for (const osg::Vec3 &point : *list)
            scene->extendFootTracks(live, point, point + osg::Vec3(0, 0, 1));
    }

    std::vector<osg::Vec3> expected = c.kept;
    // Exact comparison is right here: kept points are copied to the strip unchanged, not averaged
    // or interpolated.
    EXPECT_EQ(std::vector<osg::Vec3>(strip(replayed, 0)->begin(), strip(replayed, 0)->end()), expected);
    EXPECT_EQ(std::vector<osg::Vec3>(strip(replayed, 1)->begin(), strip(replayed, 1)->end()), expected);
    EXPECT_EQ(std::vector<osg::Vec3>(strip(live, 0)->begin(), strip(live, 0)->end()), expected);
    for (osg::Vec3 &point : expected)
        point += osg::Vec3(0, 0, 1);
    EXPECT_EQ(std::vector<osg::Vec3>(strip(live, 1)->begin(), strip(live, 1)->end()), expected);
}

// In SmallStepsAddUp 0.015 is dropped, but 0.03 is measured from 0 and kept; 0.045 is then only
// 0.015 from 0.03 and dropped, and 0.06 is kept. In OutAndBack 1.01 lies near the first vertex but
// 0.49 from the last one, 1.5, so it joins. StandingStill ends at exactly 0.02, which is not
// farther than the step.
INSTANTIATE_TEST_SUITE_P(
    Paths, TrackRule,
    ::testing::Values(
        TrackCase{"StandingStill", {}, {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.015f, 0}, {0.02f, 0, 0}}, {{0, 0, 0}}},
        TrackCase{"SmallStepsAddUp",
                  {},
                  {{0, 0, 0}, {0.015f, 0, 0}, {0.03f, 0, 0}, {0.045f, 0, 0}, {0.06f, 0, 0}},
                  {{0, 0, 0}, {0.03f, 0, 0}, {0.06f, 0, 0}}},
        TrackCase{"OutAndBack",
                  {},
                  {{1, 0, 0}, {1.5f, 0, 0}, {1.5001f, 0, 0}, {1.01f, 0, 0}},
                  {{1, 0, 0}, {1.5f, 0, 0}, {1.01f, 0, 0}}},
        TrackCase{"GoesOnFromTheLastVertex",
                  {{0, 0, 0}, {1, 0, 0}},
                  {{1.01f, 0, 0}, {1.05f, 0, 0}},
                  {{0, 0, 0}, {1, 0, 0}, {1.05f, 0, 0}}}),
    [](const ::testing::TestParamInfo<TrackCase> &info) { return std::string(info.param.name); });

TEST_F(ActorsInScene, MarkerIsPlacedWithItsGroundPoint)
{
    auto *first = static_cast<osgAnimation::Skeleton *>(skeletonOf(viewer->addActorModel("A", 0)));
    auto *second = static_cast<osgAnimation::Skeleton *>(skeletonOf(viewer->addActorModel("B", 0)));
    viewer->getActorScene()->placeGravityMarker(first, osg::Vec3d(0.25, -0.5, 0.9));
    // Without a skeleton no marker may move; the sevens would stand out in the positions read
    // below.
    viewer->getActorScene()->placeGravityMarker(nullptr, osg::Vec3d(7, 7, 7));

    const auto part = [this](osg::Node *skeleton, unsigned i) {
        return static_cast<osg::AutoTransform *>(marker(skeleton)->getChild(i))->getPosition();
    };
    EXPECT_EQ(part(first, 0), osg::Vec3d(0.25, -0.5, 0.9));
    // The ground point takes x and y from the ball and stays at height 0.
    EXPECT_EQ(part(first, 1), osg::Vec3d(0.25, -0.5, 0.0));
    EXPECT_EQ(part(second, 0), osg::Vec3d(0.0, 0.0, 1.02));
    EXPECT_EQ(part(second, 1), osg::Vec3d(0.0, 0.0, 0.0));

    // A marker taken out and made again is found again.
    viewer->removeGravityPoint(first);
    viewer->createGravityPoint(first);
    // part() looks the marker up by name again, so a position sent to the removed node would not
    // be seen here.
    viewer->getActorScene()->placeGravityMarker(first, osg::Vec3d(1, 2, 3));
    EXPECT_EQ(part(first, 0), osg::Vec3d(1, 2, 3));
}

TEST_F(ActorsInScene, ActorLeavesTheSceneWithItsDecorations)
{
    // Holding the actors keeps their models and skeletons alive after the scene lets go of them,
    // so the skeleton can still serve as the lookup key.
    osg::ref_ptr<ActorModel> actor = new ActorModel(viewer->addActorModel("A", 0).get());
    osg::ref_ptr<ActorModel> other = new ActorModel(viewer->addActorModel("B", 0).get());
    // The publishers tell each actor which scene to leave; the other three are not needed for that
    // and stay null.
    for (ActorModel *a : {actor.get(), other.get()})
        a->setPublishers(ActorPublishers(viewer->getActorScene(), nullptr, nullptr, nullptr));
    osg::Node *skeleton = actor->getSkeleton().get();
    viewer->getActorScene()->extendFootTracks(actor->getSkeleton().get(), osg::Vec3f(), osg::Vec3f());
    // Node visitors by default do not enter a node with mask 0, so a removal that relied on a
    // traversal would miss this marker.
    viewer->getGravityGroup()->setNodeMask(0); // hidden groups lose theirs too

    actor->removeFromScene();
    // No parents at all means that the copy has left the lit group as well as the model group.
    EXPECT_EQ(actor->model()->getNumParents(), 0u);
    EXPECT_FALSE(track(skeleton));
    EXPECT_FALSE(marker(skeleton));
    EXPECT_TRUE(track(other->getSkeleton().get()));
    EXPECT_TRUE(marker(other->getSkeleton().get()));
    EXPECT_TRUE(viewer->getModelGroup()->containsNode(other->model()));
}

} // namespace
