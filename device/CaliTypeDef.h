/*
 * Defines the calibration block as a packed struct and turns it into its 16 wire bytes. The bytes
 * are produced by shifting values, not by copying memory, so the result is little-endian on any
 * host. The assertions at the end hold the struct's own layout to the same offsets.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 16-byte calibration parameter block the calibration page fills; dvusb forwards it to the
// nodes unchanged.
#pragma pack(push, 1)
struct _cali_TypeDef
{
    uint16_t tickLow;
    uint16_t waitMs;
    uint16_t spanMs;
    uint16_t endMs;
    uint32_t startTick;
    uint32_t sendTick;

    static constexpr std::size_t Size = 16;

    // The wire bytes, little-endian, field by field.
    std::array<uint8_t, Size> toBytes() const
    {
        std::array<uint8_t, Size> out{};
        auto put = [&out](std::size_t at, uint32_t v, int n) {
            // Lowest byte first: waitMs = 0x0102 at offset 2 gives out[2] = 0x02 and out[3] =
            // 0x01.
            for (int i = 0; i < n; ++i)
                out[at + i] = uint8_t(v >> (8 * i));
        };
        put(0, tickLow, 2);
        put(2, waitMs, 2);
        put(4, spanMs, 2);
        put(6, endMs, 2);
        put(8, startTick, 4);
        put(12, sendTick, 4);
        return out;
    }
};
#pragma pack(pop)

// Reordering or resizing a field stops the build here; the offsets in toBytes must then change
// too.
static_assert(sizeof(_cali_TypeDef) == _cali_TypeDef::Size);
static_assert(offsetof(_cali_TypeDef, tickLow) == 0);
static_assert(offsetof(_cali_TypeDef, waitMs) == 2);
static_assert(offsetof(_cali_TypeDef, spanMs) == 4);
static_assert(offsetof(_cali_TypeDef, endMs) == 6);
static_assert(offsetof(_cali_TypeDef, startTick) == 8);
static_assert(offsetof(_cali_TypeDef, sendTick) == 12);
