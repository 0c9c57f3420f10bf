/*
 * These tests drive the scene layer from lookup to saved file. Most start from a fresh export
 * template, find a bone and the first layer, then create curve nodes and curves on demand and add
 * keys. Results are read back through a second scene, a reread record or the properties table, so
 * that they reflect stored data. Curves, tick counts and the choice of writer are also tested
 * alone, without a template.
 */
#include "RigFbxBuilder.h"
#include "fbx/FbxScene.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using fbx::FbxAnimCurve;
using fbx::FbxScene;
using fbx::FbxTime;

// Each call builds a new scene, so curves added by one test cannot reach another.
FbxScene templateScene()
{
    FbxScene scene;
    scene.setDocument(rig::RigFbxBuilder::exportTemplate());
    return scene;
}

TEST(FbxScene, FindsModelsChildrenAndTheFirstLayer)
{
    FbxScene scene = templateScene();
    const auto hips = scene.findModel("Hips");
    ASSERT_TRUE(hips);
    EXPECT_EQ(scene.subclass(*hips), "LimbNode");
    const auto top = scene.childModels(FbxScene::rootId);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top.front(), *hips);
    const auto neck = scene.findModel("Neck");
    ASSERT_TRUE(neck);
    std::vector<std::string> names;
    // Only direct children are listed, and the comparison below also fixes their order.
    for (auto child : scene.childModels(*neck))
        names.push_back(scene.name(child));
    EXPECT_EQ(names, (std::vector<std::string>{"Head", "RightShoulder", "LeftShoulder"}));
    EXPECT_EQ(scene.parentModel(*neck), scene.findModel("Spine4"));
    EXPECT_FALSE(scene.findModel("hips")) << "names compare case-sensitively";
    const auto stack = scene.firstAnimStack();
    ASSERT_TRUE(stack);
    EXPECT_EQ(scene.name(*stack), "Take 001");
    EXPECT_TRUE(scene.firstAnimLayer(*stack));
}

// Keys written the way the exporter writes them come back from either encoding.
class FbxSceneSave : public testing::TestWithParam<const char *>
{
};

