/*
 * Hostile byte buffers are built or loaded here, and the FBX parser must refuse each broken one
 * with a fitting reason instead of crashing or allocating by a false count. Most buffers start
 * from a well-formed file whose header fields are overwritten at fixed offsets, or from a
 * hand-made record with one bad value. Matching a fragment of the error text proves that the
 * intended check fired. The last tests turn to odd but readable files, which must parse and leave
 * a usable document or scene.
 */
#include "FbxTestDocuments.h"
#include "TestPaths.h"
#include "fbx/FbxScene.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The parsed document is dropped, so this suits only tests that look at the result flag and the
// error text.
bool parses(const std::vector<std::uint8_t> &bytes, std::string &error)
{
    fbx::FbxDocument document;
    return fbx::parseFbx(bytes, document, error);
}

// Overwrites four bytes in place in the host's byte order, which must be little-endian to match
// the file. Nothing is resized, so at + 4 must not exceed the buffer size. The copy also works at
// unaligned offsets such as 27.
void put32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

TEST(FbxHostileInput, EveryTruncationIsAnErrorWithAReason)
{
    // Record headers hold 32-bit fields in 7400 and 64-bit fields in 7500, so the two versions
    // take different paths through the reader.
    for (std::uint32_t version : {7400u, 7500u}) {
        const std::vector<std::uint8_t> whole = fbxtest::binaryBytes(fbxtest::everyTypeDocument(version));
        // Everything up to the top-level null record is needed; the footer after it is not.
        const std::uint8_t footerStart[] = {0xfa, 0xbc, 0xab, 0x09};
        const auto footer = std::search(whole.begin(), whole.end(), std::begin(footerStart), std::end(footerStart));
        ASSERT_NE(footer, whole.end());
        // Cuts run from the empty file to one byte short of the footer, which still damages the
        // closing null record.
        for (std::size_t size = 0; size < std::size_t(footer - whole.begin()); ++size) {
            std::string error;
            EXPECT_FALSE(parses(std::vector<std::uint8_t>(whole.begin(), whole.begin() + long(size)), error))
                << version << " cut at " << size;
            EXPECT_FALSE(error.empty()) << size;
        }
    }
}

// A binary file holding one record "X" whose only value is the given property bytes.
std::vector<std::uint8_t> oneValueFile(const std::vector<std::uint8_t> &value)
{
    // Offsets are absolute: the header fills bytes 0 to 26, the record header 27 to 39 and the
    // name byte 40. A 5-byte value therefore gives an end offset of 27 + 13 + 1 + 5 = 46. The
    // 13-byte record header needs a document version below 7500.
    std::vector<std::uint8_t> bytes = fbxtest::binaryBytes(fbx::FbxDocument());
    bytes.resize(27); // the header alone
    const std::size_t at = bytes.size();
    bytes.resize(at + 13);
    bytes[at + 12] = 1; // name length
    bytes.push_back('X');
    bytes.insert(bytes.end(), value.begin(), value.end());
    put32(bytes, at, std::uint32_t(bytes.size()));
    put32(bytes, at + 4, 1);
    put32(bytes, at + 8, std::uint32_t(value.size()));
    // These 13 zero bytes are the null record that closes the top level. They are added after the
    // end offset is stored, since they lie outside record X.
    bytes.resize(bytes.size() + 13, 0);
    return bytes;
}

// Writes the type code, then count, encoding and byte length as little-endian 32-bit fields, then
// the data. The byte length is taken from the data and is always true, so a case can lie only
// through count or encoding.
std::vector<std::uint8_t> arrayValue(char code, std::uint32_t count, std::uint32_t encoding,
                                     std::vector<std::uint8_t> data)
{
    std::vector<std::uint8_t> value = {static_cast<std::uint8_t>(code)};
    for (std::uint32_t field : {count, encoding, std::uint32_t(data.size())})
        for (int shift = 0; shift < 32; shift += 8)
            value.push_back(static_cast<std::uint8_t>(field >> shift));
    value.insert(value.end(), data.begin(), data.end());
    return value;
}

