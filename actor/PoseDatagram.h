#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The wire format of the pose datagram (type 1003) and of the 4-byte forwarding switch
// datagram, shared by the sender and by receivers such as posedump. Little-endian:
//   0 u16 type | 2 u8 N | 3 name[N] | 3+N u32 suit | 7+N u8 0 | 8+N u32 frame | 12+N u8 B
//   zeros up to 128 | B blocks from 128, each [i32 pos[3]] [i16 euler[3]] [i16 quat x,y,z,w]
// with each bracketed part present only when its rule is on.
namespace pose {

constexpr uint16_t packetType = 1003;
constexpr size_t bufferSize = 1472;
constexpr size_t headerSize = 128;
constexpr size_t maxNameBytes = 115;
constexpr size_t switchDatagramSize = 4;

constexpr float positionScale = 65536.0f;
constexpr float eulerScale = 256.0f;
constexpr float quatScale = 8192.0f;

struct Rules
{
    bool position = true;
    bool euler = true;
    bool quat = true;

    size_t blockSize() const { return (position ? 12 : 0) + (euler ? 6 : 0) + (quat ? 8 : 0); }
};

// One bone as the sender knows it: real values, before scaling.
struct BoneValues
{
    std::array<float, 3> position{};
    std::array<float, 3> euler{};          // degrees, in the order the axis rule gives them
    std::array<float, 4> quat{0, 0, 0, 1}; // x, y, z, w
};

// One bone as it travels: the scaled integers.
struct WireBone
{
    std::array<int32_t, 3> position{};
    std::array<int16_t, 3> euler{};
    std::array<int16_t, 4> quat{};
};

struct Datagram
{
    uint16_t type = packetType;
    std::string name;
    uint32_t suit = 0;
    uint32_t frame = 0;
    Rules rules;
    std::vector<WireBone> bones;
};

// Scaled conversions of the wire: truncation towards zero, NaN gives 0, values beyond the
// field saturate. The Euler field keeps the low 16 bits of the 32-bit value, so angles
// beyond +-128 degrees wrap as receivers expect.
int32_t scalePosition(float value);
int16_t scaleEuler(float degrees);
int16_t scaleQuat(float value);

// Writes the datagram into `buffer` (bufferSize bytes; every header byte up to 128 is
// written) and returns its length. Bones beyond what fits are left out.
size_t write(uint8_t *buffer, const std::string &name, uint32_t suit, uint32_t frame, const Rules &rules,
             const std::vector<BoneValues> &bones);

void writeSwitchDatagram(uint8_t *buffer);
[[nodiscard]] bool isSwitchDatagram(const uint8_t *data, size_t length);

// Decodes a pose datagram. The rules are inferred from the block size (each combination of
// parts has its own size). Returns false with `error` set when the bytes are not one.
[[nodiscard]] bool read(const uint8_t *data, size_t length, Datagram &out, std::string &error);

} // namespace pose
