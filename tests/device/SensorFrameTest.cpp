/*
 * Checks how raw sensor packets become SensorFrame records: a header, a flag word that announces
 * which blocks follow, and the scaling of each block. Hand-written packets pin down the byte
 * layout, and a randomised round trip through the simulator's encoder covers mixed flag
 * combinations. Most tests go through `parsed`, which picks the form from the first byte and
 * checks the announced length before it parses. Fields are read by value or copied out with
 * memcpy, because the record is packed.
 */
#include "device/SensorFrame.h"

#include "SensorPacketEncoder.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cmath>
#include <random>
#include <vector>

namespace {

// fromHex skips characters that are not hex digits, so the spaces in the literals merely separate
// fields.
std::vector<uint8_t> hex(const char *text)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray(text));
    return {bytes.begin(), bytes.end()};
}

// Multi-byte fields of the packed record are compared by value (unary +), never bound to a
// reference.
SensorFrame parsed(const std::vector<uint8_t> &packet, int64_t receiveTimeMs = 0)
{
    const char form = packet.at(0) == SensorFrame::ShortType ? SensorFrame::ShortForm : SensorFrame::LongForm;
    // parse takes no length and relies on the flag word, so the announced length has to match the
    // packet before it runs.
    EXPECT_EQ(SensorFrame::checkedLength(packet.data(), packet.size(), form), packet.size());
    SensorFrame f;
    f.parse(packet.data(), form, receiveTimeMs);
    return f;
}