TEST(FbxHostileInput, CorruptRecordsAreRefused)
{
    // A valid deflate stream of 8 zero bytes, to claim far more elements than it holds.
    const std::vector<std::uint8_t> eightZeros = {0x78, 0x9c, 0x63, 0x60, 0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01};
    // Each case breaks one thing. The count 0x20000000 times 8 bytes is exactly 4 GiB, which would
    // wrap to 0 in 32-bit arithmetic. Three 32-bit integers need 12 bytes where the stream yields
    // 8, while the garbage case has a plausible count and fails on its stream alone.
    const struct
    {
        const char *name;
        std::vector<std::uint8_t> bytes;
        const char *reason;
    } cases[] = {
        {"huge plain array", oneValueFile(arrayValue('d', 0xffffffffu, 0, {1, 2, 3, 4, 5, 6, 7, 8})), "count"},
        {"huge compressed array", oneValueFile(arrayValue('d', 0x20000000u, 1, eightZeros)), "claims"},
        {"compressed array shorter than its count", oneValueFile(arrayValue('i', 3, 1, eightZeros)), "corrupt"},
        {"garbage compressed array", oneValueFile(arrayValue('i', 2, 1, {1, 2, 3, 4, 5, 6, 7, 8})), "corrupt"},
        {"unknown array encoding", oneValueFile(arrayValue('i', 1, 7, {0, 0, 0, 0})), "encoding"},
        {"unknown type code", oneValueFile({'Q', 0, 0, 0, 0}), "type code"},
        {"string longer than its record", oneValueFile({'S', 0xff, 0xff, 0, 0, 'a'}), "truncated string"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(parses(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(FbxHostileInput, BrokenStructureIsRefused)
{
    const std::vector<std::uint8_t> good = fbxtest::binaryBytes(fbxtest::everyTypeDocument(7400));
    std::vector<std::uint8_t> endOutside = good;
    // Offset 27 is the first record's end offset. The value 30 used below falls inside that
    // record's own header, which runs to byte 39.
    put32(endOutside, 27, 0x7fffffff);
    std::vector<std::uint8_t> endInsideHeader = good;
    put32(endInsideHeader, 27, 30);
    // An end inside the header with huge value counts must not size anything by those counts.
    std::vector<std::uint8_t> endBeforeValues = endInsideHeader;
    put32(endBeforeValues, 31, 0x7fffffff);
    put32(endBeforeValues, 35, 0x7fffffff);
    std::vector<std::uint8_t> badVersion = good;
    put32(badVersion, 23, 6100);
    // Records nested a thousand deep, each ending at the end of the file.
    std::vector<std::uint8_t> deep(good.begin(), good.begin() + 27);
    // Each level takes 14 bytes on the way in (header and one-letter name) and a 13-byte null
    // record on the way out, plus one null record for the top level: 27 + 14000 + 13000 + 13 =
    // 27040.
    const std::size_t levels = 1000, size = 27 + levels * 14 + levels * 13 + 13;
    for (std::size_t i = 0; i < levels; ++i) {
        const std::size_t at = deep.size();
        deep.resize(at + 13, 0);
        // Outer records end later because they also contain the null records of the inner ones.
        // Level 0 ends at 27027, level 1 at 27014 and level 999 at 14040, just after its own null
        // record.
        put32(deep, at, std::uint32_t(size - 13 - i * 13));
        deep[at + 12] = 1;
        deep.push_back('N');
    }
    deep.resize(size, 0);
    const struct
    {
        const char *name;
        std::vector<std::uint8_t> bytes;
        const char *reason;
    } cases[] = {
        {"record end beyond the file", endOutside, "outside"},
        {"record end before its values", endBeforeValues, "value list"},
        {"old version", badVersion, "version"},
        {"deep nesting", deep, "deeply"},
        {"empty file", {}, "empty"},
        {"ascii unterminated string", {'A', ':', ' ', '"', 'x'}, "unterminated"},
        {"ascii missing brace", {'A', ':', ' ', '{', '\n', 'B', ':', ' ', '1'}, "}"},
        {"ascii bad number", {'A', ':', ' ', '1', '-', '-', '2'}, "number"},
        {"ascii stray brace", {'}'}, "}"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(parses(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// No brace is closed, so the text is also unterminated. Expecting "deeply" shows that the depth
// limit stops the reader before it reaches the end of the text.
TEST(FbxHostileInput, DeepAsciiNestingIsRefused)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "A: {\n";
    std::string error;
    EXPECT_FALSE(parses(std::vector<std::uint8_t>(text.begin(), text.end()), error));
    EXPECT_NE(error.find("deeply"), std::string::npos) << error;
}

} // namespace

namespace {

// A function that returns a value cannot use ASSERT, so a file that fails to open is recorded as a
// failure and the caller goes on with empty bytes.
std::vector<std::uint8_t> crashFile(const char *name)
{
    QFile file(QDir(testpaths::sourceDir()).filePath(QStringLiteral("fbx/fuzz/crashes/") + QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The small hostile files that each check of the binary reader exists for.
TEST(FbxHostileInput, EachCheckRefusesTheFileThatNeedsIt)
{
    const struct
    {
        const char *file;
        const char *reason;
    } cases[] = {
        {"array-data-beyond-record.fbx", "array data beyond its record"},
        {"more-values-than-bytes.fbx", "more values than bytes"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(parses(crashFile(c.file), error)) << c.file;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
    }
}

TEST(FbxHostileInput, EmptyArrayReadsAsEmpty)
{
    fbx::FbxDocument document;
    std::string error;
    ASSERT_TRUE(fbx::parseFbx(crashFile("empty-array.fbx"), document, error)) << error;
    const fbx::FbxProperty *array = document.record("X")->property(0);
    ASSERT_TRUE(array && array->isArray());
    EXPECT_EQ(array->arraySize(), 0u);
}

// An object that holds the largest possible id leaves no id above it: new objects take the
// lowest free ids instead.
TEST(FbxHostileInput, LargestObjectIdLeavesNewIdsUnique)
{
    fbx::FbxDocument document;
    std::string error;
    ASSERT_TRUE(fbx::parseFbx(crashFile("object-id-int64-max.fbx"), document, error)) << error;
    fbx::FbxScene scene;
    scene.setDocument(std::move(document));
    // One more than this id would overflow. The new curve node is expected to get 3 and its curve
    // 4, and the model must keep its own id.
    const fbx::FbxScene::ObjectId body = std::numeric_limits<fbx::FbxScene::ObjectId>::max();
    ASSERT_EQ(scene.findModel("Body"), body);
    const auto node = scene.curveNode(body, "Lcl Rotation", 2, true);
    ASSERT_TRUE(node);
    EXPECT_EQ(*node, 3);
    ASSERT_TRUE(scene.curve(*node, "X", true));
    EXPECT_EQ(scene.objectsOfType("AnimationCurve"), std::vector<fbx::FbxScene::ObjectId>{4});
    EXPECT_EQ(scene.objectType(body), "Model");
}

TEST(FbxHostileInput, FloatingIdsOutsideTheIntegersFallBack)
{
    // 2^63 is one above the largest 64-bit integer and falls back to -1, while -2^63 is exactly
    // the smallest and converts. Fractions are cut toward zero, so -42.9 gives -42.
    const double cases[][2] = {{1e300, -1},        {-1e300, -1}, {std::nan(""), -1}, {0x1p63, -1},
                               {-0x1p63, -0x1p63}, {42.9, 42},   {-42.9, -42}};
    for (const auto &c : cases)
        EXPECT_EQ(fbx::FbxProperty(c[0]).toInt64(-1), std::int64_t(c[1])) << c[0];
    EXPECT_EQ(fbx::FbxProperty(std::numeric_limits<float>::infinity()).toInt64(-1), -1);

    fbx::FbxDocument document;
    std::string error;
    ASSERT_TRUE(fbx::parseFbx(crashFile("huge-floating-id.fbx"), document, error)) << error;
    fbx::FbxScene scene;
    scene.setDocument(std::move(document));
    EXPECT_TRUE(scene.childModels(fbx::FbxScene::rootId).empty());
}

} // namespace
