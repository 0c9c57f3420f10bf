// The bones of the shipped model posed from the poser's list are bit for bit those an update
// traversal poses, and whatever else the skeleton's update would run hands it back to the
// traversal.
#include "TestPaths.h"
#include "actor/BoneMeasureVisitors.h"
#include "actor/BoneUpdate.h"
#include "actor/FinderVisitors.h"
#include "actor/SkeletonPoser.h"
#include "fbx/osg/ReaderWriterFBX.h"

#include <gtest/gtest.h>
#include <osg/io_utils>
#include <osgAnimation/StackedQuaternionElement>
#include <osgDB/Options>
#include <osgUtil/UpdateVisitor>

#include <QDir>

#include <functional>

namespace {

// The file is read once per process, and each call hands out a copy of its own with its bone
// updates replaced by BoneUpdate, which turnBones() relies on.
osg::ref_ptr<osg::Node> shippedModel()
{
    static const osg::ref_ptr<osg::Node> model = [] {
        fbx::ReaderWriterFBX reader;
        const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
        const std::string path = QDir(testpaths::runDir()).filePath("Resources/Models/KaActorRig.fbx").toStdString();
        return osg::ref_ptr<osg::Node>(reader.readNode(path, options.get()).getNode());
    }();
    // A deep copy takes the update callbacks along. If two copies shared them, a turn pushed for
    // one model would turn the other as well.
    osg::ref_ptr<osg::Node> copy = static_cast<osg::Node *>(model->clone(osg::CopyOp::DEEP_COPY_ALL));
    BoneUpdate::replaceIn(*copy);
    return copy;
}

// The local reference ends on return, so the pointer is good only as long as the model holds the
// skeleton.
osgAnimation::Skeleton *skeletonOf(osg::Node &model)
{
    osg::ref_ptr<osgAnimation::Skeleton> skeleton;
    FindSkeletonVisitor find(&skeleton);
    model.accept(find);
    return skeleton.get();
}

// The bones come in visiting order, which is the same for two copies of one model.
// expectSamePoses() pairs them by index on that ground.
std::vector<osgAnimation::Bone *> bonesOf(osg::Node &model)
{
    std::vector<osgAnimation::Bone *> bones;
    EveryBoneVisitor visitor([&bones](osgAnimation::Bone &bone) { bones.push_back(&bone); });
    model.accept(visitor);
    return bones;
}

// A turn of every bone's stacked transform, different per bone and per round.
void turnBones(osg::Node &model, int round)
{
    int b = 0;
    for (osgAnimation::Bone *bone : bonesOf(model)) {
        auto *update = dynamic_cast<BoneUpdate *>(bone->getUpdateCallback());
        ASSERT_NE(update, nullptr) << bone->getName();
        // The third bone gets 0.03 rad in round 0 and 0.13 in round 1. Turns are pushed onto the
        // stack and none is taken off, so after both rounds that bone has turned by 0.16 about the
        // axis.
        const double angle = 0.01 * (++b) + 0.1 * round;
        update->getStackedTransforms().push_back(
            new osgAnimation::StackedQuaternionElement(osg::Quat(angle, osg::Vec3d(0.3, 1.0, 0.2))));
    }
}

// Two copies of the model go through the same changes: `traversed` is posed by the update visitor,
// `listed` by the poser. A change made to one alone would make expectSamePoses() fail for the
// wrong reason.
class SkeletonPoserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        traversed = shippedModel();
        listed = shippedModel();
        ASSERT_TRUE(traversed && listed);
        // The skeleton's first update checks its bones; only then can it be listed.
        ASSERT_FALSE(poser.pose(*skeletonOf(*listed), visitor));
        traverse(*listed);
        ASSERT_TRUE(poser.pose(*skeletonOf(*listed), visitor));
    }

    void traverse(osg::Node &model) { skeletonOf(model)->accept(visitor); }

    void expectSamePoses()
    {
        const std::vector<osgAnimation::Bone *> want = bonesOf(*traversed);
        const std::vector<osgAnimation::Bone *> got = bonesOf(*listed);
        // The loop below indexes both lists by the count of one, so unequal counts must stop here.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i]->getMatrix(), want[i]->getMatrix()) << want[i]->getName();
            // A bone can have the right local matrix and still be wrong here, for instance when it
            // was posed before its parent, so both matrices are compared.
            EXPECT_EQ(got[i]->getMatrixInSkeletonSpace(), want[i]->getMatrixInSkeletonSpace()) << want[i]->getName();
        }
    }

    osgUtil::UpdateVisitor visitor;
    SkeletonPoser poser;
    osg::ref_ptr<osg::Node> traversed;
    osg::ref_ptr<osg::Node> listed;
};

