/*
 * Checks the arithmetic that keeps a body's measurements consistent and turns them into scale
 * factors for a skeleton's bones. The editing tests pass typed values to `calculateBoneLen` and
 * look at what it derives, accepts or refuses, with `expectChainsWhole` confirming that the parts
 * still add up. The `ApplyRule` tests measure a template actor, change entries of that table and
 * hand it to `tableToBoneScales` with the actor's bone lengths. The order of edits matters,
 * because a limit is taken from the values already held.
 */
#include "QStringPrinter.h"
#include "SetupFixtures.h"

#include "setup/BodyDimensionRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Two decimals hide the noise of float arithmetic: 8.51671 is compared as "8.52".
QString shown(float value)
{
    return QString::asprintf("%.2f", double(value));
}

// The three chains every accepted edit keeps whole.
void expectChainsWhole(const BodyDimensionRules &r)
{
    // Sums are formed in double, so only the rounding of the stored floats remains for the
    // tolerance to absorb.
    const auto m = [&](int i) { return double(r.value(i)); };
    EXPECT_NEAR(m(0), m(1) + m(2) + m(3) + m(4), 1e-3);
    EXPECT_NEAR(m(1), m(8) + m(9) + m(10), 1e-3);
    // An arm's four parts make up half the span. For a span of 170 that is 85 = 18.27 + 21.70 +
    // 30.00 + 15.03.
    EXPECT_NEAR(m(6) / 2, m(11) + m(12) + m(13) + m(14), 1e-3);
}

// Returned by value, so each test edits a copy of its own.
BodyDimensionRules performer()
{
    return setupfixtures::performer175();
}

