#pragma once

#include "actor/KeyFrameData.h"
#include "actor/solver/BoneRecords.h"
#include "actor/solver/SolverStateList.h"
#include "animation/TakeFileIo.h"
#include "platform/ReplacingFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The cache of a solved take, next to the take with the extension "TRE", little-endian:
//   0  i32 S = 4·F, i32 B, i32 A = 3
//   12 one record per frame of S + B + A + 414 bytes: the solver state before the frame
//      (F f32 values, B flag bytes), the frame's forced-contact bytes (left, right, amended),
//      then the converted frame: f64 time, 23 × f32 x, y, z, w driving rotations, 3 f32 root
//      position, 6 f32 toe points, 2 contact bytes.
namespace takecache {

constexpr std::size_t headerSize = 12;
constexpr std::size_t frameSize = 414;
constexpr std::int32_t forcedContactLength = 3;
constexpr std::size_t rootFloats = 3;

// The sizes a cache's header gives its records.
struct Sizes
{
    std::int32_t stateBytes = 0;
    std::int32_t flagCount = 0;
    std::int32_t contactCount = 0;
};

// The take's path with its last three characters replaced by "TRE".
std::string cachePath(const std::string &takePath);

// Writes a cache record after record, as the records come: a slice of them at a time, so that a
// long take's cache never sits in memory whole. Nothing replaces an old cache before commit().
class Writer
{
public:
    // Records of states with `valueCount` values and `flagCount` flags.
    Writer(const std::string &path, std::size_t valueCount, std::size_t flagCount);

    // The next frame's record: the solver state before it, its contact bytes and the converted
    // frame. False once anything has failed; later records are ignored.
    bool add(SolverStateView state, const ifDerivation &contact, const KeyFrameData &frame);
    // Puts the complete cache in place of the old one, durably.
    [[nodiscard]] bool commit(std::string &error);

private:
    bool writeSlice();

    ReplacingFile m_file;
    std::size_t m_valueCount;
    std::size_t m_flagCount;
    std::size_t m_recordSize;
    std::vector<std::uint8_t> m_slice;
    std::size_t m_used = 0;
    std::size_t m_records = 0;
    std::string m_failure;
};

// One record per frame, with states[k] and contacts[k] (states may hold one more, the state
// after the last frame). Every state must have the first one's sizes. Converted frames keep the
// root position in footVectors. An old cache is replaced whole or kept.
[[nodiscard]] bool write(const std::string &path, const SolverStateList &states,
                         const std::vector<ifDerivation> &contacts, const KeyFrameList &frames, std::string &error);

// Reads every whole record into the lists, one element per record, reusing their memory; `sizes`
// as the header gives them. A header whose sizes cannot describe a record, or would need an
// unreasonable one, fails without reading further.
[[nodiscard]] bool read(std::FILE *file, Sizes &sizes, SolverStateList &states, std::vector<ifDerivation> &contacts,
                        KeyFrameList &frames, takeio::ReadError &error);

} // namespace takecache
