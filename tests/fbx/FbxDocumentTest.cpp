/*
 * Checks that FBX documents survive being written and read, in binary and in ASCII, and that a
 * failed write does no harm. The parameterised tests push whole documents through both encodings;
 * binary must give back an equal tree and the same bytes, while ASCII may change value types and
 * is held to its text, block structure and sampled values. The remaining tests pin down single
 * points: value type codes, the byte layout of records, ASCII as other tools write it, shared
 * arrays and replacing a file.
 */
#include "FbxTestDocuments.h"
#include "RigFbxBuilder.h"
#include "fbx/FbxAsciiReader.h"
#include "fbx/FbxBinaryWriter.h"
#include "fbx/FbxAsciiWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Case
{
    // Becomes part of the test's name, for which GoogleTest takes only letters, digits and
    // underscores.
    const char *name;
    std::function<fbx::FbxDocument()> make;
    // Overrides the version the builder set, so one builder can serve several format versions.
    std::uint32_t version;
};

// Values that are not finite, which a document read back must still equal.
fbx::FbxDocument notFiniteDocument()
{
    // A NaN is unequal even to itself under ordinary comparison, so the round trip with these
    // values passes only if document equality treats NaNs apart. The negated NaN and the arrays
    // check that signs and array elements come through too.
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const double nanD = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    fbx::FbxDocument document = fbxtest::everyTypeDocument(7400);
    document.records.emplace_back("NotFinite",
                                  std::vector<fbx::FbxProperty>{nanF, -nanD, inf, -inf, std::vector<float>{1.0f, nanF},
                                                                std::vector<double>{-nanD, 2.0, -inf}});
    return document;
}

fbx::FbxDocument withVersion(fbx::FbxDocument document, std::uint32_t version)
{
    document.version = version;
    return document;
}

class FbxRoundTrip : public testing::TestWithParam<Case>
{
};

// Every record that has a block in `original` still has one in `read` (records in the same order).
void expectBlocksKept(const fbx::FbxRecord &original, const fbx::FbxRecord &read)
{
    // The check runs one way: a block may appear in the read tree but not vanish. A block can be
    // present with no children, so comparing the child counts alone would miss its loss.
    EXPECT_TRUE(!original.nestedBlock || read.nestedBlock) << original.name << " lost its block";
    // This must stop the function, because the loop below indexes both child lists with one
    // counter. It leaves only the current call; the callers carry on and the test is still marked
    // as failed.
    ASSERT_EQ(original.children.size(), read.children.size()) << original.name;
    for (std::size_t i = 0; i < original.children.size(); ++i)
        expectBlocksKept(original.children[i], read.children[i]);
}

TEST_P(FbxRoundTrip, BinaryReadsBackTheSameTreeAndBytes)
{
    const fbx::FbxDocument original = withVersion(GetParam().make(), GetParam().version);
    const std::vector<std::uint8_t> first = fbxtest::binaryBytes(original);
    ASSERT_EQ(first.size() % 16, 0u) << "the footer pads the file to 16 bytes";
    fbx::FbxDocument read;
    std::string error;
    ASSERT_TRUE(fbx::parseFbx(first, read, error)) << error;
    EXPECT_EQ(read.version, original.version);
    EXPECT_TRUE(read == original);
    // Writing the tree that was read, not the original, shows that the reader kept everything the
    // writer's output depends on, array encodings included.
    EXPECT_TRUE(fbxtest::binaryBytes(read) == first) << "binary to binary must be byte-identical";
    // Deflating at the fastest level changes the bytes, never the tree.
    std::vector<std::uint8_t> fastest;
    ASSERT_TRUE(fbx::FbxBinaryWriter::write(original, fastest, error, fbx::FbxDeflate::Fastest)) << error;
    fbx::FbxDocument readFastest;
    ASSERT_TRUE(fbx::parseFbx(fastest, readFastest, error)) << error;
    EXPECT_TRUE(readFastest == original);
}

