/*
 * Measures the template model file and checks that the solver gets usable bone lengths from it.
 * Both tests read the file anew, wrap it in an ActorModel and call computeBoneLength() before they
 * look at boneLengths(). buildSegmentList() then turns that map into the segments whose lengths
 * and directions are checked.
 */
#include "RequiredBoneKeys.h"
#include "TestPaths.h"

#include "actor/ActorModel.h"
#include "actor/NameTables.h"
#include "actor/SegmentRecords.h"
#include "actor/solver/PositionSolver.h"
#include "fbx/osg/ReaderWriterFBX.h"

#include <QDir>
#include <gtest/gtest.h>
#include <osgDB/ReadFile>

#include <cmath>

namespace {

osg::ref_ptr<osg::Node> readTemplate()
{
    // The reader has to be registered first, because osgDB looks it up by file extension when the
    // file is read.
    fbx::registerFbxReader();
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
    const QString path = QDir(testpaths::runDir()).filePath(QString::fromLatin1(names::actorTemplateModelPath));
    return osgDB::readRefNodeFile(path.toStdString(), options.get());
}

TEST(TemplateBoneLengths, EveryKeyPresentAndPositive)
{
    osg::ref_ptr<osg::Node> model = readTemplate();
    ASSERT_TRUE(model) << names::actorTemplateModelPath;
    osg::ref_ptr<ActorModel> actor = new ActorModel(model.get());
    ASSERT_TRUE(actor->getSkeleton());
    actor->initGlobalQuat();
    actor->computeBoneLength();
    for (const char *key : testrig::requiredBoneKeys) {
        const auto it = actor->body().boneLengths().find(QString::fromLatin1(key));
        ASSERT_NE(it, actor->body().boneLengths().end()) << key;
        // The fourth number must be above zero, which NaN fails too. The first three may be zero
        // or negative along an axis, so they need only be finite.
        EXPECT_GT(it->second[3], 0.0f) << key;
        EXPECT_TRUE(std::isfinite(it->second[0]) && std::isfinite(it->second[1]) && std::isfinite(it->second[2]))
            << key;
    }
    for (const char *bone : names::modelBoneNames)
        EXPECT_NE(actor->findBone(bone), nullptr) << bone;

    std::vector<boneInput> segments;
    buildSegmentList(segments, actor->body().boneLengths());
    for (const boneInput &segment : segments)
        EXPECT_GT(segment.length, 0.0f) << segment.name;
    EXPECT_GT(actor->solver()->pelvisToL3, 0.0f);
}

// The solver hangs the right hip joint from the left one by twice the pelvis segment: a pelvis
// that is not level stands the actor on one foot with the other in the air.
TEST(TemplateBoneLengths, PelvisRunsLevelFromHipJointToHipJoint)
{
    osg::ref_ptr<osg::Node> model = readTemplate();
    ASSERT_TRUE(model) << names::actorTemplateModelPath;
    osg::ref_ptr<ActorModel> actor = new ActorModel(model.get());
    actor->computeBoneLength();
    std::vector<boneInput> segments;
    buildSegmentList(segments, actor->body().boneLengths());
    // This relies on the pelvis being the first segment of the list.
    const SolverVec3 &pelvis = segments.front().segmentVector;
    const auto &leftHip = actor->body().boneLengths().at(QStringLiteral("Spine1LeftUpLeg"));
    const auto &rightHip = actor->body().boneLengths().at(QStringLiteral("Spine1RightUpLeg"));
    EXPECT_NEAR(pelvis.z, 0.0f, 1e-6f);
    // With hip joints at x 0.09 on the left and -0.09 on the right, the difference is -0.18 and
    // the pelvis segment must have x -0.09.
    EXPECT_NEAR(2.0f * pelvis.x, rightHip[0] - leftHip[0], 1e-6f);
}

} // namespace
