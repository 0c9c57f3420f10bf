/*
 * Checks ActorModel outside of keying: what construction finds in a model, the name lookups, the
 * links to a connection, who keeps the actor alive, and how it deals with its scene, name label
 * and rig. RecordingScene stands in for the scene and notes the calls it receives, so the tests
 * can compare them with the actor's skeleton. Cases without a scene, label, skeleton or connection
 * stand beside the full ones, since the actor has to cope with each.
 */
#include "ActorFixture.h"
#include "RecordingScene.h"

#include "actor/ActorModelCallback.h"
#include "actor/FootTrackBuffer.h"
#include "actor/NameTables.h"

#include <gtest/gtest.h>
#include <osg/AutoTransform>
#include <osg/observer_ptr>
#include <osgText/Text>

namespace {

using testrig::EntrySpec;

TEST(ActorModel, ConstructionFindsSkeletonAndLeavesCallbackDisabled)
{
    osg::ref_ptr<ActorModel> actor = new ActorModel(testrig::buildDecoratedTemplate().get());
    ASSERT_TRUE(actor->getSkeleton());
    EXPECT_EQ(actor->getSkeleton()->getName(), "Skeleton");
    ASSERT_TRUE(actor->getCallback());
    // The callback is attached but stays off after construction; the channel tests see it switched
    // on once an animation has started.
    EXPECT_EQ(actor->getCallback()->disabled(), 1);
    EXPECT_EQ(actor->getCallback()->model(), actor.get());
    EXPECT_FALSE(actor->footTracks());
    EXPECT_EQ(actor->calibrated(), 0);
    EXPECT_EQ(actor->body().rootQuat(), osg::Quat());
    // Segment and bone names are paired by index, so the two tables have to keep the same order.
    // Looking up in both directions shows that the pairs are unique.
    for (std::size_t i = 0; i < names::segmentNames.size(); ++i) {
        EXPECT_EQ(actor->getBoneNameOfSegment(names::segmentNames[i]), names::modelBoneNames[i]);
        EXPECT_EQ(actor->getSegmentNameOfBone(names::modelBoneNames[i]), names::segmentNames[i]);
    }

    // Not a group: the model is wrapped so the actor still has a root.
    osg::ref_ptr<ActorModel> wrapped = new ActorModel(new osg::Node);
    EXPECT_EQ(wrapped->model()->getNumChildren(), 1u);
    EXPECT_FALSE(wrapped->getSkeleton());
}

TEST(ActorModel, NameLookupsFallBackToTheGivenName)
{
    osg::ref_ptr<ActorModel> actor = new ActorModel(testrig::buildTemplate().get());
    // Samples where the segment name cannot be derived from the bone name: Hips keeps its name,
    // while Spine becomes pelvis.
    const std::pair<std::string, std::string> segmentOfBone[] = {
        {"Hips", "Hips"}, {"RightToeBase", "righttoe"}, {"Spine", "pelvis"}, {"LeftToeBase", "lefttoe"}};
    for (const auto &[bone, segment] : segmentOfBone)
        EXPECT_EQ(actor->getSegmentNameOfBone(bone), segment) << bone;
    EXPECT_EQ(actor->getBoneNameOfSegment("T8"), "Spine4");
    EXPECT_EQ(actor->getBoneNameOfSegment("nosegment"), "nosegment");
    EXPECT_EQ(actor->getBoneQuat("LeftArm"), osg::Quat()); // never measured
    EXPECT_EQ(actor->findBone("Hips")->getName(), "Hips");
    EXPECT_EQ(actor->findBone("NoSuchBone"), nullptr);
    EXPECT_EQ(actor->findBone("RootNode"), nullptr); // a transform, not a bone
    // The bone exists in the rig, but this lookup reads the map built from a connection's entries,
    // and none has been set.
    EXPECT_EQ(actor->getBoneNodeByName("LeftArm"), nullptr);
}

TEST(ActorModel, ConnectionBuildsBoneMapAndFootTracks)
{
    // Covers a bone shared by two entries, a navigate foot and a bone the rig does not have.
    testrig::LiveActor live =
        testrig::makeLiveActor({{5, "LeftArm"}, {6, "LeftArm"}, {14, "LeftFoot", 1}, {20, "NoSuchBone"}});
    ASSERT_TRUE(live.connection);
    ActorModel &actor = *live.actor;
    EXPECT_TRUE(actor.footTracks());
    // Two entries on one bone leave its node; a bone the model lacks leaves none.
    EXPECT_EQ(actor.getBoneNodeByName("LeftArm"), actor.findBone("LeftArm"));
    EXPECT_EQ(actor.getBoneNodeByName("LeftFoot"), actor.findBone("LeftFoot"));
    EXPECT_EQ(actor.getBoneNodeByName("NoSuchBone"), nullptr);
    EXPECT_EQ(actor.getBoneNodeByName("RightArm"), nullptr) << "a bone of no entry";
    EXPECT_EQ(actor.getConnection().toStrongRef(), live.connection);

    osg::ref_ptr<ActorModel> empty = new ActorModel(testrig::buildTemplate().get());
    // A null connection is accepted and leaves the actor with neither foot tracks nor bone nodes.
    empty->setConnection({});
    EXPECT_FALSE(empty->footTracks());
    EXPECT_EQ(empty->getBoneNodeByName("LeftArm"), nullptr);
}

// The connection holds the actor; the actor's reference back is weak, so dropping the
// connection frees both.
TEST(ActorModel, DroppedConnectionFreesTheActor)
{
    testrig::LiveActor live = testrig::makeLiveActor({{5, "LeftArm"}});
    // Observer pointers add no reference, so they report the deletion without delaying it.
    osg::observer_ptr<ActorModel> watch(live.actor);
    osg::observer_ptr<osg::Group> watchModel(live.actor->model());
    // Starting an animation brings in the channels and the enabled callback, so a reference cycle
    // through them would show up as an actor that is never freed.
    live.actor->startNewAnimation(live.connection);
    live.actor = nullptr;
    EXPECT_TRUE(watch.valid()); // the connection still holds it
    live.connection.reset();
    EXPECT_FALSE(watch.valid());
    EXPECT_FALSE(watchModel.valid());
}

// The decorations are the scene's: the actor asks its scene to take away its own, then leaves
// every parent.
TEST(ActorModel, RemoveFromSceneTakesModelAndItsDecorations)
{
    RecordingScene scene;
    osg::ref_ptr<ActorModel> actor = new ActorModel(testrig::buildTemplate().get());
    // Only the scene is given; the other publishers stay null, and removal has to work without
    // them.
    actor->setPublishers(ActorPublishers(&scene, nullptr, nullptr, nullptr));
    osg::ref_ptr<osg::Group> models = new osg::Group;
    osg::ref_ptr<osg::Group> lit = new osg::Group;
    // Two parents, because an actor that left only its first one would pass with a single parent.
    models->addChild(actor->model());
    lit->addChild(actor->model());

    actor->removeFromScene();
    EXPECT_EQ(actor->model()->getNumParents(), 0u);
    ASSERT_EQ(scene.removed.size(), 1u);
    // The scene is told which decorations to drop by the actor's skeleton.
    EXPECT_EQ(scene.removed[0], actor->getSkeleton().get());

    // Without a scene only the model leaves.
    osg::ref_ptr<ActorModel> bare = new ActorModel(testrig::buildTemplate().get());
    lit->addChild(bare->model());
    bare->removeFromScene();
    EXPECT_EQ(lit->getNumChildren(), 0u);
}

TEST(ActorModel, NameLabelColourAndHeight)
{
    osg::ref_ptr<ActorModel> actor = new ActorModel(testrig::buildDecoratedTemplate().get());
    // In the decorated template the label is the second child of the hips, so this index depends
    // on the order in which that template is built.
    auto *label = dynamic_cast<osg::AutoTransform *>(actor->findBone("Hips")->getChild(1));
    ASSERT_NE(label, nullptr);
    auto *text = dynamic_cast<osgText::Text *>(label->getChild(0)->asGeode()->getDrawable(0));
    const osg::Vec3d before = label->getPosition();

    actor->setNameLabelColor(1, 0, 0, 0);
    // The call takes no alpha; the text is expected to be fully opaque.
    EXPECT_EQ(text->getColor(), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(label->getPosition(), before); // height 0: colour only

    actor->setNameLabelColor(0, 1, 0, 2.5f);
    EXPECT_EQ(text->getColor(), osg::Vec4(0, 1, 0, 1));
    // The height goes into y. 2.5 has an exact binary form, so it can be compared without a
    // tolerance.
    EXPECT_EQ(label->getPosition().y(), 2.5);

    // The default colour is opaque white, whatever colour was set before.
    actor->resetNameLabelColor();
    EXPECT_EQ(text->getColor(), osg::Vec4(1, 1, 1, 1));

    // Without a label nothing happens.
    osg::ref_ptr<ActorModel> bare = new ActorModel(testrig::buildTemplate().get());
    bare->setNameLabelColor(1, 0, 0, 1);
    bare->resetNameLabelColor();
}

TEST(ActorModel, GravityPositionPlacesTheMarkerOfItsScene)
{
    RecordingScene scene;
    osg::ref_ptr<ActorModel> actor = new ActorModel(testrig::buildTemplate().get());
    actor->setGravityPosition(osg::Vec3d(1, 2, 3)); // no scene yet: nowhere to place it
    actor->setPublishers(ActorPublishers(&scene, nullptr, nullptr, nullptr));
    actor->setGravityPosition(osg::Vec3d(0.1, 0.2, 0.9));
    // Two positions were given but one marker is recorded: the call made before the scene was
    // known is dropped, not replayed later.
    ASSERT_EQ(scene.markers.size(), 1u);
    EXPECT_EQ(scene.markers[0].skeleton, actor->getSkeleton().get());
    EXPECT_EQ(scene.markers[0].centre, osg::Vec3d(0.1, 0.2, 0.9));
}

TEST(ActorModel, SetUpRotationsOfTheRig)
{
    osg::ref_ptr<osg::MatrixTransform> rig = testrig::buildTemplate();
    // The turn is put on the rig's top transform, which is where initGlobalQuat is expected to
    // find the root rotation.
    rig->setMatrix(osg::Matrix::rotate(osg::PI_2, osg::Vec3(1, 0, 0)));
    osg::ref_ptr<ActorModel> actor = new ActorModel(rig.get());
    actor->initGlobalQuat();
    const osg::Quat expectedRoot(osg::PI_2, osg::Vec3(1, 0, 0));
    // All four components are compared, so the sign counts as well: q and -q describe the same
    // rotation but would not pass here.
    EXPECT_NEAR((actor->body().rootQuat().asVec4() - expectedRoot.asVec4()).length(), 0.0, 1e-9);
    // Skeleton-space translations accumulate the rest offsets down the chain.
    const osg::Vec3f leftArm = actor->boneTranslations().at("LeftArm");
    // The offsets simply add up because the bones are unrotated at rest. The rig's 90 degree turn
    // does not appear in the sum, since these translations are relative to the skeleton.
    const osg::Vec3 expected =
        testrig::restOffset("Hips") + testrig::restOffset("Spine") + testrig::restOffset("Spine1")
        + testrig::restOffset("Spine2") + testrig::restOffset("Spine3") + testrig::restOffset("Spine4")
        + testrig::restOffset("Neck") + testrig::restOffset("LeftShoulder") + testrig::restOffset("LeftArm");
    EXPECT_NEAR((leftArm - expected).length(), 0.0f, 1e-6f);
    EXPECT_EQ(actor->body().scales().at("LeftArm"), osg::Vec3f(1, 1, 1));
    EXPECT_EQ(actor->getBoneQuat("LeftArm"), osg::Quat());
    // Both maps have to cover the same number of bones once the rotations are set up.
    EXPECT_EQ(actor->body().globalQuats().size(), actor->body().stackQuats().size());
}

} // namespace
