/*
 * Holds a second, handwritten copy of the tables and constants in NameTables.h and compares the
 * two, so a change there fails until it is repeated here. The vectors below are the expected rows;
 * rows() turns the header's arrays into the same type for the comparison. The lookup tests then
 * use the vectors to check that a name leads back to its row number and that near misses lead
 * nowhere.
 */
#include "actor/NameTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tables written out row by row: a row's position is what a sensor drives, what a datagram
// block or a plot is called, so two swapped or misspelt rows must fail here.
const std::vector<std::string> bones = {
    "Spine",    "Spine1",       "Spine2",       "Spine3",       "Spine4",  "Neck",        "Head",       "RightShoulder",
    "RightArm", "RightForeArm", "RightHand",    "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand",   "RightUpLeg",
    "RightLeg", "RightFoot",    "RightToeBase", "LeftUpLeg",    "LeftLeg", "LeftFoot",    "LeftToeBase"};
// Runs parallel to `bones`, row for row, 23 in each: row 8 is "RightArm" there and "rightupperarm"
// here. The vertebra names keep their capitals, so these are not simply lower-case forms.
const std::vector<std::string> segments = {"pelvis",
                                           "L5",
                                           "L3",
                                           "T12",
                                           "T8",
                                           "neck",
                                           "head",
                                           "rightshoulder",
                                           "rightupperarm",
                                           "rightforearm",
                                           "righthand",
                                           "leftshoulder",
                                           "leftupperarm",
                                           "leftforearm",
                                           "lefthand",
                                           "rightupperleg",
                                           "rightlowerleg",
                                           "rightfoot",
                                           "righttoe",
                                           "leftupperleg",
                                           "leftlowerleg",
                                           "leftfoot",
                                           "lefttoe"};
// The same rows in the same order as `segments`, differing in capitals alone. A row added to one
// has to be added to the other at the same place.
const std::vector<std::string> segmentDisplays = {"Pelvis",
                                                  "L5",
                                                  "L3",
                                                  "T12",
                                                  "T8",
                                                  "Neck",
                                                  "Head",
                                                  "RightShoulder",
                                                  "RightUpperArm",
                                                  "RightForeArm",
                                                  "RightHand",
                                                  "LeftShoulder",
                                                  "LeftUpperArm",
                                                  "LeftForeArm",
                                                  "LeftHand",
                                                  "RightUpperLeg",
                                                  "RightLowerLeg",
                                                  "RightFoot",
                                                  "RightToe",
                                                  "LeftUpperLeg",
                                                  "LeftLowerLeg",
                                                  "LeftFoot",
                                                  "LeftToe"};
// One row fewer than the segments: row i is the joint that leads to segment i + 1, so row 0,
// "L5S1", belongs to "L5" and row 21, "LeftBallFoot", to "lefttoe".
const std::vector<std::string> joints = {
    "L5S1",          "L4L3",       "L1T12",      "T9T8",           "T1C7",         "C1Head",    "RightC7Shoulder",
    "RightShoulder", "RightElbow", "RightWrist", "LeftC7Shoulder", "LeftShoulder", "LeftElbow", "LeftWrist",
    "RightHip",      "RightKnee",  "RightAnkle", "RightBallFoot",  "LeftHip",      "LeftKnee",  "LeftAnkle",
    "LeftBallFoot"};
// Follows an order of its own: the left limbs come before the right ones, the reverse of `bones`,
// so an index into this table must not be used in that one. "左脚" is row 13, which makes it sensor
// type 14.
const std::vector<std::string> sensorPlaces = {"胯",     "后背", "头",     "左肩",   "左上臂", "左小臂",
                                               "左手",   "右肩", "右上臂", "右小臂", "右手",   "左大腿",
                                               "左小腿", "左脚", "右大腿", "右小腿", "右脚"};
const std::vector<std::string> views = {"LEFTUP_VIEW", "RIGHTUP_VIEW", "LEFTDOWN_VIEW", "RIGHTDOWN_VIEW"};

