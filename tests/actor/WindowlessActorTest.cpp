// A live actor that no view shows (the forwarding tool's, the benchmarks') poses its skeleton
// every update but never deforms its skin, which nothing draws.
#include "TestPaths.h"
#include "TestRig.h"
#include "actor/ActorModel.h"
#include "actor/LiveActor.h"
#include "fbx/osg/ReaderWriterFBX.h"

#include <gtest/gtest.h>
#include <osgAnimation/Bone>
#include <osgAnimation/RigGeometry>
#include <osgDB/Options>
#include <osgUtil/UpdateVisitor>

#include <QDir>

namespace {

using testrig::rigsOf;

class WindowlessActor : public ::testing::Test
{
protected:
    // A fatal failure in here keeps the test body from running, so the tests use live without
    // checking it again.
    void SetUp() override
    {
        fbx::ReaderWriterFBX reader;
        const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
        const std::string path = QDir(testpaths::runDir()).filePath("Resources/Models/KaActorRig.fbx").toStdString();
        shipped = reader.readNode(path, options.get()).getNode();
        ASSERT_TRUE(shipped);
        QString error;
        live = LiveActor::create(*shipped, 3,
                                 testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc"),
                                 ActorPublishers(), &error);
        ASSERT_TRUE(live) << error.toStdString();
        live->start();
        // Both tests loop over the rigs; with none, their expectations would pass without checking
        // anything.
        ASSERT_FALSE(rigsOf(*live->actor().model()).empty()) << "the shipped model has a skin";
    }

    // Members are destroyed in reverse order, so live goes before the node it was created from.
    osg::ref_ptr<osg::Node> shipped;
    std::unique_ptr<LiveActor> live;
};

TEST_F(WindowlessActor, PosesTheSkeletonButNeverSkins)
{
    osgAnimation::Bone *hand = live->actor().findBone("LeftHand");
    ASSERT_NE(hand, nullptr);
    // Identity is a mark: the updates must overwrite it for the comparison below to succeed,
    // whatever pose start() left in the bone.
    hand->setMatrixInSkeletonSpace(osg::Matrixd());
    // update() is called directly and no visitor walks the model, which is the situation of an
    // actor without a view.
    for (unsigned frame = 1; frame <= 3; ++frame)
        live->update(frame);

    EXPECT_NE(hand->getMatrixInSkeletonSpace(), osg::Matrixd()) << "the bones are posed";
    // osgAnimation sets a rig's skeleton when an update traversal first binds it, so a null
    // pointer here means no binding took place.
    for (osgAnimation::RigGeometry *rig : rigsOf(*live->actor().model()))
        EXPECT_EQ(rig->getSkeleton(), nullptr) << rig->getName() << " was bound for skinning";
}

// What a view's update traversal does with the same actor: the skin is bound and deformed.
TEST_F(WindowlessActor, AViewsUpdateSkins)
{
    osgUtil::UpdateVisitor visitor;
    const osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    // Callbacks reached by the traversal read the frame from the visitor, which has no stamp of
    // its own until one is set.
    stamp->setFrameNumber(1);
    visitor.setFrameStamp(stamp.get());
    live->actor().model()->accept(visitor);
    for (osgAnimation::RigGeometry *rig : rigsOf(*live->actor().model()))
        EXPECT_NE(rig->getSkeleton(), nullptr) << rig->getName();
}

} // namespace