TEST_P(FbxRoundTrip, AsciiReadsBackTheSameTree)
{
    const fbx::FbxDocument original = withVersion(GetParam().make(), GetParam().version);
    const std::string text = fbx::FbxAsciiWriter::write(original);
    fbx::FbxDocument read;
    std::string error;
    ASSERT_TRUE(fbx::parseFbx(std::vector<std::uint8_t>(text.begin(), text.end()), read, error)) << error;
    EXPECT_EQ(read.version, original.version);
    // The original tree is not compared here, since ASCII does not keep all value types. The text
    // is the fixed point instead: reading it and writing it again must change nothing.
    EXPECT_EQ(fbx::FbxAsciiWriter::write(read), text);
    fbx::FbxDocument again;
    ASSERT_TRUE(fbx::parseFbx(std::vector<std::uint8_t>(text.begin(), text.end()), again, error)) << error;
    // Two separate parses of one text must agree, so the reader's result depends on its input
    // alone.
    EXPECT_TRUE(read == again);
    // Names, numbers and arrays keep their values, whatever ASCII does to their types.
    ASSERT_EQ(read.records.size(), original.records.size());
    // An empty block (an animation layer's) stays a block: readers require it.
    for (std::size_t i = 0; i < read.records.size(); ++i)
        expectBlocksKept(original.records[i], read.records[i]);
    const fbx::FbxRecord *objects = read.record("Objects");
    ASSERT_NE(objects, nullptr);
    const fbx::FbxRecord &model = objects->children.front();
    const fbx::FbxRecord &originalModel = original.record("Objects")->children.front();
    EXPECT_EQ(model.properties[1].toString(), originalModel.properties[1].toString());
    const fbx::FbxRecord &p = model.child("Properties70")->children.front();
    const fbx::FbxRecord &originalP = originalModel.child("Properties70")->children.front();
    // The first four values of a property record describe it; 4, 5 and 6 are the three components
    // of its value.
    for (std::size_t i = 4; i < 7; ++i)
        EXPECT_EQ(p.properties[i].toDouble(), originalP.properties[i].toDouble()) << i;
}

