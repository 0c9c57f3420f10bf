#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// Little-endian fields and bounded reads shared by the take and cache file formats. Values are
// put and taken byte by byte, so the files do not depend on the host's byte order.
namespace takeio {

inline void putU32(std::uint8_t *out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(v >> (8 * i));
}

inline void putI32(std::uint8_t *out, std::int32_t v)
{
    putU32(out, std::uint32_t(v));
}

inline void putF32(std::uint8_t *out, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(out, bits);
}

inline void putF64(std::uint8_t *out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        out[i] = std::uint8_t(bits >> (8 * i));
}

inline std::uint32_t getU32(const std::uint8_t *in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

inline std::int32_t getI32(const std::uint8_t *in)
{
    return std::int32_t(getU32(in));
}

inline float getF32(const std::uint8_t *in)
{
    const std::uint32_t bits = getU32(in);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

inline double getF64(const std::uint8_t *in)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t(in[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Runs of float32 values, as the records hold them. Where the host keeps its floats
// little-endian too, a run's bytes are the floats' own and are copied whole.
inline std::uint8_t *putF32s(std::uint8_t *out, const float *values, std::size_t count)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (count != 0)
        std::memcpy(out, values, 4 * count);
    return out + 4 * count;
#else
    for (std::size_t i = 0; i < count; ++i, out += 4)
        putF32(out, values[i]);
    return out;
#endif
}

inline const std::uint8_t *getF32s(const std::uint8_t *in, float *values, std::size_t count)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (count != 0)
        std::memcpy(values, in, 4 * count);
    return in + 4 * count;
#else
    for (std::size_t i = 0; i < count; ++i, in += 4)
        values[i] = getF32(in);
    return in;
#endif
}

// Why a file could not be read, and the offset where reading stopped. `cut` when the file ends
// before what it says it holds: a take whose writing was interrupted, or a truncated copy.
struct ReadError
{
    std::string message;
    std::uint64_t offset = 0;
    bool cut = false;
};

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
// A file opened for reading, closed when it goes; null when it cannot be opened.
using File = std::unique_ptr<std::FILE, FileCloser>;
File openForReading(const std::string &path);

// Reads exactly `size` bytes; false (with `error` set) when fewer remain.
[[nodiscard]] bool readExact(std::FILE *file, void *out, std::size_t size, const char *what, ReadError &error);
// Size of an open file (its position is kept); -1 when it cannot be told.
std::int64_t fileSize(std::FILE *file);
std::int64_t position(std::FILE *file);

} // namespace takeio