// N is deduced, so one function serves tables of different lengths. Copying into std::string makes
// the comparison go by text instead of by pointer; it also means that no row may be null.
template <size_t N>
std::vector<std::string> rows(const std::array<const char *, N> &table)
{
    return std::vector<std::string>(table.begin(), table.end());
}

TEST(NameTables, EveryRowOfEveryTable)
{
    // `expected` is a reference, which is fine because the vectors have static storage. Comparing
    // vectors checks the lengths too, so a surplus or lost row fails just as a misspelt one does.
    const struct
    {
        const char *table;
        std::vector<std::string> actual;
        const std::vector<std::string> &expected;
    } tables[] = {
        {"modelBoneNames", rows(names::modelBoneNames), bones},
        {"segmentNames", rows(names::segmentNames), segments},
        {"segmentDisplayNames", rows(names::segmentDisplayNames), segmentDisplays},
        {"jointNames", rows(names::jointNames), joints},
        {"sensorPlaceNames", rows(names::sensorPlaceNames), sensorPlaces},
        {"viewNames", rows(names::viewNames), views},
    };
    for (const auto &t : tables)
        EXPECT_EQ(t.actual, t.expected) << t.table;
}

TEST(NameTables, EveryPathAndNameConstant)
{
    // The second member is a std::string so that == compares characters, not the addresses of two
    // literals. Slashes count: templatesDir begins with one, unlike the other paths, so code that
    // joins paths depends on it.
    const std::pair<const char *, std::string> constants[] = {
        {names::settingsFileName, "config.ini"},
        {names::recordingDir, "./ExportAnimation/"},
        {names::recordingFileExtension, ".RAW"},
        {names::templatesDir, "/Resources/Templates/"},
        {names::themeDir, "./Resources/QSS/Theme/"},
        {names::themeName, "dark"},
        {names::actorTemplateModelPath, "Resources/Models/KaActorRig.fbx"},
        {names::fbxExportTemplatePath, "Resources/Models/KaBindActorForFBX.fbx"},
        {names::nameLabelFontPath, "Resources/Font/msyhbd.ttf"},
        {names::nameLabelBone, "Hips"},
        {names::liveActorTreeTitle, "Actor(Live)"},
    };
    for (const auto &[actual, expected] : constants)
        EXPECT_EQ(actual, expected);
    // A wide string, so it cannot join the table of narrow ones above.
    EXPECT_EQ(std::wstring(names::singleInstanceMutexName), L"{FCA3E452-BF14-4BE2-9652-BB1F591307F4}");
}

// Bone i and segment i name the same body part: each looks up to its own row, exactly.
TEST(NameTables, LookupGivesTheRowAndNothingOutside)
{
    // The loop takes its bound from `bones` but indexes `segments` as well, which relies on both
    // having 23 rows.
    for (int i = 0; i < int(bones.size()); ++i) {
        EXPECT_EQ(names::modelBoneIndex(bones[size_t(i)]), i) << bones[size_t(i)];
        EXPECT_EQ(names::segmentIndex(segments[size_t(i)]), i) << segments[size_t(i)];
    }
    // "Hips" is a bone name used for the label, as nameLabelBone shows, yet it has no row here.
    EXPECT_FALSE(names::modelBoneIndex("Hips"));
    EXPECT_FALSE(names::modelBoneIndex("spine")); // exact, case-sensitive
    // This is the display spelling; the lookup knows the row as "pelvis".
    EXPECT_FALSE(names::segmentIndex("Pelvis"));
}

// Sensor types count from 1 and table rows from 0. Both directions are checked, since an offset
// applied in one of them alone would shift sensors to their neighbours.
TEST(NameTables, SensorTypeIsNodePositionPlusOne)
{
    EXPECT_EQ(names::sensorTypeOfNodePosition(13), 14u); // "左脚"
    EXPECT_EQ(names::sensorTypeOfNodePosition(16), 17u); // "右脚"
    EXPECT_EQ(names::nodePositionOfSensorType(1), 0u);
}

} // namespace
