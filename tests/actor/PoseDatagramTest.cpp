/*
 * Pins the byte layout of the pose datagram and the JSON line made from it. pose::write fills a
 * caller's buffer and returns the length to send; pose::read turns those bytes back into a
 * Datagram or gives an error, and pose::datagramJson goes from bytes straight to text. The tests
 * check fixed bytes, then write and read back, and finally feed in damaged data. bones() supplies
 * the values for most of them, in the JSON half as well.
 */
#include "actor/PoseDatagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Position x and the third Euler angle depend on the index, so a block read from the wrong place
// shows: bone 22 has x = 11 and bone 5 has the angle 5.
std::vector<pose::BoneValues> bones(size_t count)
{
    std::vector<pose::BoneValues> out(count);
    for (size_t i = 0; i < count; ++i) {
        out[i].position = {0.5f * float(i), -0.25f, 0.9f};
        out[i].euler = {10.0f, -20.0f, float(i)};
        out[i].quat = {0.0f, 0.0f, -0.70710677f, 0.70710677f};
    }
    return out;
}

// The range is half open, so bytes(p, 15, 25) gives ten bytes, 15 to 24.
std::vector<uint8_t> bytes(const uint8_t *data, size_t from, size_t to)
{
    return std::vector<uint8_t>(data + from, data + to);
}

TEST(PoseDatagram, HeaderOfATwelveByteNameAllRulesOn)
{
    // The filler is nonzero on purpose: the zeros expected below must have been written by
    // pose::write and cannot be left over from the buffer.
    std::vector<uint8_t> buffer(pose::bufferSize, 0xAA);
    const size_t length = pose::write(buffer.data(), "Actor3(Live)", 3, 1000, pose::Rules{}, bones(23));
    // A header of 128 bytes and 23 blocks of 26, that is 12 for position, 6 for Euler angles and 8
    // for the quaternion: 128 + 598 = 726.
    EXPECT_EQ(length, 726u);
    const uint8_t *p = buffer.data();
    // The type 1003 is 0x03EB, sent low byte first, followed by the length of the name.
    EXPECT_EQ(bytes(p, 0, 3), (std::vector<uint8_t>{0xEB, 0x03, 12}));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p + 3), 12), "Actor3(Live)");
    // The fields follow the name directly, so their place shifts with its length: four bytes of
    // suit, a zero byte, four bytes of frame (1000 is 0x03E8) and the bone count.
    EXPECT_EQ(bytes(p, 15, 25), (std::vector<uint8_t>{3, 0, 0, 0, 0, 0xE8, 0x03, 0, 0, 23}));
    EXPECT_EQ(bytes(p, 25, 128), std::vector<uint8_t>(103, 0));
    // First block: position 0, -0.25, 0.9 -> 0, -16384, 58982; Euler 10, -20, 0; quaternion.
    EXPECT_EQ(bytes(p, 128, 154),
              (std::vector<uint8_t>{0,    0,    0,    0,    0x00, 0xC0, 0xFF, 0xFF, 0x66, 0xE6, 0, 0, // position
                                    0x00, 0x0A, 0x00, 0xEC, 0,    0,                                  // Euler
                                    0,    0,    0,    0,    0x60, 0xE9, 0xA0, 0x16}));                // -5792, 5792
}

TEST(PoseDatagram, LengthFollowsTheRules)
{
    struct Case
    {
        pose::Rules rules;
        size_t length;
    };
    // The flags stand for position, Euler angles and quaternion, in that order. The part sizes 12,
    // 6 and 8 give a different sum for each combination, so the block size alone tells which parts
    // are present.
    const Case cases[] = {
        {{true, true, true}, 726},
        {{false, false, true}, 128 + 23 * 8},
        {{false, true, false}, 128 + 23 * 6},
        {{true, false, false}, 128 + 23 * 12},
        {{false, false, false}, 128},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> buffer(pose::bufferSize);
        const size_t length = pose::write(buffer.data(), "A", 1, 2, c.rules, bones(23));
        EXPECT_EQ(length, c.length);
        // With a one-byte name the count is at 3 + 1 + 4 + 1 + 4 = 13.
        EXPECT_EQ(buffer[13], 23) << "the bone count is sent even without blocks";
        pose::Datagram decoded;
        std::string error;
        ASSERT_TRUE(pose::read(buffer.data(), length, decoded, error)) << error;
        EXPECT_EQ(decoded.bones.size(), 23u);
        EXPECT_EQ(decoded.rules.blockSize(), c.rules.blockSize());
    }
}