TEST(SensorFrameTest, LongPacketWithNoPayloadIsZeroedAndFootDown)
{
    // counter 0x1234, package word 0x12345, flag word 0.
    const SensorFrame f = parsed(hex("01 3412 45230100 0000"));
    EXPECT_EQ(f.packetType, 0x01);
    EXPECT_EQ(+f.packetCounter, 0x1234);
    // Of 0x12345, the low byte 0x45 holds position 5 in its low six bits and kind 1 in the two
    // above; the rest is the suit number 0x123.
    EXPECT_EQ(f.nodePosition(), 5);
    EXPECT_EQ(f.suitKind(), 1);
    EXPECT_EQ(f.suitNumber(), 0x123u);
    // The foot flag is set when its bit in the flag word is clear, so an empty flag word means
    // foot down.
    EXPECT_EQ(f.footFlag, 1);
    EXPECT_EQ(f.sequence, 0u);
    EXPECT_EQ(f.quaternion(), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(f.battery, 0);
}

struct QuatCase
{
    const char *name;
    const char *packet;
    std::array<float, 4> quat;
};

class QuaternionScale : public testing::TestWithParam<QuatCase>
{
};

TEST_P(QuaternionScale, ScalesByForm)
{
    const SensorFrame f = parsed(hex(GetParam().packet));
    // Values are little-endian and signed: 000000c0 is -2^30, which scales to -1, and the short
    // value 0040 is 16384, which gives 16384 / 8192 = 2. Scaling by a power of two is exact here,
    // so plain equality holds.
    EXPECT_EQ(f.quaternion(), GetParam().quat);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(SensorFrameTest, QuaternionScale,
    testing::Values(
        // Long: four 32-bit values times 2^-30.
        QuatCase{"LongUnit", "01 0000 07000000 0100 00000040 00000000 00000000 00000000", {1, 0, 0, 0}},
        QuatCase{"LongSigned", "01 0000 07000000 0100 000000c0 00000020 00000000 ffffffff",
                 {-1, 0.5f, 0, -1.0f / 1073741824.0f}},
        // Short: four 16-bit values times 2^-13, no counter.
        QuatCase{"Short", "11 07000000 0100 0040 00e0 0010 0000", {2, -1, 0.5f, 0}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(SensorFrameTest, ShortPacketHasNoCounter)
{
    // Without the counter the package word starts at byte 1 instead of byte 3, which makes the
    // header 7 bytes long instead of 9.
    const SensorFrame f = parsed(hex("11 07010000 0000"));
    EXPECT_EQ(f.packetType, 0x11);
    EXPECT_EQ(+f.packetCounter, 0);
    EXPECT_EQ(+f.packageWord, 0x107u);
}

TEST(SensorFrameTest, BlockOfNineIsUnsigned)
{
    const SensorFrame f = parsed(hex("01 0000 00000000 0200 ffff 0040 0000 0000 0000 0000 0000 0000 0100"));
    float block[9];
    // Copied out bytewise because floats inside the packed record may be misaligned.
    std::memcpy(block, reinterpret_cast<const char *>(&f) + offsetof(SensorFrame, block9), sizeof block);
    // Read as a signed value, ffff would give -1/16384 instead of almost 4.
    EXPECT_FLOAT_EQ(block[0], 65535.0f / 16384.0f);
    EXPECT_EQ(block[1], 1.0f);
    EXPECT_EQ(block[8], 1.0f / 16384.0f);
}

// Each 3-value block lands in its own field, in flag-bit order, scaled by 2^-16.
struct VectorCase
{
    const char *name;
    uint16_t flag;
    // Where in the record the vector is expected, in bytes.
    std::size_t offset;
};

class VectorBlock : public testing::TestWithParam<VectorCase>
{
};

TEST_P(VectorBlock, LandsInItsField)
{
    // Quaternion first, then the vector: 1.0, -2.0, 0.5.
    std::vector<uint8_t> packet = hex("01 0000 00000000");
    // The quaternion comes along so that the vector does not start right behind the header; a
    // parser that failed to step over those 16 bytes would read the wrong values.
    const uint16_t flags = uint16_t(SensorFrame::HasQuat | GetParam().flag);
    packet.push_back(uint8_t(flags));
    packet.push_back(uint8_t(flags >> 8));
    // In 16.16 fixed point, 00000100 is 65536 and gives 1, 0000feff is -131072 and gives -2, and
    // 00800000 is 32768 and gives 0.5.
    const auto tail = hex("00000040 00000000 00000000 00000000  00000100 0000feff 00800000");
    packet.insert(packet.end(), tail.begin(), tail.end());
    const SensorFrame f = parsed(packet);

    const std::size_t vectors[] = {offsetof(SensorFrame, vectorA), offsetof(SensorFrame, vectorB),
                                   offsetof(SensorFrame, vectorC), offsetof(SensorFrame, vectorD),
                                   offsetof(SensorFrame, location)};
    // All five fields are checked, so a vector stored in the wrong place fails twice: once where
    // it is missing and once where it should be zero.
    for (std::size_t offset : vectors) {
        float v[3];
        std::memcpy(v, reinterpret_cast<const char *>(&f) + offset, sizeof v);
        if (offset == GetParam().offset)
            EXPECT_EQ((std::array<float, 3>{v[0], v[1], v[2]}), (std::array<float, 3>{1, -2, 0.5f}));
        else
            EXPECT_EQ((std::array<float, 3>{v[0], v[1], v[2]}), (std::array<float, 3>{0, 0, 0})) << offset;
    }
    EXPECT_EQ(f.quaternion()[0], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(SensorFrameTest, VectorBlock,
                         testing::Values(VectorCase{"A", SensorFrame::HasVectorA, offsetof(SensorFrame, vectorA)},
                                         VectorCase{"B", SensorFrame::HasVectorB, offsetof(SensorFrame, vectorB)},
                                         VectorCase{"C", SensorFrame::HasVectorC, offsetof(SensorFrame, vectorC)},
                                         VectorCase{"D", SensorFrame::HasVectorD, offsetof(SensorFrame, vectorD)},
                                         VectorCase{"Location", SensorFrame::HasLocation,
                                                    offsetof(SensorFrame, location)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SensorFrameTest, AngleBatteryAndRawWordFollowInOrder)
{
    // Flags: angle (6), location (7), battery (13), raw word (14).
    const SensorFrame f = parsed(hex("01 0000 00000000 c060 00805a00 00000100 00000200 00000300 4b deadbeef"));
    EXPECT_EQ(+f.angle, 90.5f);
    EXPECT_EQ(f.locationVector(), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(f.battery, 0x4b);
    // The raw word keeps its byte order from the packet; it is not read as a number.
    EXPECT_EQ(std::vector<uint8_t>(f.rawWord, f.rawWord + 4), hex("deadbeef"));
}

struct FlagCase
{
    uint16_t flags;
    // The values expected after parsing. `foot` is the inverse of its flag bit.
    uint8_t magnetic, calibrating, calibrationState, foot;
};

class StateBits : public testing::TestWithParam<FlagCase>
{
};

TEST_P(StateBits, CarryNoPayload)
{
    const FlagCase c = GetParam();
    // The packet is a bare 7-byte short header. `parsed` demands that the announced length equals
    // it, which proves that these bits add no payload.
    std::vector<uint8_t> packet = hex("11 00000000");
    packet.push_back(uint8_t(c.flags));
    packet.push_back(uint8_t(c.flags >> 8));
    const SensorFrame f = parsed(packet);
    EXPECT_EQ(f.magnetic, c.magnetic);
    EXPECT_EQ(f.calibrating, c.calibrating);
    EXPECT_EQ(f.calibrationState(), c.calibrationState);
    EXPECT_EQ(f.footFlag, c.foot);
    EXPECT_EQ(+f.flags, c.flags);
}

// The calibration state is the two-bit number in bits 10 and 11, so 0x0400 gives 1 and 0x0C00
// gives 3. Setting 0x1000 clears the foot flag.
INSTANTIATE_TEST_SUITE_P(SensorFrameTest, StateBits,
                         testing::Values(FlagCase{0x0000, 0, 0, 0, 1}, FlagCase{0x0100, 1, 0, 0, 1},
                                         FlagCase{0x0200, 0, 1, 0, 1}, FlagCase{0x0C00, 0, 0, 3, 1},
                                         FlagCase{0x0400, 0, 0, 1, 1}, FlagCase{0x1000, 0, 0, 0, 0},
                                         FlagCase{0x1F00, 1, 1, 3, 0}));

TEST(SensorFrameTest, ReceiveTimeIsTheTransfers)
{
    // The time needs more than 32 bits, so a narrowed field would fail.
    const SensorFrame f = parsed(hex("11 00000000 0000"), 0x1122334455ll);
    EXPECT_EQ(+f.receiveTimeMs, 0x1122334455ll);
}

TEST(SensorFrameTest, LengthCheckDropsPacketsShorterThanTheirFlags)
{
    // The flag word 0x2001 announces a quaternion and a battery byte: 9 + 16 + 1 = 26 bytes.
    const auto full = hex("01 0000 07000000 0120 00000040 00000000 00000000 00000000 55");
    ASSERT_EQ(full.size(), 26u);
    EXPECT_EQ(SensorFrame::checkedLength(full.data(), full.size(), SensorFrame::LongForm), 26u);
    // One byte short, so the battery is missing and the whole packet is refused with 0.
    EXPECT_EQ(SensorFrame::checkedLength(full.data(), 25, SensorFrame::LongForm), 0u);
    EXPECT_EQ(SensorFrame::checkedLength(full.data(), 8, SensorFrame::LongForm), 0u); // not even a header
    // The longest short packet: header 7, quaternion 8, block of nine 18, four vectors 48, angle
    // 4, location 12, battery 1 and raw word 4.
    EXPECT_EQ(SensorFrame::packetLength(0xFFFF, SensorFrame::ShortForm), 102u);
}

// Encode random field values under random flag masks and read them back.
TEST(SensorFrameTest, EncodeParseRoundTrip)
{
    // The fixed seed repeats the same packets on each run, so a failing round can be reproduced.
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int32_t> any32;
    std::uniform_int_distribution<int> any16(-32768, 32767);
    for (int round = 0; round < 500; ++round) {
        usbsim::PacketFields in;
        // Even rounds use the long form and odd rounds the short one.
        const bool shortForm = round % 2;
        // Bit 15 stays clear; the other fifteen bits are drawn freely.
        in.flags = uint16_t(rng() & 0x7FFF);
        in.counter = uint16_t(rng());
        in.packageWord = rng();
        for (auto &q : in.quat)
            q = shortForm ? any16(rng) : any32(rng);
        for (auto &b : in.block9)
            b = uint16_t(rng());
        for (int32_t *v : {in.vectorA, in.vectorB, in.vectorC, in.vectorD, in.location})
            for (int k = 0; k < 3; ++k)
                v[k] = any32(rng);
        in.angle = any32(rng);
        in.battery = uint8_t(rng());
        for (auto &b : in.rawWord)
            b = uint8_t(rng());

        uint8_t packet[SensorFrame::MaxPacketSize];
        const std::size_t length = usbsim::encodePacket(in, shortForm, packet);
        const char form = shortForm ? SensorFrame::ShortForm : SensorFrame::LongForm;
        // The encoder and the length check work out the size separately and must agree before the
        // packet is parsed.
        ASSERT_EQ(SensorFrame::checkedLength(packet, length, form), length);
        SensorFrame f;
        f.parse(packet, form, 0);

        // Names the round and its flag mask in each failure message below.
        SCOPED_TRACE(testing::Message() << "round " << round << " flags " << std::hex << in.flags);
        const auto on = [&](uint16_t bit) { return (in.flags & bit) != 0; };
        // Reads float number `i` of a block that starts at `offset`, by copying it out of the
        // packed record.
        auto field = [&](std::size_t offset, int i) {
            float v;
            std::memcpy(&v, reinterpret_cast<const char *>(&f) + offset + 4 * i, 4);
            return v;
        };
        EXPECT_EQ(+f.packageWord, in.packageWord);
        EXPECT_EQ(+f.flags, in.flags);
        EXPECT_EQ(+f.packetCounter, shortForm ? 0 : in.counter);
        // An int may round when converted to float, but the test converts before it scales by a
        // power of two, which adds no further error. That is why exact comparison works.
        const float quatScale = shortForm ? 1.0f / 8192.0f : 1.0f / 1073741824.0f;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.quaternion()[i], on(SensorFrame::HasQuat) ? float(in.quat[i]) * quatScale : 0.0f);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(field(offsetof(SensorFrame, block9), i),
                      on(SensorFrame::HasBlock9) ? float(in.block9[i]) / 16384.0f : 0.0f);
        const std::pair<uint16_t, std::pair<const int32_t *, std::size_t>> vectors[] = {
            {SensorFrame::HasVectorA, {in.vectorA, offsetof(SensorFrame, vectorA)}},
            {SensorFrame::HasVectorB, {in.vectorB, offsetof(SensorFrame, vectorB)}},
            {SensorFrame::HasVectorC, {in.vectorC, offsetof(SensorFrame, vectorC)}},
            {SensorFrame::HasVectorD, {in.vectorD, offsetof(SensorFrame, vectorD)}},
            {SensorFrame::HasLocation, {in.location, offsetof(SensorFrame, location)}}};
        for (const auto &[bit, v] : vectors)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(field(v.second, k), on(bit) ? float(v.first[k]) / 65536.0f : 0.0f);
        EXPECT_EQ(+f.angle, on(SensorFrame::HasAngle) ? float(in.angle) / 65536.0f : 0.0f);
        EXPECT_EQ(f.battery, on(SensorFrame::HasBattery) ? in.battery : 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.rawWord[i], on(SensorFrame::HasRawWord) ? in.rawWord[i] : 0);
        EXPECT_EQ(f.footFlag, on(SensorFrame::NoFootBit) ? 0 : 1);
    }
}

} // namespace
