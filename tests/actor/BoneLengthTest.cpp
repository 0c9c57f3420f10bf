/*
 * Checks how an actor's bone length map is measured from the test rig, turned into the solver's
 * segment records and changed by scale factors. Most tests start from measuredActor(), which
 * measures a fresh actor, so the changes one test makes do not reach the next. Expected values
 * come from the rig's rest offsets or from the map as it stood before scaling. An entry is four
 * floats, x, y, z and length, and the tests hold the fourth to the length of the first three.
 */
#include "ActorFixture.h"
#include "RequiredBoneKeys.h"

#include "actor/BoneMeasureVisitors.h"
#include "actor/NameTables.h"
#include "actor/SegmentRecords.h"
#include "actor/solver/PositionSolver.h"

#include <gtest/gtest.h>
#include <osgAnimation/StackedScaleElement>
#include <osgAnimation/StackedTransform>
#include <osgAnimation/StackedTranslateElement>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// Each call builds its own rig and actor, so a test may scale the result freely. The temporary
// that holds the template gives up its reference at the end of the statement that creates the
// actor.
osg::ref_ptr<ActorModel> measuredActor()
{
    osg::ref_ptr<ActorModel> actor = new ActorModel(testrig::buildTemplate().get());
    actor->initGlobalQuat();
    actor->computeBoneLength();
    return actor;
}

// The rig's hands carry two finger keys more than the shipped template's.
const char *const rigOnlyKeys[] = {"RightHandThumb3", "LeftHandLeftHandThumb1"};

TEST(BoneLengths, EveryKeyOfTheTemplatePresentAndPositive)
{
    osg::ref_ptr<ActorModel> actor = measuredActor();
    std::vector<const char *> keys(std::begin(testrig::requiredBoneKeys), std::end(testrig::requiredBoneKeys));
    keys.insert(keys.end(), std::begin(rigOnlyKeys), std::end(rigOnlyKeys));
    // ASSERT_NE leaves the test at the first missing key, because the iterator is dereferenced
    // just after; the EXPECT checks let the remaining keys be tested as well.
    for (const char *key : keys) {
        const auto it = actor->body().boneLengths().find(QString::fromLatin1(key));
        ASSERT_NE(it, actor->body().boneLengths().end()) << key;
        const auto &v = it->second;
        EXPECT_GT(v[3], 0.0f) << key;
        EXPECT_NEAR(v[3], std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1e-6f) << key;
    }
    // The root bone has no key of its own; "Hips" holds its rest position.
    EXPECT_EQ(actor->body().boneLengths().count(QStringLiteral("Skeleton")), 0u);
    const auto hips = actor->body().boneLengths().at(QStringLiteral("Hips"));
    EXPECT_FLOAT_EQ(hips[2], testrig::restOffset("Hips").z());
}

// The Spine entry is the sum of two rest offsets, Spine1 and RightUpLeg, not Spine1 alone. The
// same measurement also sets the solver's pelvisToL3 and neckBaseOffset.
TEST(BoneLengths, SpineTakesTheHipOffsetAndFeedsTheSolverOnce)
{
    osg::ref_ptr<ActorModel> actor = measuredActor();
    const osg::Vec3 spine = testrig::restOffset("Spine1") + testrig::restOffset("RightUpLeg");
    const auto measured = actor->body().boneLengths().at(QStringLiteral("Spine"));
    EXPECT_NEAR(measured[0], spine.x(), 1e-6f);
    EXPECT_NEAR(measured[2], spine.z(), 1e-6f);
    EXPECT_NEAR(measured[3], spine.length(), 1e-6f);
    // This adds two lengths, that of the extended spine and that of Spine2. The length of the
    // summed vectors would be shorter wherever the two are not in line.
    EXPECT_NEAR(actor->solver()->pelvisToL3, spine.length() + testrig::restOffset("Spine2").length(), 1e-6f);
    const osg::Vec3 shoulder = testrig::restOffset("LeftShoulder");
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(actor->solver()->neckBaseOffset[i], shoulder[int(i)], 1e-6f);

    actor->computeBoneLength(); // measured once: the spine is not extended again
    EXPECT_EQ(actor->body().boneLengths().at(QStringLiteral("Spine")), measured);
}

