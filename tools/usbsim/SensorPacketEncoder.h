#pragma once

#include <cstddef>
#include <cstdint>

namespace usbsim {

// The raw integers of one sensor packet; the flag word decides which of them go on the wire.
struct PacketFields
{
    uint16_t counter = 0;
    uint32_t packageWord = 0;
    uint16_t flags = 0;
    int32_t quat[4] = {}; // long form: 32 bits each; short form: low 16 bits
    uint16_t block9[9] = {};
    int32_t vectorA[3] = {}, vectorB[3] = {}, vectorC[3] = {}, vectorD[3] = {};
    int32_t angle = 0;
    int32_t location[3] = {};
    uint8_t battery = 0;
    uint8_t rawWord[4] = {};
};

// Writes the packet into `out` (room for 112 bytes) and returns its length.
inline std::size_t encodePacket(const PacketFields &f, bool shortForm, uint8_t *out)
{
    std::size_t n = 0;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[n++] = uint8_t(v >> (8 * i));
    };
    put(shortForm ? 0x11 : 0x01, 1);
    if (!shortForm)
        put(f.counter, 2);
    put(f.packageWord, 4);
    put(f.flags, 2);
    if (f.flags & (1u << 0))
        for (int32_t q : f.quat)
            put(uint32_t(q), shortForm ? 2 : 4);
    if (f.flags & (1u << 1))
        for (uint16_t v : f.block9)
            put(v, 2);
    const int32_t *vectors[] = {f.vectorA, f.vectorB, f.vectorC, f.vectorD};
    for (int i = 0; i < 4; ++i)
        if (f.flags & (1u << (2 + i)))
            for (int k = 0; k < 3; ++k)
                put(uint32_t(vectors[i][k]), 4);
    if (f.flags & (1u << 6))
        put(uint32_t(f.angle), 4);
    if (f.flags & (1u << 7))
        for (int32_t v : f.location)
            put(uint32_t(v), 4);
    if (f.flags & (1u << 13))
        put(f.battery, 1);
    if (f.flags & (1u << 14))
        for (uint8_t b : f.rawWord)
            put(b, 1);
    return n;
}

} // namespace usbsim