TEST(BodyDimensionRules, HeightSplitsIntoTrunkAndLegs)
{
    const BodyDimensionRules r = performer();
    const char *expected[] = {"175.00", "91.58", "54.24", "9.56", "19.63"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(shown(r.value(i)), expected[i]) << "index " << i;
    // The leg is shared out by fixed ratios of the crotch height 91.58: 0.093 gives 8.52 for the
    // ankle, 0.496 gives 45.42 for the thigh, and the shin has the remaining 37.64.
    EXPECT_EQ(shown(r.value(8)), "8.52");
    EXPECT_EQ(shown(r.value(9)), "37.64");
    EXPECT_EQ(shown(r.value(10)), "45.42");
    expectChainsWhole(r);
}

TEST(BodyDimensionRules, ArmSpanSplitsIntoTheArm)
{
    const BodyDimensionRules r = performer();
    EXPECT_EQ(shown(r.value(11)), "18.27");
    EXPECT_EQ(shown(r.value(12)), "21.70");
    EXPECT_EQ(shown(r.value(13)), "30.00");
    EXPECT_EQ(shown(r.value(14)), "15.03");
}

TEST(BodyDimensionRules, AnkleStaysBelowWhatTheFootAllows)
{
    BodyDimensionRules r;
    r.m_footSlope = 2.0f;
    // The foot comes before the height. Splitting the height sets the ankle, and the ankle's limit
    // needs the foot's length and slope by then.
    ASSERT_TRUE(r.calculateBoneLen(7, 10));
    ASSERT_TRUE(r.calculateBoneLen(0, 175));
    // 0.093 x 91.58 = 8.52 does not fit under a 10 cm foot at slope 2: the ankle takes 5 - 0.1
    // and the thigh the rest.
    EXPECT_FLOAT_EQ(r.value(8), 4.9f);
    EXPECT_EQ(shown(r.value(9)), "37.64");
    // What the ankle loses goes to the thigh and not to the shin: 8.52 - 4.9 = 3.62, added to
    // 45.42, makes 49.04. With the shin's 37.64 the leg is still 91.58.
    EXPECT_NEAR(r.value(10), 0.093 * r.value(1) - 4.9 + 0.496 * r.value(1), 1e-4);
    expectChainsWhole(r);
}

// One typed value after the performer above (or after `before`) and whether it is accepted.
struct Edit
{
    const char *name;
    // Edits made first, in this order. Each must be accepted, or the case stops before its own
    // edit.
    std::vector<std::pair<int, double>> before;
    int index;
    double value;
    bool accepted;
};

// Each `Edit` in the list below becomes a test of its own, so one failing limit does not hide the
// others.
class EditBoundaries : public ::testing::TestWithParam<Edit>
{
};

TEST_P(EditBoundaries, LimitsInPairs)
{
    const Edit &edit = GetParam();
    BodyDimensionRules r = performer();
    for (const auto &[index, value] : edit.before)
        ASSERT_TRUE(r.calculateBoneLen(index, value)) << index << " " << value;
    // Taken after the preparing edits, so a refusal is compared with the state just before it and
    // not with the untouched performer.
    const BodyDimensions previous = r.m_values;
    EXPECT_EQ(r.calculateBoneLen(edit.index, edit.value), edit.accepted);
    if (!edit.accepted) {
        EXPECT_EQ(r.m_values, previous) << "a refused value changes nothing";
    } else if (edit.index != 4 && edit.index != 10 && edit.index != 14) {
        // Indices 4, 10 and 14 are left out because they accept a typed value without storing it;
        // they are the remainders of their chains.
        EXPECT_FLOAT_EQ(r.value(edit.index), float(edit.value));
        expectChainsWhole(r);
    }
}

// Values come in pairs on either side of a limit. Where a remainder is involved, more than 1 cm
// must be left for it: a hand of 84 leaves exactly 1 of the 85 and is refused, while 83.99 leaves
// 1.01 and passes. A torso of 82.5 leaves 0.92 of 83.42 and is refused; 82.4 leaves 1.02. The
// names become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BodyDimensionRules, EditBoundaries,
    ::testing::Values(
        Edit{"height_below_50", {}, 0, 49.99, false}, Edit{"height_50", {}, 0, 50, true},
        Edit{"crotch_at_height_less_1", {}, 1, 174, false}, Edit{"crotch_below_height_less_1", {}, 1, 173.99, true},
        // 175 - 91.58 leaves 83.42 for torso, neck and head.
        Edit{"torso_too_long", {}, 2, 82.5, false}, Edit{"torso", {}, 2, 82.4, true},
        // ... and 29.18 for neck and head.
        Edit{"neck_too_long", {}, 3, 28.2, false}, Edit{"neck", {}, 3, 28.1, true},
        Edit{"hips_399", {}, 5, 3.99, false}, Edit{"hips_4", {}, 5, 4, true}, Edit{"hips_50", {}, 5, 50, true},
        Edit{"hips_5001", {}, 5, 50.01, false}, Edit{"span_below_40", {}, 6, 39.99, false},
        Edit{"span_40", {}, 6, 40, true}, Edit{"foot_below_1", {}, 7, 0.99, false}, Edit{"foot_40", {}, 7, 40, true},
        Edit{"foot_above_40", {}, 7, 40.01, false}, Edit{"ankle_as_long_as_foot", {}, 8, 25, false},
        Edit{"ankle_below_foot", {}, 8, 24, true}, Edit{"ankle_below_2", {}, 8, 1.99, false},
        Edit{"ankle_2", {}, 8, 2, true}, Edit{"foot_as_short_as_ankle", {{8, 20}}, 7, 20, false},
        Edit{"foot_above_ankle", {{8, 20}}, 7, 20.01, true},
        // A 10 cm ankle leaves 81.58 for shin and thigh.
        Edit{"shin_too_long", {{8, 10}}, 9, 80.6, false}, Edit{"shin", {{8, 10}}, 9, 80.5, true},
        // Half the span, 85, for hand, forearm, upper arm and shoulder.
        Edit{"hand_at_limit", {}, 11, 84, false}, Edit{"hand", {}, 11, 83.99, true},
        Edit{"forearm_at_limit", {{11, 20}}, 12, 64, false}, Edit{"forearm", {{11, 20}}, 12, 63.99, true},
        Edit{"upper_arm_at_limit", {{11, 20}, {12, 25}}, 13, 39, false},
        Edit{"upper_arm", {{11, 20}, {12, 25}}, 13, 38.99, true}, Edit{"head_has_no_rule", {}, 4, 1, true},
        Edit{"thigh_has_no_rule", {}, 10, 1, true}, Edit{"shoulder_has_no_rule", {}, 14, 1, true}),
    [](const ::testing::TestParamInfo<Edit> &info) { return std::string(info.param.name); });

TEST(BodyDimensionRules, DerivedRowsNeverChange)
{
    BodyDimensionRules r = performer();
    const BodyDimensions previous = r.m_values;
    // Besides the three remainders, this tries indices on both sides of the table. All five report
    // success, so a true result does not mean that a value was stored.
    for (int index : {4, 10, 14, 15, -1})
        EXPECT_TRUE(r.calculateBoneLen(index, 1.0));
    EXPECT_EQ(r.m_values, previous);
}

class ApplyRule : public ::testing::Test
{
protected:
    // The setup is done here and not in a constructor because a fatal assertion returns from its
    // function, which a constructor does not permit.
    void SetUp() override
    {
        actor = setupfixtures::templateActor();
        ASSERT_TRUE(actor);
        convertBoneLengthsToParams(actor->body().boneLengths(), measured);
    }

    // Element 3 of a bone's entry serves as its length. The dimension table is in units a hundred
    // times smaller, hence the factors of 100 in the tests below.
    float length(const char *key) const { return actor->body().boneLengths().at(QString::fromLatin1(key))[3]; }

    osg::ref_ptr<ActorModel> actor;
    BodyDimensions measured;
};