// Uses a small handmade map, so each expected number can be followed back to one or two entries.
TEST(SegmentRecords, BuiltFromTheMapInSegmentOrder)
{
    BoneLengthMap lengths;
    lengths[QStringLiteral("Spine")] = {0, 0.1f, 0.9f, 0.905f};
    lengths[QStringLiteral("NeckRightShoulder")] = {0.2f, 0, 0, 0.2f};
    lengths[QStringLiteral("RightShoulder")] = {0.1f, 0, 0, 0.1f};
    lengths[QStringLiteral("LeftToeBase")] = {0, 0.1f, 0, 0.1f};
    std::vector<boneInput> records;
    buildSegmentList(records, lengths);
    ASSERT_EQ(records.size(), 23u);
    EXPECT_EQ(records[0].name, "pelvis");
    EXPECT_FLOAT_EQ(records[0].segmentVector.z, 0.9f);
    // The pelvis takes the Spine vector unchanged but twice its length: 2 x 0.905 = 1.81.
    EXPECT_FLOAT_EQ(records[0].length, 1.81f);
    EXPECT_EQ(records[7].name, "rightshoulder");
    // The right shoulder joins two entries, NeckRightShoulder and RightShoulder: 0.2 + 0.1 = 0.3.
    EXPECT_FLOAT_EQ(records[7].segmentVector.x, 0.3f);
    EXPECT_FLOAT_EQ(records[7].length, 0.3f);
    EXPECT_EQ(records[22].name, "lefttoe");
    EXPECT_FLOAT_EQ(records[22].length, 0.1f);
    EXPECT_EQ(records[5].length, 0.0f); // "NeckHead" missing reads as zeros
    EXPECT_EQ(records[3].rotation.w, 1.0f);
    EXPECT_FALSE(records[18].contact);

    // 23 records of 4 floats make 92. As each float equals its own index, a wrong stride or offset
    // shows in the value: record 10 starts at 40, so y is 41 and the length 43.
    float geometry[92];
    for (int i = 0; i < 92; ++i)
        geometry[i] = float(i);
    fillSegmentsFromArray(records, geometry);
    EXPECT_EQ(records[10].name, "righthand");
    EXPECT_EQ(records[10].segmentVector.y, 41.0f);
    EXPECT_EQ(records[10].length, 43.0f);

    std::vector<boneOutput> outputs;
    initSegmentNameList(outputs);
    ASSERT_EQ(outputs.size(), 23u);
    EXPECT_EQ(outputs[15].name, "rightupperleg");
}

struct ScaleCase
{
    const char *bone;
    float factor;
    std::vector<const char *> scaled; // every other entry keeps its values

    // gtest finds this by argument lookup and prints the bone and factor for a failing case
    // instead of the struct's raw bytes.
    friend void PrintTo(const ScaleCase &c, std::ostream *os) { *os << c.bone << " x" << c.factor; }
};

class BoneScales : public testing::TestWithParam<ScaleCase>
{
};

// Walks every entry measured before scaling, so a factor that leaks into an unlisted entry fails
// just as one that misses a listed entry does. All four values must scale, the length along with
// the vector.
TEST_P(BoneScales, FactorReachesExactlyItsEntries)
{
    osg::ref_ptr<ActorModel> actor = measuredActor();
    const BoneLengthMap before = actor->body().boneLengths();
    ActorModel::BoneFactors factors;
    for (const char *bone : names::modelBoneNames)
        factors[bone] = 1.0f;
    for (const char *bone : {"LeftHand", "RightHand"})
        factors[bone] = 1.0f;
    // Set after the loops, since it has to replace the 1.0 they gave this bone.
    factors[GetParam().bone] = GetParam().factor;
    actor->applyBoneScales(factors, 0.0f);
    for (const auto &[key, values] : before) {
        const bool scaled = std::any_of(GetParam().scaled.begin(), GetParam().scaled.end(),
                                        [&key](const char *k) { return key == QLatin1String(k); });
        const float f = scaled ? GetParam().factor : 1.0f;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(actor->body().boneLengths().at(key)[i], values[i] * f) << key.toStdString();
    }
}

