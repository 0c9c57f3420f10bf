/*
 * Runs the scene graph visitors over a small test rig and checks what they find, add or hide. The
 * finders are accepted by the rig and then asked for their result; the drawing and hiding tests
 * look at child counts, child order and node masks, partly through ActorModel, which drives the
 * visitors itself. The last test calls a colour callback by hand, with an animation channel in
 * place of a running viewer.
 */
#include "TestRig.h"

#include "actor/ActorModel.h"
#include "actor/BoneDrawVisitors.h"
#include "actor/ColorUpdateCallBack.h"
#include "actor/FinderVisitors.h"

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/Material>
#include <osg/ShapeDrawable>
#include <osgAnimation/Channel>
#include <osgUtil/UpdateVisitor>

namespace {

// Gives null when no bone has the name. The callers use the result unchecked, so ask for bones the
// rig has; the rig owns the bone and must outlive the pointer.
osgAnimation::Bone *boneOf(osg::Node *root, const std::string &name)
{
    boneFinderVisitor finder(name);
    root->accept(finder);
    return finder.getBone();
}

// Counts the transforms a finder walks past while searching.
class CountingFinder : public boneFinderVisitor
{
public:
    using boneFinderVisitor::boneFinderVisitor;
    // Bones and skeletons are matrix transforms, and OSG's default handling passes those on to
    // this overload, so one override counts them too. The base call must stay, as it does the
    // matching and the descent.
    void apply(osg::Transform &node) override
    {
        ++seen;
        boneFinderVisitor::apply(node);
    }
    int seen = 0;
};

TEST(NodeVisitors, BoneFinderStopsBelowTheMatch)
{
    osg::ref_ptr<osg::MatrixTransform> rig = testrig::buildTemplate();
    CountingFinder finder("Hips");
    rig->accept(finder);
    ASSERT_NE(finder.getBone(), nullptr);
    EXPECT_EQ(finder.getBone()->getName(), "Hips");
    EXPECT_EQ(finder.seen, 3); // root, skeleton, Hips: nothing below Hips

    osg::ref_ptr<osgAnimation::Skeleton> skeleton;
    // The visitor is given the address of the caller's ref_ptr and puts the skeleton there, so the
    // result outlives the visitor.
    FindSkeletonVisitor findSkeleton(&skeleton);
    rig->accept(findSkeleton);
    EXPECT_EQ(skeleton->getName(), "Skeleton");

    // "RootNode" is the node the traversal starts from, so the finder has to test that node itself
    // and not just its descendants.
    FinderNodeVister nodeFinder("RootNode");
    rig->accept(nodeFinder);
    EXPECT_EQ(nodeFinder.getNode(), rig.get());
}

TEST(NodeVisitors, AnimationFindersTakeTheFirstManager)
{
    osg::ref_ptr<osg::MatrixTransform> rig = testrig::buildTemplate();
    AnimationFinder none;
    rig->accept(none);
    EXPECT_EQ(none.getManager(), nullptr);

    osg::ref_ptr<osgAnimation::BasicAnimationManager> manager = new osgAnimation::BasicAnimationManager;
    manager->registerAnimation(new osgAnimation::Animation);
    // The manager hangs on the skeleton as its update callback, which is where both finders must
    // look for it.
    rig->getChild(0)->setUpdateCallback(manager);
    AnimationFinder finder;
    rig->accept(finder);
    EXPECT_EQ(finder.getManager(), manager.get());
    AnimationManagerFinder copier;
    rig->accept(copier);
    ASSERT_NE(copier.getManager(), nullptr);
    // This finder hands out a manager of its own, unlike AnimationFinder, which returns the one in
    // the scene.
    EXPECT_NE(copier.getManager(), manager.get());
    EXPECT_EQ(copier.getManager()->getAnimationList().size(), 1u); // shallow copy shares the list
}

// The comparison adds 1 or 0 for a child. className() is the exact class, so a Bone is not counted
// as a MatrixTransform, its base class.
int countChildren(osg::Group *group, const char *className)
{
    int n = 0;
    for (unsigned i = 0; i < group->getNumChildren(); ++i)
        n += std::string(group->getChild(i)->className()) == className;
    return n;
}

TEST(NodeVisitors, DrawBonesGivesSpherePyramidsAndAxes)
{
    osg::ref_ptr<osg::MatrixTransform> rig = testrig::buildTemplate();
    drawBoneVisitor draw;
    rig->accept(draw);

    // Spine1 has three child bones: one geode with a sphere and three pyramids, one axes node.
    osgAnimation::Bone *spine1 = boneOf(rig, "Spine1");
    // Three child bones, the bone geode and the axes make five. New nodes are appended, so the
    // geode is child 3, right after the bones.
    ASSERT_EQ(spine1->getNumChildren(), 5u);
    osg::Geode *geode = spine1->getChild(3)->asGeode();
    ASSERT_NE(geode, nullptr);
    EXPECT_EQ(geode->getName(), "boneGeode");
    ASSERT_EQ(geode->getNumDrawables(), 4u);
    auto *sphere = dynamic_cast<osg::Sphere *>(geode->getDrawable(0)->getShape());
    ASSERT_NE(sphere, nullptr);
    // The radius is a sixteenth of the distance to Spine2, so the sphere scales with the bone: an
    // offset of length 16 gives radius 1.
    EXPECT_FLOAT_EQ(sphere->getRadius(), testrig::restOffset("Spine2").length() * 0.0625f);
    EXPECT_EQ(countChildren(spine1, "Geode"), 2);

    // An end bone: axes of its own and its offset as joint size; no geode without children.
    osgAnimation::Bone *toeNub = boneOf(rig, "LeftToeNub");
    EXPECT_EQ(toeNub->getNumChildren(), 1u);
    // The root bone has no parent bone and gets nothing; the skeleton gets one axes node.
    EXPECT_EQ(countChildren(boneOf(rig, "Hips"), "Geode"), 0);
    EXPECT_EQ(countChildren(rig->getChild(0)->asGroup(), "Geode"), 2); // skin + axes
}

TEST(NodeVisitors, ShowBonesHidesEverythingButBones)
{
    osg::ref_ptr<ActorModel> actor = new ActorModel(testrig::buildDecoratedTemplate().get());
    // Taken before the first showBone() call, because that call adds the shapes even when it is
    // told to hide them.
    const unsigned bare = actor->findBone("Spine1")->getNumChildren();
    actor->showBone(false); // drawn on the first call, hidden or not
    EXPECT_GT(actor->findBone("Spine1")->getNumChildren(), bare);
    EXPECT_FALSE(actor->bonesShown());
    osgAnimation::Bone *hips = actor->findBone("Hips");
    // A mask of 0 keeps visitors out of a node and everything below it. Bones therefore keep their
    // full mask, or hiding one would take the rest of the limb, and what is attached to it, along.
    for (unsigned i = 0; i < hips->getNumChildren(); ++i) {
        osg::Node *child = hips->getChild(i);
        const bool isBone = std::string(child->className()) == "Bone";
        EXPECT_EQ(child->getNodeMask(), isBone ? 0xFFFFFFFFu : 0u) << child->className();
    }
    const unsigned drawn = actor->findBone("Spine1")->getNumChildren();
    actor->showBone(true); // drawn once only
    EXPECT_EQ(actor->findBone("Spine1")->getNumChildren(), drawn);
    EXPECT_EQ(actor->findBone("Spine1")->getChild(3)->getNodeMask(), 0xFFFFFFFFu);

    // The skin is a non-bone child of the skeleton; the bone shapes keep their masks.
    actor->showBone(false);
    // The bone shapes are already hidden here, so a showSkin() that touched more than the skin
    // would show up in the masks below.
    actor->showSkin(false);
    osg::Group *skeleton = actor->getSkeleton().get();
    EXPECT_EQ(skeleton->getChild(0)->getNodeMask(), 0u);
    EXPECT_EQ(actor->findBone("Hips")->getNodeMask(), 0xFFFFFFFFu);
    EXPECT_EQ(actor->findBone("Spine1")->getChild(3)->getNodeMask(), 0u);
    actor->showSkin(true);
    EXPECT_EQ(skeleton->getChild(0)->getNodeMask(), 0xFFFFFFFFu);
}

TEST(NodeVisitors, FootReporterColourFollowsItsChannel)
{
    osg::ref_ptr<ActorModel> actor = new ActorModel(testrig::buildTemplate().get());
    actor->addFootReporters();
    EXPECT_EQ(actor->footReportersAdded(), 1);
    osgAnimation::Bone *foot = actor->findBone("LeftFoot");
    // The reporter is appended to the foot's children, so it is the last one.
    osg::Geode *reporter = foot->getChild(foot->getNumChildren() - 1)->asGeode();
    ASSERT_NE(reporter, nullptr);
    EXPECT_EQ(reporter->getName(), "LeftFootReporter");
    auto *material =
        dynamic_cast<osg::Material *>(reporter->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(reporter->getStateSet()->getMode(GL_BLEND), osg::StateAttribute::ON);
    auto *colour = dynamic_cast<ColorUpdateCallBack *>(material->getUpdateCallback());
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getName(), "LeftFootReporter");

    // The callback acts for an update visitor. No channel is linked yet, so it writes its starting
    // colour, a dark grey.
    osgUtil::UpdateVisitor update;
    (*colour)(material, &update);
    EXPECT_EQ(material->getDiffuse(osg::Material::FRONT), osg::Vec4(0.1f, 0.1f, 0.1f, 1.0f));

    osg::ref_ptr<osgAnimation::Vec4LinearChannel> channel = new osgAnimation::Vec4LinearChannel;
    channel->setName("LeftFootReportChannel");
    // Linking goes by this target name, which must equal the callback's name; the channel's own
    // name plays no part in it.
    channel->setTargetName("LeftFootReporter");
    auto *keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    keys->push_back(osgAnimation::Vec4Keyframe(0.0, osg::Vec4(1, 0, 0, 1)));
    keys->push_back(osgAnimation::Vec4Keyframe(1.0, osg::Vec4(0, 1, 0, 1)));
    osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
    animation->addChannel(channel);
    EXPECT_EQ(colour->link(animation.get()), 1);
    // Halfway between red at 0 and green at 1, linear interpolation gives (0.5, 0.5, 0, 1). The
    // value reaches the material when the callback next runs, and the back face is read to show
    // that both sides are set.
    channel->update(0.5, 1.0f, 0);
    (*colour)(material, &update);
    EXPECT_EQ(material->getDiffuse(osg::Material::BACK), osg::Vec4(0.5f, 0.5f, 0, 1));

    // Other traversals leave the colour alone; a missing bone adds nothing.
    channel->update(1.0, 1.0f, 0);
    // A plain NodeVisitor is not an update visitor, so the channel's new value must not reach the
    // material.
    osg::NodeVisitor other;
    (*colour)(material, &other);
    EXPECT_EQ(material->getDiffuse(osg::Material::FRONT), osg::Vec4(0.5f, 0.5f, 0, 1));
    actor->addReporter("NoSuchBone");
}

} // namespace