TEST_F(SkeletonPoserTest, PosesEveryBoneAsTheTraversalDoes)
{
    // With few or no bones read, the comparisons below would pass without having compared much.
    ASSERT_GT(bonesOf(*listed).size(), 60u);
    for (int round = 0; round < 2; ++round) {
        turnBones(*traversed, round);
        turnBones(*listed, round);
        traverse(*traversed);
        poser.prefetch();
        ASSERT_TRUE(poser.pose(*skeletonOf(*listed), visitor));
        expectSamePoses();
    }

    // A bone added after the list was made is posed too; the list it prefetches from is stale.
    for (osg::Node *model : {traversed.get(), listed.get()}) {
        osgAnimation::Bone *hand = nullptr;
        // The last bone of that name wins, and the pointer stays null when there is none.
        for (osgAnimation::Bone *bone : bonesOf(*model))
            hand = bone->getName() == "LeftHand" ? bone : hand;
        ASSERT_NE(hand, nullptr);
        osg::ref_ptr<osgAnimation::Bone> extra = new osgAnimation::Bone("Extra");
        osg::ref_ptr<BoneUpdate> update = new BoneUpdate;
        // The turn makes a missed bone show: left unposed, its matrix would still be the identity.
        update->getStackedTransforms().push_back(
            new osgAnimation::StackedQuaternionElement(osg::Quat(0.5, osg::Z_AXIS)));
        extra->setUpdateCallback(update.get());
        hand->addChild(extra.get());
    }
    traverse(*traversed);
    poser.prefetch();
    ASSERT_TRUE(poser.pose(*skeletonOf(*listed), visitor));
    expectSamePoses();
}

// One row of the table: `make` gives a bone something the poser must not handle by itself, and
// `undo` takes away just that, so the poser can accept the skeleton again. Both get the same bone.
struct Change
{
    const char *what;
    std::function<void(osgAnimation::Bone &)> make;
    std::function<void(osgAnimation::Bone &)> undo;
};

// GoogleTest finds this by argument lookup and names a failing row by its text instead of its raw
// bytes.
void PrintTo(const Change &c, std::ostream *os)
{
    *os << c.what;
}

class SkeletonPoserChange : public SkeletonPoserTest, public ::testing::WithParamInterface<Change>
{
};

TEST_P(SkeletonPoserChange, LeavesTheSkeletonToTheTraversalUntilUndone)
{
    osgAnimation::Bone *forearm = nullptr;
    for (osgAnimation::Bone *bone : bonesOf(*listed))
        forearm = bone->getName() == "RightForeArm" ? bone : forearm;
    ASSERT_NE(forearm, nullptr);
    GetParam().make(*forearm);
    EXPECT_FALSE(poser.pose(*skeletonOf(*listed), visitor));
    // The second call guards against a poser that refuses once and then goes on with its list
    // although the bone is still changed.
    EXPECT_FALSE(poser.pose(*skeletonOf(*listed), visitor)) << "listed again while unchanged";
    GetParam().undo(*forearm);
    // Tried again within a second of updates.
    bool posed = false;
    // The poser may go on refusing for a while after the undo. One accepted call out of 100 is
    // enough, and no traversal is run in between to help it.
    for (int update = 0; update < 100 && !posed; ++update)
        posed = poser.pose(*skeletonOf(*listed), visitor);
    EXPECT_TRUE(posed);
}

// A plain osg::NodeCallback only passes the visit on. The rows below need no more than its
// presence on a node.
osg::ref_ptr<osg::NodeCallback> counting()
{
    return new osg::NodeCallback;
}

// Every row leaves the bone's own transforms alone. For the hidden bone, node mask 0 makes a
// traversal skip it and everything below it; ~0u is the default mask of a node.
INSTANTIATE_TEST_SUITE_P(
    Table, SkeletonPoserChange,
    ::testing::Values(Change{"a callback nested in the bone update",
                             [](osgAnimation::Bone &b) { b.getUpdateCallback()->setNestedCallback(counting().get()); },
                             [](osgAnimation::Bone &b) { b.getUpdateCallback()->setNestedCallback(nullptr); }},
                      Change{"a state set that updates",
                             [](osgAnimation::Bone &b) {
                                 // The undo removes the callback but leaves the state set on the
                                 // bone, so a state set that does not update must not keep the
                                 // poser away.
                                 b.getOrCreateStateSet()->setUpdateCallback(new osg::StateSet::Callback);
                             },
                             [](osgAnimation::Bone &b) { b.getStateSet()->setUpdateCallback(nullptr); }},
                      Change{"a child with an update of its own",
                             [](osgAnimation::Bone &b) {
                                 // Once added, the group is owned by the bone. The undo removes
                                 // the last child, which is this group as long as nothing is added
                                 // after it.
                                 osg::ref_ptr<osg::Group> reporter = new osg::Group;
                                 reporter->setUpdateCallback(counting().get());
                                 b.addChild(reporter.get());
                             },
                             [](osgAnimation::Bone &b) { b.removeChild(b.getNumChildren() - 1); }},
                      Change{"a hidden bone", [](osgAnimation::Bone &b) { b.setNodeMask(0); },
                             [](osgAnimation::Bone &b) { b.setNodeMask(~0u); }}));

} // namespace