TEST(PoseDatagram, ScalingTruncatesAndIsDefinedForNaNAndOverflow)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Positions are scaled by 65536 and cut towards zero: 0.9 gives 58982.4 and is sent as 58982.
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so those inputs
    // need results of their own: 0 for NaN, the nearest limit otherwise.
    EXPECT_EQ(pose::scalePosition(1.5f), 98304);
    EXPECT_EQ(pose::scalePosition(-0.25f), -16384);
    EXPECT_EQ(pose::scalePosition(0.9f), 58982);
    EXPECT_EQ(pose::scalePosition(nan), 0);
    EXPECT_EQ(pose::scalePosition(1e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(pose::scalePosition(-inf), std::numeric_limits<int32_t>::min());

    // The factor is 8192, so the product is about -5792.6; cutting towards zero gives -5792, where
    // rounding down would give -5793.
    EXPECT_EQ(pose::scaleQuat(-0.70710677f), -5792);
    EXPECT_EQ(pose::scaleQuat(1.0f), 8192);
    EXPECT_EQ(pose::scaleQuat(nan), 0);
    EXPECT_EQ(pose::scaleQuat(5.0f), 32767);
    EXPECT_EQ(pose::scaleQuat(-5.0f), -32768);

    // Euler keeps its 16-bit wire format: 150 degrees is 38400, sent wrapped.
    EXPECT_EQ(pose::scaleEuler(150.0f), -27136);
    // The factor is 256 and the low 16 bits are kept: 38400 - 65536 = -27136 above, and -45952 +
    // 65536 = 19584 here. Positions and quaternions stop at their limits instead.
    EXPECT_EQ(pose::scaleEuler(-179.5f), int16_t(-45952 + 65536));
    EXPECT_EQ(pose::scaleEuler(nan), 0);
    EXPECT_EQ(pose::scaleEuler(inf), int16_t(-1)); // low bits of the saturated 0x7fffffff
}

TEST(PoseDatagram, LongNameIsCutAndLeavesNothingBehind)
{
    std::vector<uint8_t> buffer(pose::bufferSize);
    const std::string longName(200, 'n');
    size_t length = pose::write(buffer.data(), longName, 0x01020304, 7, pose::Rules{}, bones(23));
    // 115 is the longest name that fits: 3 bytes before it and 10 after it fill the 128-byte
    // header, which puts the suit at 118 and the count in the last byte, 127.
    EXPECT_EQ(buffer[2], 115);
    EXPECT_EQ(bytes(buffer.data(), 118, 122), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(buffer[127], 23);
    EXPECT_EQ(length, 726u);

    // The next datagram of the same buffer with a short name: the old name is gone.
    length = pose::write(buffer.data(), "ab", 1, 8, pose::Rules{}, bones(23));
    EXPECT_EQ(length, 726u);
    // A two-byte name ends the fields at byte 14. The long name reached byte 117, so the rest of
    // the header has to be cleared on every write.
    EXPECT_EQ(bytes(buffer.data(), 15, 128), std::vector<uint8_t>(113, 0));
    pose::Datagram decoded;
    std::string error;
    ASSERT_TRUE(pose::read(buffer.data(), length, decoded, error)) << error;
    EXPECT_EQ(decoded.name, "ab");
    EXPECT_EQ(decoded.suit, 1u);
    EXPECT_EQ(decoded.frame, 8u);
    EXPECT_EQ(decoded.bones[22].position[0], pose::scalePosition(11.0f));
    EXPECT_EQ(decoded.bones[5].euler[2], pose::scaleEuler(5.0f));
}

TEST(PoseDatagram, ReadRejectsWhatIsNotADatagram)
{
    std::vector<uint8_t> good(pose::bufferSize);
    const size_t length = pose::write(good.data(), "A", 1, 2, pose::Rules{}, bones(2));
    struct Case
    {
        const char *what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    // 100 bytes do not even hold the header. The next case loses one byte of 180, which leaves 51
    // bytes for two bones.
    cases.push_back({"short", std::vector<uint8_t>(good.begin(), good.begin() + 100)});
    cases.push_back({"truncated block", std::vector<uint8_t>(good.begin(), good.begin() + length - 1)});
    std::vector<uint8_t> wrongType(good.begin(), good.begin() + length);
    wrongType[0] = 0xEC;
    cases.push_back({"type", wrongType});
    std::vector<uint8_t> longName(good.begin(), good.begin() + length);
    // One more than the longest name; accepting it would put the bone count at byte 128, outside
    // the header.
    longName[2] = 116;
    cases.push_back({"name length", longName});
    // 20 bytes divide evenly between two bones, but no combination of 12, 6 and 8 makes 10, so an
    // even division is not enough.
    std::vector<uint8_t> oddBlocks(good.begin(), good.begin() + 128 + 2 * 10);
    cases.push_back({"block size 10", oddBlocks});
    for (const Case &c : cases) {
        pose::Datagram decoded;
        std::string error;
        EXPECT_FALSE(pose::read(c.data.data(), c.data.size(), decoded, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(PoseDatagram, SwitchDatagramIsInt32One)
{
    uint8_t buffer[pose::switchDatagramSize];
    pose::writeSwitchDatagram(buffer);
    EXPECT_EQ(bytes(buffer, 0, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_TRUE(pose::isSwitchDatagram(buffer, 4));
    // The length must match as well as the content.
    EXPECT_FALSE(pose::isSwitchDatagram(buffer, 3));
}

} // namespace

#include "actor/PoseJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <random>

namespace {

// EXPECT is used because ASSERT cannot leave a function that returns a value. A line that does not
// parse is reported and yields an empty object, so the caller's own checks then fail too.
QJsonObject parseLine(const std::string &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << line;
    EXPECT_TRUE(document.isObject()) << line;
    return document.object();
}

struct NameCase
{
    const char *what;
    // A std::string, as a name may contain a zero byte; the row that has one gives its length, 6,
    // since the literal would otherwise end there.
    std::string bytes;
    std::string shown; // UTF-8 of the "name" a JSON reader gets
    bool hex;          // the raw bytes are given as "nameHex"
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.what;
}

class PoseJsonName : public testing::TestWithParam<NameCase>
{
};

// Whatever bytes a datagram's name holds, its line is valid JSON.
TEST_P(PoseJsonName, IsValidJsonWhateverTheBytes)
{
    const NameCase &c = GetParam();
    std::vector<uint8_t> buffer(pose::bufferSize);
    const size_t length = pose::write(buffer.data(), c.bytes, 3, 9, pose::Rules{}, bones(23));
    const QJsonObject line = parseLine(pose::datagramJson(buffer.data(), length));
    EXPECT_EQ(line.value(QStringLiteral("name")).toString(), QString::fromStdString(c.shown));
    // The hex form must appear exactly for names that are not valid UTF-8, where "name" has lost
    // the original bytes. Control characters and a zero byte are valid and need no hex.
    EXPECT_EQ(line.contains(QStringLiteral("nameHex")), c.hex);
    if (c.hex) {
        EXPECT_EQ(line.value(QStringLiteral("nameHex")).toString().toStdString(),
                  QByteArray::fromStdString(c.bytes).toHex().toStdString());
    }
    EXPECT_EQ(line.value(QStringLiteral("suit")).toInt(), 3);
}

// EF BF BD is the replacement character U+FFFD in UTF-8. One stands for each bad byte, not for
// each bad sequence: the overlong slash gives two, the surrogate three, and a character cut after
// two bytes gives two.
INSTANTIATE_TEST_SUITE_P(
    Table, PoseJsonName,
    testing::Values(
        NameCase{"ASCII", "Actor1(Live)", "Actor1(Live)", false},
        NameCase{"Chinese", "\xE6\xBC\x94\xE5\x91\x98", "\xE6\xBC\x94\xE5\x91\x98", false},
        NameCase{"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", false},
        NameCase{"quote, backslash, control", std::string("a\"\\\x01\0b", 6), std::string("a\"\\\x01\0b", 6), false},
        NameCase{"Latin-1", "\xE9t\xE9", "\xEF\xBF\xBDt\xEF\xBF\xBD", true},
        NameCase{"character cut at the end", "A\xE6\xBC", "A\xEF\xBF\xBD\xEF\xBF\xBD", true},
        NameCase{"stray continuation byte", "\x80", "\xEF\xBF\xBD", true},
        NameCase{"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", true},
        NameCase{"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", true},
        NameCase{"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", true},
        NameCase{"0xFF", "\xFF", "\xEF\xBF\xBD", true}));

// Random names and random damage: every line, pose or error, is a JSON object.
TEST(PoseJson, EveryDatagramGivesAValidLine)
{
    // A fixed seed, so that a failing run can be repeated.
    std::mt19937 random(1003);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> buffer(pose::bufferSize);
    for (int i = 0; i < 2000; ++i) {
        std::string name(size_t(byte(random)) % (pose::maxNameBytes + 1), '\0');
        for (char &ch : name)
            ch = char(byte(random));
        size_t length = pose::write(buffer.data(), name, uint32_t(i), uint32_t(i), pose::Rules{}, bones(23));
        // Changes up to three bytes among the first 160, which covers the whole header and the
        // start of the blocks.
        for (int k = byte(random) % 4; k > 0; --k)
            buffer[size_t(byte(random)) % 160] = uint8_t(byte(random));
        // Every fifth datagram is also cut to a random share of its length: 0 gives an empty one
        // and 255 leaves it whole.
        if (i % 5 == 0)
            length = size_t(byte(random)) * length / 255;
        const std::string line = pose::datagramJson(buffer.data(), length);
        const QJsonObject object = parseLine(line);
        EXPECT_TRUE(object.contains(QStringLiteral("error")) || object.contains(QStringLiteral("name"))
                    || object.contains(QStringLiteral("type")))
            << line;
    }
}

TEST(PoseJson, RendersTheSwitchedOnPartsInRealUnits)
{
    // Bones left at their defaults must come out with zero angles and the quaternion 0, 0, 0, 1,
    // as the check of bone 22 expects.
    std::vector<pose::BoneValues> values(23);
    values[0].quat = {0.0f, 0.0f, -0.70710677f, 0.70710677f};
    values[0].euler = {150.0f, 0.5f, -1.0f};
    std::vector<uint8_t> buffer(pose::bufferSize);
    const size_t length = pose::write(buffer.data(), "A\"b\\c", 3, 9, pose::Rules{false, true, true}, values);
    pose::Datagram d;
    std::string error;
    ASSERT_TRUE(pose::read(buffer.data(), length, d, error)) << error;
    const std::string json = pose::toJson(d);
    EXPECT_EQ(pose::datagramJson(buffer.data(), length), json);
    // rfind from position 0 can match at the very start alone, so this tests a prefix. The values
    // show the wire's limits: 150 degrees wraps to 150 - 256 = -106, and -5792 / 8192 is
    // -0.70703125.
    EXPECT_EQ(json.rfind(R"({"type":1003,"name":"A\"b\\c","suit":3,"frame":9,"bones":[)"
                         R"({"index":0,"bone":"Spine","euler":[-106,0.5,-1],"quat":[0,0,-0.70703125,0.70703125]},)",
                         0),
              0u)
        << json;
    EXPECT_NE(json.find(R"({"index":22,"bone":"LeftToeBase","euler":[0,0,0],"quat":[0,0,0,1]}]})"), std::string::npos);
    // Positions are switched off, so their key must be absent, not present with zeros.
    EXPECT_EQ(json.find("pos"), std::string::npos);
}

} // namespace
