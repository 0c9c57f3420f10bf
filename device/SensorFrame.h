#pragma once

#include <QMetaType>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// One sensor sample exactly as it crosses from dvusb to the program: 145 packed bytes whose
// offsets the program relies on. Multi-byte fields sit at odd offsets, so they are only ever
// read and written by value or through the memcpy accessors below, never by reference.
#pragma pack(push, 1)
struct SensorFrame
{
    uint32_t sequence; // 0 from the parser; the program's raw store keeps its own count here
    float quat[4];     // w, x, y, z
    float block9[9];
    float vectorD[3];
    float location[3];
    float vectorA[3];
    float vectorB[3];
    float vectorC[3];
    uint16_t flags;
    uint8_t packetType;     // 0x01 long, 0x11 short
    uint32_t packageWord;   // bits 0-5 node position, 6-7 suit kind, 8-31 suit number
    uint8_t footFlag;       // 1 when flag bit 12 is clear
    int64_t receiveTimeMs;  // host tick count when the packet was parsed
    uint16_t packetCounter; // long packets only
    uint8_t rawWord[4];
    uint8_t battery;
    float angle;
    uint8_t magnetic;
    uint8_t calibrating;

    static constexpr uint8_t LongType = 0x01;
    static constexpr uint8_t ShortType = 0x11;
    static constexpr char LongForm = 0;
    static constexpr char ShortForm = 1;
    static constexpr std::size_t MaxPacketSize = 112;

    // Flag word bits.
    enum Flag : uint16_t {
        HasQuat = 1u << 0,
        HasBlock9 = 1u << 1,
        HasVectorA = 1u << 2,
        HasVectorB = 1u << 3,
        HasVectorC = 1u << 4,
        HasVectorD = 1u << 5,
        HasAngle = 1u << 6,
        HasLocation = 1u << 7,
        MagneticBit = 1u << 8,
        CalibratingBit = 1u << 9,
        CalibrationStateMask = 3u << 10,
        NoFootBit = 1u << 12,
        HasBattery = 1u << 13,
        HasRawWord = 1u << 14,
    };

    uint8_t nodePosition() const { return uint8_t(packageWord & 0x3Fu); }
    uint8_t suitKind() const { return uint8_t((packageWord >> 6) & 0x3u); }
    uint32_t suitNumber() const { return packageWord >> 8; }
    uint8_t calibrationState() const { return uint8_t((flags >> 10) & 0x3u); }

    std::array<float, 4> quaternion() const { return readArray<4>(offsetof(SensorFrame, quat)); }
    std::array<float, 3> locationVector() const { return readArray<3>(offsetof(SensorFrame, location)); }
    std::array<float, 3> referenceVector() const { return readArray<3>(offsetof(SensorFrame, vectorA)); }
    void setQuaternion(const std::array<float, 4> &q) { writeArray(offsetof(SensorFrame, quat), q); }
    void setLocationVector(const std::array<float, 3> &v) { writeArray(offsetof(SensorFrame, location), v); }

    // Header size of a form (the payload starts there) and the quaternion payload size.
    static constexpr std::size_t headerSize(char form) { return form == ShortForm ? 7 : 9; }
    // Length of a packet of this form whose flag word is `flags`: header plus every payload
    // field its bits announce.
    static constexpr std::size_t packetLength(uint16_t flags, char form)
    {
        std::size_t n = headerSize(form);
        // clang-format off
        if (flags & HasQuat) n += form == ShortForm ? 8 : 16;
        if (flags & HasBlock9) n += 18;
        for (uint16_t bit : {HasVectorA, HasVectorB, HasVectorC, HasVectorD, HasLocation})
            if (flags & bit) n += 12;
        if (flags & HasAngle) n += 4;
        if (flags & HasBattery) n += 1;
        if (flags & HasRawWord) n += 4;
        // clang-format on
        return n;
    }

    // Length of the packet at `packet` judged from its header, or 0 when fewer than `available`
    // bytes hold even the header or the payload its flags announce.
    [[nodiscard]] static std::size_t checkedLength(const uint8_t *packet, std::size_t available, char form);

    // Fills every field from a packet whose length the caller has checked (checkedLength);
    // absent fields become zero. `receiveTimeMs` is the tick the transfer completed at, read
    // once by the caller for every packet of the transfer.
    void parse(const uint8_t *packet, char form, int64_t receiveTimeMs);

private:
    template <std::size_t N>
    std::array<float, N> readArray(std::size_t offset) const
    {
        std::array<float, N> out{};
        std::memcpy(out.data(), reinterpret_cast<const char *>(this) + offset, sizeof(float) * N);
        return out;
    }
    template <std::size_t N>
    void writeArray(std::size_t offset, const std::array<float, N> &in)
    {
        std::memcpy(reinterpret_cast<char *>(this) + offset, in.data(), sizeof(float) * N);
    }
};
#pragma pack(pop)

