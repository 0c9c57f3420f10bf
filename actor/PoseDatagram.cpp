/*
 * Converts bone values to scaled integers and lays them out as the pose datagram, and decodes such
 * bytes again. The writer sends each value through a saturating conversion and a byte-wise store;
 * the reader mirrors that layout, but returns the scaled integers and leaves dividing by the
 * scales to its caller. The rules are not transmitted, so the reader recovers them from the body
 * length and the bone count. The contents of `out` count only when read returns true, since a
 * refusal can come after some fields are filled.
 */
#include "actor/PoseDatagram.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace pose {
namespace {

template <typename Int>
Int saturate(float scaled)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(scaled))
        return 0;
    // The int32_t maximum becomes 2147483648 as a float, one more than the type holds, so an equal
    // value must be caught here too.
    if (scaled >= static_cast<float>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (scaled <= static_cast<float>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(scaled); // truncates towards zero
}

template <typename T>
void put(uint8_t *at, T value)
{
    static_assert(std::is_integral_v<T>);
    // Shifting the unsigned value puts the low byte first on any host: int16_t -2 is stored as FE
    // FF.
    for (size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<uint8_t>(static_cast<std::make_unsigned_t<T>>(value) >> (8 * i));
}

template <typename T>
T get(const uint8_t *at)
{
    std::make_unsigned_t<T> value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(at[i]) << (8 * i));
    T out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

} // namespace

int32_t scalePosition(float value)
{
    return saturate<int32_t>(value * positionScale);
}

int16_t scaleEuler(float degrees)
{
    // 200 degrees scales to 51200 (0xC800), whose low 16 bits read as int16_t are -14336, or -56
    // degrees: the same turn less 256, not 360.
    const uint32_t wide = static_cast<uint32_t>(saturate<int32_t>(degrees * eulerScale));
    const uint16_t low = static_cast<uint16_t>(wide & 0xffffu);
    int16_t out;
    std::memcpy(&out, &low, sizeof out);
    return out;
}

int16_t scaleQuat(float value)
{
    return saturate<int16_t>(value * quatScale);
}

size_t write(uint8_t *buffer, const std::string &name, uint32_t suit, uint32_t frame, const Rules &rules,
             const std::vector<BoneValues> &bones)
{
    // With 115 name bytes the bone count lands at offset 127, the last byte of the header.
    const size_t n = name.size() < maxNameBytes ? name.size() : maxNameBytes;
    const size_t block = rules.blockSize();
    size_t count = bones.size();
    // With all three parts a block is 26 bytes, so (1472 - 128) / 26 leaves room for 51 bones.
    if (block > 0 && count > (bufferSize - headerSize) / block)
        count = (bufferSize - headerSize) / block;
    // The count travels in one byte. Even the smallest block, 6 bytes, fits only 224 times, so
    // this limit acts only when every rule is off.
    if (count > 255)
        count = 255;

    // The whole header area is rewritten, so nothing of an earlier, longer name survives.
    std::memset(buffer, 0, headerSize);
    put<uint16_t>(buffer, packetType);
    buffer[2] = static_cast<uint8_t>(n);
    std::memcpy(buffer + 3, name.data(), n);
    put<uint32_t>(buffer + 3 + n, suit);
    put<uint32_t>(buffer + 8 + n, frame);
    buffer[12 + n] = static_cast<uint8_t>(count);

    uint8_t *at = buffer + headerSize;
    for (size_t b = 0; b < count; ++b) {
        const BoneValues &bone = bones[b];
        if (rules.position) {
            for (float v : bone.position) {
                put<int32_t>(at, scalePosition(v));
                at += 4;
            }
        }
        if (rules.euler) {
            for (float v : bone.euler) {
                put<int16_t>(at, scaleEuler(v));
                at += 2;
            }
        }
        if (rules.quat) {
            for (float v : bone.quat) {
                put<int16_t>(at, scaleQuat(v));
                at += 2;
            }
        }
    }
    return static_cast<size_t>(at - buffer);
}

void writeSwitchDatagram(uint8_t *buffer)
{
    put<int32_t>(buffer, 1);
}

bool isSwitchDatagram(const uint8_t *data, size_t length)
{
    // The length is compared first, so the four bytes are read only when they exist.
    return length == switchDatagramSize && get<int32_t>(data) == 1;
}

bool read(const uint8_t *data, size_t length, Datagram &out, std::string &error)
{
    if (length < headerSize) {
        error = "shorter than the 128-byte header";
        return false;
    }
    out.type = get<uint16_t>(data);
    if (out.type != packetType) {
        error = "packet type " + std::to_string(out.type) + ", not 1003";
        return false;
    }
    const size_t n = data[2];
    // This bound keeps every name-dependent offset below inside the 128 bytes already checked.
    if (n > maxNameBytes) {
        error = "name length " + std::to_string(n) + " beyond 115";
        return false;
    }
    out.name.assign(reinterpret_cast<const char *>(data + 3), n);
    out.suit = get<uint32_t>(data + 3 + n);
    out.frame = get<uint32_t>(data + 8 + n);
    const size_t count = data[12 + n];
    const size_t body = length - headerSize;
    out.bones.clear();
    // Handled apart because the count is the divisor below.
    if (count == 0) {
        if (body != 0) {
            error = "bytes after the header of a datagram without bones";
            return false;
        }
        return true;
    }
    if (body % count != 0) {
        error = "body of " + std::to_string(body) + " bytes does not hold " + std::to_string(count) + " blocks";
        return false;
    }
    const size_t block = body / count;
    bool found = false;
    // The bits stand for 12, 6 and 8 bytes, and their eight sums all differ. A body of 598 bytes
    // with 23 bones gives blocks of 26, which only mask 7 matches; mask 0 accepts bones sent with
    // every part off.
    for (int mask = 0; mask < 8 && !found; ++mask) {
        const Rules rules{(mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0};
        if (rules.blockSize() == block) {
            out.rules = rules;
            found = true;
        }
    }
    if (!found) {
        error = "block size " + std::to_string(block) + " matches no rule set";
        return false;
    }
    const uint8_t *at = data + headerSize;
    out.bones.resize(count);
    for (WireBone &bone : out.bones) {
        if (out.rules.position) {
            for (int32_t &v : bone.position) {
                v = get<int32_t>(at);
                at += 4;
            }
        }
        if (out.rules.euler) {
            for (int16_t &v : bone.euler) {
                v = get<int16_t>(at);
                at += 2;
            }
        }
        if (out.rules.quat) {
            for (int16_t &v : bone.quat) {
                v = get<int16_t>(at);
                at += 2;
            }
        }
    }
    return true;
}

} // namespace pose