INSTANTIATE_TEST_SUITE_P(Documents, FbxRoundTrip,
                         testing::Values(Case{"everyType74", [] { return fbxtest::everyTypeDocument(7400); }, 7400},
                                         Case{"everyType75", [] { return fbxtest::everyTypeDocument(7500); }, 7500},
                                         Case{"actorRig74", rig::RigFbxBuilder::actorRig, 7400},
                                         Case{"actorRig75", rig::RigFbxBuilder::actorRig, 7500},
                                         Case{"exportTemplate74", rig::RigFbxBuilder::exportTemplate, 7400},
                                         Case{"notFinite74", notFiniteDocument, 7400}),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// A record name that means nothing to the reader must not cost it any values, so the checks go
// through its values, its arrays and three levels of nested records.
TEST(FbxDocument, UnknownRecordsKeepEveryValueType)
{
    const fbx::FbxDocument original = fbxtest::everyTypeDocument(7400);
    fbx::FbxDocument read;
    std::string error;
    ASSERT_TRUE(fbx::parseFbx(fbxtest::binaryBytes(original), read, error)) << error;
    const fbx::FbxRecord *custom = read.record("StudioPrivate");
    ASSERT_NE(custom, nullptr);
    std::string codes;
    for (const fbx::FbxProperty &p : custom->properties)
        codes += p.typeCode();
    for (const fbx::FbxProperty &p : custom->child("Arrays")->properties)
        codes += p.typeCode();
    // The codes of the record's own values come first, then those of its Arrays child, where lower
    // case marks an array type.
    EXPECT_EQ(codes, "CYILFDSRbilfd");
    const fbx::FbxProperty &large = custom->child("Large")->properties.front();
    // A large array is still marked as deflated after reading, yet its element count is available.
    EXPECT_EQ(large.encoding(), fbx::FbxProperty::ArrayEncoding::Deflated);
    EXPECT_EQ(large.arraySize(), 500u);
    EXPECT_EQ(custom->child("Nested")->child("Deeper")->child("Deepest")->properties.front().toInt64(), 1);
}

TEST(FbxDocument, RecordsWithChildrenOrNoValuesEndWithANullRecord)
{
    // Blender refuses nested blocks without their null record; check the layout byte by byte.
    fbx::FbxDocument document;
    // Three records cover the cases: "A" has a value and no children, "B" has only a child, and
    // "C" is that child, with a value of its own.
    document.records.emplace_back("A", std::vector<fbx::FbxProperty>{std::int32_t{1}});
    document.records.emplace_back("B");
    document.records.back().add("C", {std::int32_t{2}});
    const std::vector<std::uint8_t> bytes = fbxtest::binaryBytes(document);
    // "A": 13-byte header, name, one 5-byte value, no nested block.
    const std::size_t a = 27, b = a + 13 + 1 + 5;
    std::uint32_t end = 0;
    // A record starts with the offset at which it ends. It is copied out because it may lie at an
    // unaligned address.
    std::memcpy(&end, &bytes[a], 4);
    EXPECT_EQ(end, b);
    // "B": header, name, its child "C" (13 + 1 + 5), then 13 zero bytes.
    std::memcpy(&end, &bytes[b], 4);
    const std::size_t c = b + 13 + 1;
    // Here c = 46 + 14 = 60, "C" ends at 79, and the null record takes "B" to 92.
    EXPECT_EQ(end, c + 19 + 13);
    for (std::size_t i = c + 19; i < c + 19 + 13; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // The top level ends with a null record, then the 16-byte footer id.
    for (std::size_t i = end; i < end + 13u; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // The null record of the top level fills 92 to 104, so the footer starts at 105.
    EXPECT_EQ(bytes[end + 13], 0xfa);
    const std::uint8_t tail[] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
    // These 16 bytes close the file, after whatever padding precedes them, so they are located
    // from the end.
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 16, tail, 16), 0);
}

TEST(FbxDocument, ReadsAsciiAsOtherWritersWriteIt)
{
    // Comments, an empty first value, bare booleans, arrays over several lines, exponents.
    const std::string text = "; FBX 7.3.0 project file\n"
                             "; Created by another tool\n"
                             "Objects:  {\n"
                             "\tModel: 140, \"Model::Hips\", \"LimbNode\" {\n"
                             "\t\tShading: Y\n"
                             "\t\tCulling: \"CullingOff\"\n"
                             "\t}\n"
                             "\tAnimationCurve: 7, \"AnimCurve::\", \"\" {\n"
                             "\t\tKeyTime: *2 {\n"
                             "\t\t\ta: 0,\n"
                             "1539538600\n"
                             "\t\t} \n"
                             "\t\tKeyValueFloat: *2 {\n"
                             "\t\t\ta: -1.5e+01,2.5E-1\n"
                             "\t\t}\n"
                             "\t}\n"
                             "\tVideo: 9, \"Video::tex\", \"Clip\" {\n"
                             "\t\tContent: , \"aGVsbG8=\"\n"
                             "\t}\n"
                             "}\n";
    fbx::FbxDocument document;
    std::string error;
    ASSERT_TRUE(fbx::parseFbx(std::vector<std::uint8_t>(text.begin(), text.end()), document, error)) << error;
    // The text has no version record, so the number comes from the leading comment: 7.3.0 is read
    // as 7300.
    EXPECT_EQ(document.version, 7300u);
    const fbx::FbxRecord &objects = *document.record("Objects");
    ASSERT_EQ(objects.children.size(), 3u);
    const fbx::FbxRecord &model = objects.children[0];
    EXPECT_EQ(model.properties[0].toInt64(), 140);
    // The reader turns "Model::Hips" round into the binary form: name, two separator bytes, class.
    // The length 4 + 2 + 5 = 11 is given because the embedded zero byte would otherwise end the
    // string early.
    EXPECT_EQ(model.properties[1].toString(), std::string("Hips\0\1Model", 11));
    // std::get throws on another type, so this also checks that a bare Y becomes a boolean and not
    // a string.
    EXPECT_TRUE(std::get<bool>(model.child("Shading")->properties[0].value()));
    const fbx::FbxRecord &curve = objects.children[1];
    // The line break after the first comma must not end the array. Key times are read as 64-bit
    // integers and key values as floats.
    EXPECT_EQ(std::get<fbx::FbxArray<std::int64_t>>(curve.child("KeyTime")->properties[0].value()).values(),
              (std::vector<std::int64_t>{0, 1539538600}));
    EXPECT_EQ(std::get<fbx::FbxArray<float>>(curve.child("KeyValueFloat")->properties[0].value()).values(),
              (std::vector<float>{-15.0f, 0.25f}));
    // The empty value before the comma is dropped, so the content is the first property, still as
    // the text that was written.
    EXPECT_EQ(objects.children[2].child("Content")->properties[0].toString(), "aGVsbG8=");
}

// Curves of a long take share one key-time array, and their value arrays are deflated side by
// side: the bytes are those of the same document whose arrays are all separate copies, and they
// read back as written.
TEST(FbxDocument, ArraysSharedOrCopiedWriteTheSameBytes)
{
    std::vector<std::int64_t> ticks(50000);
    // From the seventh key on (6 * 384884650 = 2309307900) the times no longer fit in a signed
    // 32-bit integer.
    for (std::size_t i = 0; i < ticks.size(); ++i)
        ticks[i] = std::int64_t(i) * 384884650;
    const fbx::FbxArray<std::int64_t> shared(ticks);
    fbx::FbxDocument sharing;
    fbx::FbxDocument copied;
    for (fbx::FbxDocument *document : {&sharing, &copied})
        document->records.emplace_back("Objects");
    for (int curve = 0; curve < 24; ++curve) {
        std::vector<float> values(ticks.size());
        // The factor curve + 1 gives each curve different values, so arrays that were deflated
        // side by side but stored in the wrong order would show up.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = float(std::sin(double(i) * 1e-3 * (curve + 1)) * 90.0);
        // This property takes the one shared array, while the copied document below builds a new
        // array from the ticks for each curve.
        sharing.records[0].add("AnimationCurve").add("KeyTime", {shared});
        sharing.records[0].children.back().add("KeyValueFloat", {values});
        copied.records[0].add("AnimationCurve").add("KeyTime", {fbx::FbxArray<std::int64_t>(ticks)});
        copied.records[0].children.back().add("KeyValueFloat", {values});
    }
    std::string error;
    std::vector<std::uint8_t> fromShared, fromCopies;
    ASSERT_TRUE(fbx::FbxBinaryWriter::write(sharing, fromShared, error, fbx::FbxDeflate::Fastest)) << error;
    ASSERT_TRUE(fbx::FbxBinaryWriter::write(copied, fromCopies, error, fbx::FbxDeflate::Fastest)) << error;
    EXPECT_TRUE(fromShared == fromCopies);
    fbx::FbxDocument read;
    ASSERT_TRUE(fbx::parseFbx(fromShared, read, error)) << error;
    // The document read from the sharing write is compared with the one made of copies, so sharing
    // has to be invisible in the tree as well as in the bytes.
    EXPECT_TRUE(read == copied);
}

// A write that fails part-way (here at the file-size limit, as at a full disk) keeps the file
// that was there before, and leaves nothing beside it.
TEST(FbxDocument, FailedWriteKeepsTheOldFile)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("fbx-replace-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "take.fbx").string();
    const std::string old(64, 'o');
    // The temporary stream closes at the end of this statement, so the old content is on file
    // before the limit is lowered.
    std::ofstream(path, std::ios::binary) << old;

    const fbx::FbxDocument document = fbxtest::everyTypeDocument(7400);
    const std::size_t size = fbxtest::binaryBytes(document).size();
    // The limit set below is half the document's size, so this keeps it from falling under the 64
    // bytes of the old file. Writing in place would then destroy the old content before failing.
    ASSERT_GT(size, 2 * old.size());
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit goes down; the hard limit stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = size / 2;
    // By default this signal ends the process when the limit is hit. Ignored, it lets the write
    // call return an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is stored and checked later, so that the limit and the signal handler are
    // restored first; both apply to the whole process, including any files the test runner writes.
    const bool written = fbx::writeFbxFile(path, document, fbx::FbxEncoding::Binary, error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    // The one entry is take.fbx itself; a leftover partial file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

} // namespace