// A factor is given by bone, yet the entries it reaches can have other names: Neck reaches
// NeckHead and both neck-to-shoulder entries, while Head has no entry to scale. A new entry that
// follows one of these bones has to be added to its list here.
INSTANTIATE_TEST_SUITE_P(
    Table, BoneScales,
    testing::Values(
        ScaleCase{"Head", 1.0f, {}}, ScaleCase{"Neck", 2.0f, {"NeckHead", "NeckLeftShoulder", "NeckRightShoulder"}},
        ScaleCase{"Spine1", 0.5f, {"Spine1LeftUpLeg", "Spine1RightUpLeg", "Spine1Spine2"}},
        ScaleCase{"LeftHand", 1.5f, {"LeftHandIndex1",         "LeftHandIndex2",          "LeftHandIndex3",
                                     "LeftHandLeftHandIndex1", "LeftHandLeftHandMiddle1", "LeftHandLeftHandPinky1",
                                     "LeftHandLeftHandRing1",  "LeftHandLeftHandThumb1",  "LeftHandMiddle1",
                                     "LeftHandMiddle2",        "LeftHandMiddle3",         "LeftHandPinky1",
                                     "LeftHandPinky2",         "LeftHandPinky3",          "LeftHandRing1",
                                     "LeftHandRing2",          "LeftHandRing3",           "LeftHandThumb1",
                                     "LeftHandThumb2",         "LeftHandThumb3"}},
        ScaleCase{"RightToeBase", 1.2f, {"RightToeBase"}}));

TEST(BoneScales, HipsHeightChangeAndMissingFactor)
{
    osg::ref_ptr<ActorModel> actor = measuredActor();
    const auto head = actor->body().boneLengths().at(QStringLiteral("Head"));
    actor->applyBoneScales({}, 0.05f); // no factors at all: entries keep their values
    EXPECT_EQ(actor->body().boneLengths().at(QStringLiteral("Head")), head);
    const auto hips = actor->body().boneLengths().at(QStringLiteral("Hips"));
    // The height change is added to z, not multiplied in, and the length is then taken again from
    // the changed vector.
    EXPECT_FLOAT_EQ(hips[2], testrig::restOffset("Hips").z() + 0.05f);
    EXPECT_FLOAT_EQ(hips[3], std::sqrt(hips[0] * hips[0] + hips[1] * hips[1] + hips[2] * hips[2]));
}

// Returns the element applied last in the bone's stack, where the update is expected to have put
// its own. The bone must exist and its stack must not be empty. The pointer is not owning, so it
// is good only while the stack keeps the element.
const osgAnimation::StackedTransformElement *lastElement(ActorModel &actor, const char *bone)
{
    osgAnimation::StackedTransform *stack = stackedTransformOf(*actor.findBone(bone));
    return stack->back().get();
}

TEST(BoneScales, UpdateRescalesBonesCompensatesChildrenAndRequestsRescale)
{
    osg::ref_ptr<ActorModel> actor = measuredActor();
    ActorModel::BoneFactors factors{{"LeftUpLeg", 1.1f}, {"LeftHand", 1.1f}};
    actor->updateBoneLength(factors, 0.02f);
    const auto *leg = dynamic_cast<const osgAnimation::StackedScaleElement *>(lastElement(*actor, "LeftUpLeg"));
    ASSERT_NE(leg, nullptr);
    EXPECT_FLOAT_EQ(leg->getScale().x(), 1.1f);
    const auto *knee = dynamic_cast<const osgAnimation::StackedScaleElement *>(lastElement(*actor, "LeftLeg"));
    ASSERT_NE(knee, nullptr);
    // A child inherits its parent's scale, so the knee carries the inverse: 1.1 x (1 / 1.1) = 1,
    // and the lower leg keeps its size when only the thigh is scaled.
    EXPECT_FLOAT_EQ(knee->getScale().x(), float(1.0 / 1.1));
    // The fingers scale with the hand: no compensation.
    EXPECT_EQ(stackedTransformOf(*actor->findBone("LeftHandMiddle1"))->size(), 1u);
    const auto *hips = dynamic_cast<const osgAnimation::StackedTranslateElement *>(lastElement(*actor, "Hips"));
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips->getTranslate(), osg::Vec3(0, 0, 0.02f));
    // The update has to flag the solver too, besides changing the bones and the map.
    EXPECT_TRUE(actor->solver()->rescaleRequested);
    // The map follows the same factor: the rig's thigh of 0.42 becomes 0.462.
    EXPECT_FLOAT_EQ(actor->body().boneLengths().at(QStringLiteral("LeftUpLeg"))[3], 0.42f * 1.1f);
}

} // namespace