TEST_P(FbxSceneSave, CurvesAndKeysSurviveASave)
{
    FbxScene scene = templateScene();
    const auto hips = *scene.findModel("Hips");
    const auto layer = *scene.firstAnimLayer(*scene.firstAnimStack());
    // Without the last argument a lookup creates nothing and returns an empty result. With true it
    // creates the node once and returns the same id from then on.
    EXPECT_FALSE(scene.curveNode(hips, "Lcl Rotation", layer)) << "the template has no curves yet";
    const auto rotation = scene.curveNode(hips, "Lcl Rotation", layer, true);
    const auto translation = scene.curveNode(hips, "Lcl Translation", layer, true);
    ASSERT_TRUE(rotation && translation);
    EXPECT_EQ(scene.curveNode(hips, "Lcl Rotation", layer, true), rotation) << "found, not made twice";
    for (int frame = 0; frame < 30; ++frame) {
        const FbxTime time = FbxTime::fromSeconds(frame / 30.0);
        scene.curve(*rotation, "X", true)->addKey(time, float(frame));
        scene.curve(*rotation, "Y", true)->addKey(time, -float(frame));
        scene.curve(*rotation, "Z", true)->addKey(time, 0.5f);
        // Translation gets a Y curve only, so that the end of the test can check that X is still
        // absent after loading.
        scene.curve(*translation, "Y", true)->addKey(time, 100.0f + frame);
    }
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("take.fbx").toStdString();
    std::string error, note;
    ASSERT_TRUE(scene.save(path, fbx::FbxWriterRegistry::find(GetParam()), error, &note)) << error;
    EXPECT_TRUE(note.empty()) << note;

    // Loading into a separate scene ensures that the checks see the file and not the objects still
    // in memory.
    FbxScene read;
    ASSERT_TRUE(read.load(path, error)) << error;
    const auto readHips = *read.findModel("Hips");
    const auto readLayer = *read.firstAnimLayer(*read.firstAnimStack());
    const auto readRotation = read.curveNode(readHips, "Lcl Rotation", readLayer);
    ASSERT_TRUE(readRotation);
    const FbxAnimCurve *x = read.curve(*readRotation, "X");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->keyCount(), 30u);
    // Times are compared exactly: a frame at 30 fps is 1539538600 ticks, so frame 29 lies at
    // 44646619400.
    EXPECT_EQ(x->key(29).time, FbxTime::fromSeconds(29 / 30.0));
    EXPECT_EQ(x->key(29).value, 29.0f);
    EXPECT_EQ(x->key(3).flags, FbxAnimCurve::Linear | FbxAnimCurve::TangentAuto);
    // Halfway between frames 1 and 2, whose values are 1 and 2, linear interpolation gives 1.5.
    EXPECT_FLOAT_EQ(x->evaluate(FbxTime::fromSeconds(1.5 / 30.0)), 1.5f);
    EXPECT_EQ(read.curve(*read.curveNode(readHips, "Lcl Translation", readLayer), "Y")->key(2).value, 102.0f);
    EXPECT_EQ(read.curve(*read.curveNode(readHips, "Lcl Translation", readLayer), "X"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Encodings, FbxSceneSave, testing::Values("FBX binary", "FBX ascii"));

TEST(FbxScene, AddingAKeyAtAnExistingTimeReplacesIt)
{
    // The keys arrive out of time order and must end up sorted, with the second key at 1 s taking
    // over both value and flags of the first.
    FbxAnimCurve curve;
    curve.addKey(FbxTime::fromSeconds(1.0), 1.0f);
    curve.addKey(FbxTime::fromSeconds(0.0), 0.0f);
    curve.addKey(FbxTime::fromSeconds(1.0), 2.0f, FbxAnimCurve::Constant);
    ASSERT_EQ(curve.keyCount(), 2u);
    EXPECT_EQ(curve.key(0).time.ticks(), 0);
    EXPECT_EQ(curve.key(1).value, 2.0f);
    // The key at the start of a segment decides its interpolation. The key at 0 s is linear, so
    // halfway to 2.0 gives 1.0, although the key at 1 s is constant. Outside the keys the nearest
    // end value holds.
    EXPECT_EQ(curve.evaluate(FbxTime::fromSeconds(0.5)), 1.0f);
    EXPECT_EQ(curve.evaluate(FbxTime::fromSeconds(-1.0)), 0.0f);
    EXPECT_EQ(curve.evaluate(FbxTime::fromSeconds(9.0)), 2.0f);
}

// Curves share their arrays with the records they were written to and with each other; a key
// added afterwards changes only the curve it was added to.
TEST(FbxScene, KeysAddedToASharedCurveChangeOnlyThatCurve)
{
    // Both curves are given this one array, so a key inserted in place would also show up in the
    // other curve and in the saved record.
    const fbx::FbxArray<std::int64_t> ticks(std::vector<std::int64_t>{0, 10});
    FbxAnimCurve curve, other;
    curve.setKeys(ticks, std::vector<float>{1.0f, 2.0f});
    other.setKeys(ticks, std::vector<float>{3.0f, 4.0f});
    fbx::FbxRecord saved("AnimationCurve");
    curve.writeTo(saved);

    // One key goes at the end and one in the middle. The curve then has times 0, 5, 10, 20 and
    // values 1, 6, 2, 5.
    curve.addKey(FbxTime(20), 5.0f);
    curve.addKey(FbxTime(5), 6.0f, FbxAnimCurve::Constant);
    EXPECT_EQ(other.keyCount(), 2u);
    EXPECT_EQ(saved.child("KeyTime")->properties[0].arraySize(), 2u);
    EXPECT_EQ(saved.child("KeyValueFloat")->properties[0].arraySize(), 2u);
    std::string error;
    FbxAnimCurve reread;
    ASSERT_TRUE(reread.read(saved, error)) << error;
    EXPECT_EQ(reread.key(1).value, 2.0f);

    // The inserted key splits the attributes into runs, as the file stores them.
    fbx::FbxRecord changed("AnimationCurve");
    curve.writeTo(changed);
    // Reads the record when called, so it must run after the write. A property of another array
    // type makes std::get throw.
    const auto runs = [&changed](const char *name) {
        return std::get<fbx::FbxArray<std::int32_t>>(changed.child(name)->properties[0].value()).values();
    };
    const std::int32_t linear = FbxAnimCurve::Linear | FbxAnimCurve::TangentAuto;
    const std::int32_t constant = FbxAnimCurve::Constant | FbxAnimCurve::TangentAuto;
    // Neighbouring keys with equal attributes share one run. The flags linear, constant, linear,
    // linear give three runs of 1, 1 and 2 keys, and the counts add up to the 4 keys.
    EXPECT_EQ(runs("KeyAttrFlags"), (std::vector<std::int32_t>{linear, constant, linear}));
    EXPECT_EQ(runs("KeyAttrRefCount"), (std::vector<std::int32_t>{1, 1, 2}));
    ASSERT_TRUE(reread.read(changed, error)) << error;
    EXPECT_EQ(reread.key(1).flags, constant);
    EXPECT_EQ(reread.key(3).value, 5.0f);
}

// The value of a "P" entry of a properties table.
double valueOf(const fbx::FbxRecord *owner, const std::string &name)
{
    // An entry holds name, type, label and flags before its value, hence index 4. The owner must
    // have a Properties70 child. A missing name gives -1, which works because the tests expect no
    // negative value.
    for (const fbx::FbxRecord &p : owner->child("Properties70")->children)
        if (p.properties[0].toString() == name)
            return p.properties.at(4).toDouble();
    return -1;
}

TEST(FbxScene, TimeSpanAndFrameRateReachTheStackAndTheSettings)
{
    FbxScene scene = templateScene();
    const auto stack = *scene.firstAnimStack();
    scene.setTimeSpan(stack, FbxTime(), FbxTime::fromSeconds(600.0));
    // 600 s is 27711694800000 ticks, well below 2^53, so the conversion to double is exact and
    // plain equality works.
    const std::int64_t stop = FbxTime::fromSeconds(600.0).ticks();
    const FbxScene &read = scene;
    for (const char *name : {"LocalStop", "ReferenceStop"})
        EXPECT_EQ(valueOf(read.object(stack), name), double(stop)) << name;
    EXPECT_EQ(valueOf(read.object(stack), "LocalStart"), 0.0);
    // This pointer is used again after every frame rate change below, so those calls must update
    // the record where it is and not replace it.
    const fbx::FbxRecord *settings = scene.document().record("GlobalSettings");
    EXPECT_EQ(valueOf(settings, "TimeSpanStop"), double(stop));
    // The rate itself is stored for every row beside its mode, so 29.5 keeps its exact value too.
    const struct
    {
        double rate;
        int mode;
    } rates[] = {{24, 11}, {30, 6}, {60, 3}, {96, 15}, {120, 1}, {29.5, 14}};
    for (const auto &r : rates) {
        scene.setFrameRate(r.rate);
        EXPECT_EQ(valueOf(settings, "TimeMode"), r.mode) << r.rate;
        EXPECT_EQ(valueOf(settings, "CustomFrameRate"), r.rate) << r.rate;
    }
    // A document without settings gets them.
    FbxScene bare;
    bare.setDocument(fbx::FbxDocument());
    bare.setFrameRate(24);
    ASSERT_NE(bare.document().record("GlobalSettings"), nullptr);
    EXPECT_EQ(valueOf(bare.document().record("GlobalSettings"), "TimeMode"), 11);
}

// One second divides into 30 frames without a remainder, 46186158000 / 30 = 1539538600, so whole
// frames at that rate carry no rounding error.
TEST(FbxTime, CountsTicksOfTheFileFormat)
{
    EXPECT_EQ(FbxTime::fromSeconds(1.0).ticks(), 46186158000LL);
    EXPECT_EQ(FbxTime::fromSeconds(1.0 / 30.0).ticks(), 1539538600LL);
    EXPECT_DOUBLE_EQ(FbxTime(46186158000LL * 3).seconds(), 3.0);
}

TEST(FbxWriterRegistry, UnwritableFormatsFallBackToBinaryAndSaySo)
{
    using fbx::FbxWriterRegistry;
    EXPECT_EQ(FbxWriterRegistry::find("FBX binary"), 0);
    EXPECT_EQ(FbxWriterRegistry::find("FBX ascii"), 1);
    EXPECT_EQ(FbxWriterRegistry::find("FBX 6.0 binary"), 3);
    EXPECT_EQ(FbxWriterRegistry::find("Collada"), -1);
    // Indexes 2 and 4 take the same fallback as -1 and 99, which lie outside the list. The note is
    // the only sign of it, since the returned encoding is Binary just as for index 0.
    const struct
    {
        int index;
        fbx::FbxEncoding encoding;
        bool noted;
    } cases[] = {{0, fbx::FbxEncoding::Binary, false}, {1, fbx::FbxEncoding::Ascii, false},
                 {2, fbx::FbxEncoding::Binary, true},  {4, fbx::FbxEncoding::Binary, true},
                 {-1, fbx::FbxEncoding::Binary, true}, {99, fbx::FbxEncoding::Binary, true}};
    for (const auto &c : cases) {
        // A new string for each case keeps an earlier note from counting for a later one.
        std::string note;
        EXPECT_EQ(FbxWriterRegistry::encodingFor(c.index, &note), c.encoding) << c.index;
        EXPECT_EQ(!note.empty(), c.noted) << c.index << ": " << note;
    }
}

} // namespace
