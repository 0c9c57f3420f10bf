// The actor runtime measures the template exactly as the program loads it: our reader with
// "UseFbxRoot ZUp", the half turn pre-multiplied, wrapped in an ActorModel.
#include "TestPaths.h"
#include "actor/ActorModel.h"
#include "actor/SegmentRecords.h"
#include "fbx/osg/ReaderWriterFBX.h"

#include <gtest/gtest.h>
#include <osg/MatrixTransform>
#include <osgDB/Options>

#include <QDir>

namespace {

// Returns null when the read fails or yields no node, which the caller's ASSERT_TRUE turns into a
// stop before an actor is built on it.
osg::ref_ptr<osg::Node> loadTemplate()
{
    fbx::ReaderWriterFBX reader;
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
    const std::string path = QDir(testpaths::runDir()).filePath("Resources/Models/KaActorRig.fbx").toStdString();
    osgDB::ReaderWriter::ReadResult result = reader.readNode(path, options.get());
    if (!result.success() || !result.getNode())
        return nullptr;
    auto *root = dynamic_cast<osg::MatrixTransform *>(result.getNode());
    // preMult puts the turn ahead of the root's own matrix: with osg's row vectors, points are
    // turned about X first and then take the loaded transform. A root of another type is returned
    // without the turn.
    if (root)
        root->preMult(osg::Matrixd::rotate(3.141592653589793, osg::Vec3d(1, 0, 0)));
    return result.getNode();
}

TEST(ActorTemplate, ActorMeasuresEverySegmentOfTheTemplate)
{
    osg::ref_ptr<osg::Node> model = loadTemplate();
    ASSERT_TRUE(model);
    osg::ref_ptr<ActorModel> actor = new ActorModel(model.get());
    ASSERT_TRUE(actor->getSkeleton());
    actor->initGlobalQuat();
    actor->computeBoneLength();
    EXPECT_TRUE(actor->findBone("Hips"));

    std::vector<boneInput> segments;
    buildSegmentList(segments, actor->body().boneLengths());
    ASSERT_EQ(segments.size(), 23u);
    // buildSegmentList reads a missing bone key as zeros, so a zero length here points to a key
    // the template did not supply.
    for (const boneInput &segment : segments)
        EXPECT_GT(segment.length, 0.0f) << segment.name;

    // An entry holds x, y, z and then the length, so index 2 is the height and index 3 the length.
    const auto &hips = actor->body().boneLengths().at(QStringLiteral("Hips"));
    EXPECT_NEAR(hips[2], 0.915775f, 1e-5f) << "Hips holds its own rest position, at the hip joints' height";
    EXPECT_NEAR(actor->body().boneLengths().at(QStringLiteral("NeckHead"))[3], 0.09555f, 1e-5f);
    EXPECT_NEAR(actor->body().boneLengths().at(QStringLiteral("LeftUpLeg"))[3], 0.4542244f, 1e-5f);
}

} // namespace
