/*
 * Checks the bone table, the model files generated from it and the axes model. boneLengthMap
 * derives bone offsets from the table's positions, and the two RigTable tests read that map: one
 * for the presence of its keys, the other for body measurements in centimetres. The RigModels
 * tests then compare the model files in the source tree with freshly generated bytes, and load the
 * axes model from the run directory. A change to the table therefore shows up both as different
 * measurements and as stale files.
 */
#include "RigFbxBuilder.h"
#include "RigTable.h"
#include "TestPaths.h"
#include "fbx/FbxBinaryWriter.h"

#include <gtest/gtest.h>
#include <osg/ComputeBoundsVisitor>
#include <osgDB/ReadFile>

#include <QDir>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// Offset from the parent bone to the bone in metres, with its length. The "Hips" entry holds a
// position instead of an offset.
struct Entry
{
    double dx, dy, dz, length;
};

// The bone-length map as the actor runtime measures it: per bone with a parent bone, keyed by
// the parent (parent and bone for the four branching parents); "Hips" holds the Hips position.
std::map<std::string, Entry> boneLengthMap()
{
    std::map<std::string, Entry> map;
    const auto &bones = rig::rigBones();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const rig::RigBone &bone = bones[i];
        // A negative index means the parent is not in the table. That skips the root bone, which
        // has no parent to measure from.
        const int parent = rig::rigBoneIndex(bone.parent);
        if (parent < 0)
            continue;
        std::string key = bone.parent;
        // These parents have several children whose offsets differ, and under the parent's name
        // alone each would overwrite the one before. The hip joint on the left, for example, gets
        // "Spine1LeftUpLeg".
        if (key == "Spine1" || key == "Neck" || key == "LeftHand" || key == "RightHand")
            key += bone.name;
        double bx, by, bz, px, py, pz;
        rig::rigBonePosition(static_cast<int>(i), bx, by, bz);
        rig::rigBonePosition(parent, px, py, pz);
        // As the key is the parent's name, "LeftArm" holds the way from LeftArm to LeftForeArm,
        // which is the upper arm.
        Entry e{bx - px, by - py, bz - pz, 0};
        // The parent's own position replaces the offset, so it does not matter which child led
        // here. The length is worked out afterwards and becomes the distance of the hips from the
        // origin.
        if (key == "Hips")
            e = Entry{px, py, pz, 0};
        e.length = std::sqrt(e.dx * e.dx + e.dy * e.dy + e.dz * e.dz);
        map[key] = e;
    }
    return map;
}

TEST(RigTable, HoldsEveryBoneAndLengthKeyTheActorReads)
{
    const char *bones[] = {"Hips",
                           "Spine",
                           "Spine1",
                           "Spine2",
                           "Spine3",
                           "Spine4",
                           "Neck",
                           "Head",
                           "HeadNub",
                           "RightShoulder",
                           "RightArm",
                           "RightForeArm",
                           "RightHand",
                           "RightHandMiddle1",
                           "RightHandMiddleNub",
                           "LeftShoulder",
                           "LeftArm",
                           "LeftForeArm",
                           "LeftHand",
                           "LeftHandMiddle1",
                           "LeftHandMiddleNub",
                           "RightUpLeg",
                           "RightLeg",
                           "RightFoot",
                           "RightToeBase",
                           "RightToeBaseNub",
                           "LeftUpLeg",
                           "LeftLeg",
                           "LeftFoot",
                           "LeftToeBase",
                           "LeftToeBaseNub"};
    // Names are looked up one by one, so a missing bone is reported by name and the rest are still
    // checked.
    for (const char *bone : bones)
        EXPECT_GE(rig::rigBoneIndex(bone), 0) << bone;

    const auto map = boneLengthMap();
    std::vector<std::string> keys = {
        "Hips",   "Spine",  "Spine1Spine2", "Spine1RightUpLeg", "Spine1LeftUpLeg",   "Spine2",
        "Spine3", "Spine4", "NeckHead",     "NeckLeftShoulder", "NeckRightShoulder", "Head"};
    for (const char *side : {"Left", "Right"}) {
        const std::string s = side;
        for (const char *bone : {"Shoulder", "Arm", "ForeArm", "UpLeg", "Leg", "Foot", "ToeBase"})
            keys.push_back(s + bone);
        for (const char *finger : {"Thumb", "Index", "Middle", "Ring", "Pinky"}) {
            // The first key is the way from the hand to the finger's first joint, such as
            // "LeftHandLeftHandThumb1"; the loop adds "LeftHandThumb1" to "LeftHandThumb3". The
            // entry of joint 3 exists only if a further bone ends the finger.
            keys.push_back(s + "Hand" + s + "Hand" + finger + "1");
            for (int joint = 1; joint <= 3; ++joint)
                keys.push_back(s + "Hand" + finger + std::to_string(joint));
        }
    }
    for (const std::string &key : keys) {
        // Asserting the key first keeps at() below from throwing.
        ASSERT_TRUE(map.count(key)) << key;
        EXPECT_GT(map.at(key).length, 0.0) << key;
    }
    EXPECT_FALSE(map.count("")) << "the root bone has no entry of its own";
}

