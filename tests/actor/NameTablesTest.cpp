#include "actor/NameTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(NameTables, SizesAndDistinctEntries)
{
    EXPECT_EQ(names::modelBoneNames.size(), 23u);
    EXPECT_EQ(names::segmentNames.size(), 23u);
    EXPECT_EQ(names::segmentDisplayNames.size(), 23u);
    EXPECT_EQ(names::jointNames.size(), 22u);
    EXPECT_EQ(names::sensorPlaceNames.size(), 17u);
    EXPECT_EQ(names::viewNames.size(), 4u);
    for (const auto *table : {&names::modelBoneNames, &names::segmentNames}) {
        const std::set<std::string> distinct(table->begin(), table->end());
        EXPECT_EQ(distinct.size(), 23u);
    }
}

TEST(NameTables, BoneLookupGivesTablePositionAndNothingOutside)
{
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(names::modelBoneIndex(names::modelBoneNames[i]), i);
    EXPECT_FALSE(names::modelBoneIndex("Hips"));
    EXPECT_FALSE(names::modelBoneIndex("spine")); // exact, case-sensitive
    EXPECT_FALSE(names::segmentIndex("Pelvis"));
    EXPECT_EQ(names::segmentIndex("lefttoe"), 22);
}

// Entry i of both tables names the same body part.
TEST(NameTables, BonesAndSegmentsPairIndexForIndex)
{
    const std::pair<const char *, const char *> pairs[] = {
        {"Spine", "pelvis"},       {"Spine4", "T8"},           {"Neck", "neck"},
        {"RightArm", "rightupperarm"}, {"LeftHand", "lefthand"}, {"RightToeBase", "righttoe"},
        {"LeftToeBase", "lefttoe"}};
    for (const auto &[bone, segment] : pairs) {
        const auto index = names::modelBoneIndex(bone);
        ASSERT_TRUE(index) << bone;
        EXPECT_STREQ(names::segmentNames[*index], segment);
    }
}

TEST(NameTables, SensorTypeIsNodePositionPlusOne)
{
    EXPECT_STREQ(names::sensorPlaceNames[13], "左脚");
    EXPECT_EQ(names::sensorTypeOfNodePosition(13), 14u);
    EXPECT_STREQ(names::sensorPlaceNames[16], "右脚");
    EXPECT_EQ(names::sensorTypeOfNodePosition(16), 17u);
    EXPECT_EQ(names::nodePositionOfSensorType(1), 0u);
    // The same text names a joint and a segment at row 7; the drag record's kind tells them apart.
    EXPECT_STREQ(names::jointNames[7], "RightShoulder");
    EXPECT_STREQ(names::segmentDisplayNames[7], "RightShoulder");
}

} // namespace