TEST_F(ApplyRule, UnchangedDimensionsKeepTheSkeleton)
{
    BodyDimensionRules::BoneScales scales;
    QString error;
    ASSERT_TRUE(BodyDimensionRules::tableToBoneScales(measured, actor->body().boneLengths(), scales, error))
        << error.toStdString();
    // The toe bone's factor is not 1 even when nothing changed, because the foot's measure is set
    // against the bone's full length. An element 1 of -0.06 with a length of 0.08 would give 0.75.
    const float toe = std::fabs(actor->body().boneLengths().at("LeftToeBase")[1]) / length("LeftToeBase");
    for (const auto &[bone, factor] : scales.factors) {
        if (bone == "LeftToeBase" || bone == "RightToeBase")
            EXPECT_NEAR(factor, toe, 1e-5) << bone;
        else
            EXPECT_NEAR(factor, 1.0f, 1e-5) << bone;
    }
    // The loop checks only the bones it finds; the count makes sure that none is missing.
    EXPECT_EQ(scales.factors.size(), 23u);
    EXPECT_NEAR(scales.hipsChange, 0.0f, 1e-7);
}

TEST_F(ApplyRule, TorsoRestIsSharedByTheUpperSpineAndHipsFollowTheCrotch)
{
    BodyDimensions target = measured;
    // Three changes at once: the hips doubled, the torso 6 cm longer and the crotch 4 cm higher.
    // Each shows up in a different part of the result.
    target[5] = measured[5] * 2;
    target[2] = measured[2] + 6;
    target[1] = measured[1] + 4;
    BodyDimensionRules::BoneScales scales;
    QString error;
    ASSERT_TRUE(BodyDimensionRules::tableToBoneScales(target, actor->body().boneLengths(), scales, error));
    EXPECT_FLOAT_EQ(scales.factors["Spine1"], 2.0f);
    EXPECT_FLOAT_EQ(scales.factors["Spine"], 2.0f);
    // The doubled pelvis takes its own share of the torso; the three upper bones the rest.
    const float pelvis =
        (length("Spine1Spine2") + std::fabs(actor->body().boneLengths().at("Spine1LeftUpLeg")[2])) * 100 * 2;
    const float upper = scales.factors["Spine2"] * length("Spine2") + scales.factors["Spine3"] * length("Spine3")
                        + scales.factors["Spine4"] * length("Spine4");
    // The upper bones fill exactly what the pelvis leaves of the new torso length, and the next
    // two checks show that they do so with one common factor.
    EXPECT_NEAR(upper * 100, target[2] - pelvis, 1e-3);
    EXPECT_NEAR(scales.factors["Spine2"], scales.factors["Spine3"], 1e-5);
    EXPECT_NEAR(scales.factors["Spine3"], scales.factors["Spine4"], 1e-5);
    // The crotch moved by 4 cm, which is 0.04 in the skeleton's unit.
    EXPECT_NEAR(scales.hipsChange, 0.04f, 1e-6);
}

TEST_F(ApplyRule, RefusesWhatWouldCollapseOrInvertABone)
{
    // Infinity passes a plain test for being positive, and every ordered comparison with a
    // not-a-number value is false. Both therefore have cases of their own beside zero and negative
    // values.
    const struct
    {
        const char *name;
        int index;
        float value;
        const char *message;
    } cases[] = {
        {"torso shorter than its parts", 2, 1.0f, "身长不能小于骨盆和腰部的长度之和"},
        {"zero forearm", 12, 0.0f, "骨骼 LeftForeArm 的缩放比例无效"},
        {"negative shin", 9, -3.0f, "骨骼 LeftLeg 的缩放比例无效"},
        {"infinite neck", 3, std::numeric_limits<float>::infinity(), "骨骼 Neck 的缩放比例无效"},
        {"foot shorter than its bone", 7, 1.0f, "骨骼 LeftToeBase 的缩放比例无效"},
        {"hips without width", 5, 0.0f, "骨骼 Spine 的缩放比例无效"},
        {"not-a-number crotch", 1, std::numeric_limits<float>::quiet_NaN(), "跨高无效"},
    };
    for (const auto &c : cases) {
        // A fresh copy for each case, so just one dimension is wrong and the message can be tied
        // to it.
        BodyDimensions target = measured;
        target[c.index] = c.value;
        BodyDimensionRules::BoneScales scales;
        QString error;
        EXPECT_FALSE(BodyDimensionRules::tableToBoneScales(target, actor->body().boneLengths(), scales, error))
            << c.name;
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.name;
        // A refusal leaves no factors behind, not even for bones that were in order, so a caller
        // cannot apply half a result.
        EXPECT_TRUE(scales.factors.empty()) << c.name;
    }
}

TEST_F(ApplyRule, FootSlopeOfTheTemplate)
{
    const auto &foot = actor->body().boneLengths().at("LeftFoot");
    // The slope is the size of element 1 over element 2. Entries of -0.16 and 0.08 would give 2,
    // the slope used in the ankle test above.
    EXPECT_NEAR(BodyDimensionRules::footSlopeOf(actor->body().boneLengths()), std::fabs(foot[1] / foot[2]), 1e-5);
}

} // namespace