TEST(RigTable, MeasuresAsA175CentimetrePerformer)
{
    const auto map = boneLengthMap();
    const auto cm = [&](const char *key) { return map.at(key).length * 100.0; };
    // The "LeftFoot" entry runs from the ankle to the toe base, so its vertical part is the height
    // of the ankle above the toe base. Shin and thigh on top of it give the crotch: 8.516708 +
    // 37.638353 + 45.42244 = 91.5775.
    const double ankle = std::fabs(map.at("LeftFoot").dz) * 100.0;
    const double crotch = ankle + cm("LeftLeg") + cm("LeftUpLeg");
    // Of the branch to the hip joint just the vertical part counts, as the joint also lies to the
    // side. It spans the stretch of the torso below Spine1.
    const double torso = cm("Spine1Spine2") + std::fabs(map.at("Spine1LeftUpLeg").dz) * 100.0 + cm("Spine2")
                         + cm("Spine3") + cm("Spine4");
    const double hand =
        cm("LeftHandLeftHandMiddle1") + cm("LeftHandMiddle1") + cm("LeftHandMiddle2") + cm("LeftHandMiddle3");
    // The collar starts beside the neck, so the sideways part of that offset is added to the
    // shoulder bone to measure from the body's middle.
    const double shoulder = cm("LeftShoulder") + std::fabs(map.at("NeckLeftShoulder").dx) * 100.0;
    // Half the span is 18.8125 + 22.33875 + 30.87875 + 15.47 = 87.5, so both arms together reach
    // 175.
    const double span = 2 * (hand + cm("LeftForeArm") + cm("LeftArm") + shoulder);
    // Height is made up of the parts listed after it: 91.5775 + 54.2395 + 9.555 + 19.628 = 175.
    // Changing one part means changing the height as well, or balancing it with another part.
    const struct
    {
        const char *name;
        double measured, expected;
    } dimensions[] = {
        {"height", crotch + torso + cm("NeckHead") + cm("Head"), 175.0},
        {"crotch height", crotch, 91.5775},
        {"torso", torso, 54.2395},
        {"neck", cm("NeckHead"), 9.555},
        {"head", cm("Head"), 19.628},
        {"ankle", ankle, 8.516708},
        {"shin", cm("LeftLeg"), 37.638353},
        {"thigh", cm("LeftUpLeg"), 45.42244},
        {"arm span", span, 175.0},
        {"hand", hand, 18.8125},
        {"forearm", cm("LeftForeArm"), 22.33875},
        {"upper arm", cm("LeftArm"), 30.87875},
        {"shoulder", shoulder, 15.47},
    };
    for (const auto &d : dimensions)
        EXPECT_NEAR(d.measured, d.expected, 1e-3) << d.name;
    // The foot is long enough for the ankle height rule: ankle < foot / slope.
    const double foot = (std::fabs(map.at("LeftFoot").dy) + std::fabs(map.at("LeftToeBase").dy)) * 100.0;
    // The slope is forward over downward travel from ankle to toe base. Put into the rule below,
    // the ankle height cancels out, and what remains is that the toe bone must itself extend
    // forward.
    const double slope = std::fabs(map.at("LeftFoot").dy) / std::fabs(map.at("LeftFoot").dz);
    EXPECT_LT(ankle, foot / slope);
    // Both sides mirror each other.
    for (const char *bone : {"Shoulder", "Arm", "ForeArm", "UpLeg", "Leg", "Foot", "ToeBase"})
        EXPECT_NEAR(map.at(std::string("Left") + bone).length, map.at(std::string("Right") + bone).length, 1e-12);
}

std::vector<std::uint8_t> fileBytes(const QString &path)
{
    // A file that cannot be opened yields an empty vector, which then fails the comparison. Binary
    // mode and the stream buffer iterator keep each byte as stored.
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(RigModels, CommittedFilesMatchTheGenerator)
{
    // The files are read from the source tree and not from the staged copies, because those are
    // the ones to be regenerated and committed.
    const QDir models(testpaths::sourceDir() + "/resources/Resources/Models");
    const std::pair<const char *, fbx::FbxDocument> files[] = {
        {"KaActorRig.fbx", rig::RigFbxBuilder::actorRig()},
        {"KaBindActorForFBX.fbx", rig::RigFbxBuilder::exportTemplate()}};
    for (const auto &[name, document] : files) {
        std::vector<std::uint8_t> generated;
        std::string error;
        ASSERT_TRUE(fbx::FbxBinaryWriter::write(document, generated, error)) << error;
        // The comparison is byte for byte, so generator and writer have to give the same output on
        // each run; a time stamp or random id would break it. Comparing inside EXPECT_TRUE keeps a
        // failure from printing file contents.
        EXPECT_TRUE(generated == fileBytes(models.filePath(name)))
            << name << " is stale: run cmake --build build --target regenerate_models";
    }
}

TEST(RigModels, AxesModelIsStagedAndReadable)
{
    osg::ref_ptr<osg::Node> axes =
        osgDB::readRefNodeFile(QDir(testpaths::runDir()).filePath("axes.osgt").toStdString());
    ASSERT_TRUE(axes);
    osg::ComputeBoundsVisitor bounds;
    axes->accept(bounds);
    // Each axis has to end at 1. The lower bounds are left open, since the thickness of the arms
    // may reach below zero.
    EXPECT_NEAR(bounds.getBoundingBox().xMax(), 1.0, 1e-6);
    EXPECT_NEAR(bounds.getBoundingBox().yMax(), 1.0, 1e-6);
    EXPECT_NEAR(bounds.getBoundingBox().zMax(), 1.0, 1e-6);
}

} // namespace