static_assert(sizeof(SensorFrame) == 145, "SensorFrame is 145 packed bytes");
static_assert(offsetof(SensorFrame, sequence) == 0);
static_assert(offsetof(SensorFrame, quat) == 4);
static_assert(offsetof(SensorFrame, block9) == 20);
static_assert(offsetof(SensorFrame, vectorD) == 56);
static_assert(offsetof(SensorFrame, location) == 68);
static_assert(offsetof(SensorFrame, vectorA) == 80);
static_assert(offsetof(SensorFrame, vectorB) == 92);
static_assert(offsetof(SensorFrame, vectorC) == 104);
static_assert(offsetof(SensorFrame, flags) == 116);
static_assert(offsetof(SensorFrame, packetType) == 118);
static_assert(offsetof(SensorFrame, packageWord) == 119);
static_assert(offsetof(SensorFrame, footFlag) == 123);
static_assert(offsetof(SensorFrame, receiveTimeMs) == 124);
static_assert(offsetof(SensorFrame, packetCounter) == 132);
static_assert(offsetof(SensorFrame, rawWord) == 134);
static_assert(offsetof(SensorFrame, battery) == 138);
static_assert(offsetof(SensorFrame, angle) == 139);
static_assert(offsetof(SensorFrame, magnetic) == 143);
static_assert(offsetof(SensorFrame, calibrating) == 144);
static_assert(std::is_trivially_copyable_v<SensorFrame>);
static_assert(SensorFrame::packetLength(0xFFFF, SensorFrame::LongForm) == SensorFrame::MaxPacketSize);

Q_DECLARE_METATYPE(SensorFrame)

namespace sensorframe_detail {
inline uint16_t le16(const uint8_t *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Reads `n` little-endian integers at `cursor`, scales them and stores them as floats at `dst`.
template <typename Int>
inline const uint8_t *readScaled(const uint8_t *cursor, int n, float scale, void *dst)
{
    for (int i = 0; i < n; ++i) {
        const Int v = sizeof(Int) == 2 ? Int(le16(cursor)) : Int(le32(cursor));
        const float f = float(v) * scale;
        std::memcpy(static_cast<char *>(dst) + i * sizeof(float), &f, sizeof f);
        cursor += sizeof(Int);
    }
    return cursor;
}
} // namespace sensorframe_detail

inline std::size_t SensorFrame::checkedLength(const uint8_t *packet, std::size_t available, char form)
{
    const std::size_t header = headerSize(form);
    if (available < header)
        return 0;
    const std::size_t flagsAt = form == ShortForm ? 5 : 7;
    const std::size_t length = packetLength(sensorframe_detail::le16(packet + flagsAt), form);
    return length <= available ? length : 0;
}

inline void SensorFrame::parse(const uint8_t *packet, char form, int64_t receiveTime)
{
    using namespace sensorframe_detail;
    constexpr float q30 = 1.0f / 1073741824.0f, q13 = 1.0f / 8192.0f;
    constexpr float q14 = 1.0f / 16384.0f, q16 = 1.0f / 65536.0f;

    std::memset(static_cast<void *>(this), 0, sizeof *this);
    char *base = reinterpret_cast<char *>(this);
    const bool shortForm = form == ShortForm;
    packetType = packet[0];
    packetCounter = shortForm ? 0 : le16(packet + 1);
    packageWord = le32(packet + (shortForm ? 1 : 3));
    flags = le16(packet + (shortForm ? 5 : 7));
    receiveTimeMs = receiveTime;

    const uint8_t *c = packet + headerSize(form);
    if (flags & HasQuat)
        c = shortForm ? readScaled<int16_t>(c, 4, q13, base + offsetof(SensorFrame, quat))
                      : readScaled<int32_t>(c, 4, q30, base + offsetof(SensorFrame, quat));
    if (flags & HasBlock9)
        c = readScaled<uint16_t>(c, 9, q14, base + offsetof(SensorFrame, block9));
    const std::pair<uint16_t, std::size_t> vectors[] = {{HasVectorA, offsetof(SensorFrame, vectorA)},
                                                        {HasVectorB, offsetof(SensorFrame, vectorB)},
                                                        {HasVectorC, offsetof(SensorFrame, vectorC)},
                                                        {HasVectorD, offsetof(SensorFrame, vectorD)}};
    for (const auto &[bit, offset] : vectors)
        if (flags & bit)
            c = readScaled<int32_t>(c, 3, q16, base + offset);
    if (flags & HasAngle)
        c = readScaled<int32_t>(c, 1, q16, base + offsetof(SensorFrame, angle));
    if (flags & HasLocation)
        c = readScaled<int32_t>(c, 3, q16, base + offsetof(SensorFrame, location));
    if (flags & HasBattery)
        battery = *c++;
    if (flags & HasRawWord)
        std::memcpy(base + offsetof(SensorFrame, rawWord), c, 4);

    magnetic = (flags & MagneticBit) ? 1 : 0;
    calibrating = (flags & CalibratingBit) ? 1 : 0;
    footFlag = (flags & NoFootBit) ? 0 : 1;
}
