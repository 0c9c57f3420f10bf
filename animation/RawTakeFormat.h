#pragma once

#include "actor/KeyFrameData.h"
#include "actor/solver/BoneRecords.h"
#include "animation/TakeFileIo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The ".RAW" take of one actor, little-endian without gaps:
//   0      i32 length of the forced-contact record (3; 0 until the first frame was taken)
//   4      u8[3] forced-contact record at the start of recording, then zeros up to 16384
//   16384  u32 N = 15, then N × {i32 index, f32 value}: body dimensions in cm
//   16508  geometry, 100 f32: per segment x, y, z, length; trunk length; "NeckLeftShoulder"
//          x, y, z; "Hips" x, y, z, length
//   16908  pose at the start, 23 × f32 x, y, z, w
//   17276  u32 F, u32 B, f32[F] solver state values, u8[B] solver state flags
//   then   426-byte frame records (see encodeFrame), and last an f64 duration in seconds.
// A take whose writer died has no duration; it still reads up to its last whole frame record.
namespace rawtake {

constexpr std::size_t headerAreaSize = 16384;
constexpr std::int32_t bodyDimensionCount = 15;
constexpr std::size_t bodyDimensionsOffset = headerAreaSize;
constexpr std::size_t bodyDimensionsSize = 4 + 8 * bodyDimensionCount;
constexpr std::size_t geometryOffset = bodyDimensionsOffset + bodyDimensionsSize;
constexpr std::size_t geometryFloats = 100;
constexpr std::size_t poseOffset = geometryOffset + 4 * geometryFloats;
constexpr std::size_t poseFloats = 4 * kSolverSegmentCount;
constexpr std::size_t stateOffset = poseOffset + 4 * poseFloats;
constexpr std::size_t frameRecordSize = 426;
constexpr std::size_t durationSize = 8;
constexpr std::int32_t forcedContactLength = 3;

static_assert(geometryOffset == 16508 && poseOffset == 16908 && stateOffset == 17276);

// Floats of a frame record; the rotations are the solver inputs, w, x, y, z per segment.
constexpr std::size_t rotationFloats = 4 * kSolverSegmentCount;
constexpr std::size_t footFloats = 6;
constexpr std::size_t toeFloats = 6;
static_assert(8 + 4 * (rotationFloats + footFloats + toeFloats) + 2 == frameRecordSize);
static_assert(rotationFloats == KeyFrameData::rotationCount && footFloats == KeyFrameData::footCount
              && toeFloats == KeyFrameData::toeCount);

// Everything before the solver state.
struct Header
{
    std::int32_t forcedContactLength = 0;
    ifDerivation forcedContact{};
    std::map<int, float> bodyDimensions; // index -> cm; a new take writes indices 0..14
    std::array<float, geometryFloats> geometry{};
    std::array<float, poseFloats> pose{};
};

// Bytes 0 .. stateOffset of a take.
std::vector<std::uint8_t> encodeHeader(const Header &header);
// The 7 bytes at offset 0: the record's length (3) and the record.
std::array<std::uint8_t, 7> encodeForcedContact(const ifDerivation &bytes);
// F, B, the F values and the B flags (one byte each, 1 or 0).
std::vector<std::uint8_t> encodeSolverState(const SolverState &state);
// Time, 92 rotation floats, 6 foot-vector floats, 6 toe-point floats, 2 contact bytes, into
// `out` (frameRecordSize bytes). Lists shorter than that are padded with zeros, longer ones cut,
// so a record is always whole.
void encodeFrame(const KeyFrameData &frame, std::uint8_t *out);
std::array<std::uint8_t, durationSize> encodeDuration(double seconds);
// A take's duration as written: rounded to whole milliseconds.
double roundDuration(double seconds);

// Reads the header from the start of `file` and leaves it at the solver state. Fails when the
// file is shorter or its body-dimension count is not 15.
[[nodiscard]] bool readHeader(std::FILE *file, Header &header, takeio::ReadError &error);
// Reads F, B and the state; counts that need more bytes than the file holds fail before
// anything is allocated.
[[nodiscard]] bool readSolverState(std::FILE *file, SolverState &state, takeio::ReadError &error);
// Reads every whole frame record from the current position into `frames`, one element per
// record, reusing the elements already there; the rest (the duration, or a record cut short) is
// left. Returns the number read.
std::size_t readFrames(std::FILE *file, KeyFrameList &frames);
void decodeFrame(const std::uint8_t *in, KeyFrameData &frame);

// The take's duration in seconds: its last 8 bytes, or, for a take that lost its duration when
// its writer died, the time of its last whole frame record. 0 when the file cannot be opened
// or is shorter than a header.
double readDuration(const std::string &path);
double readDuration(std::FILE *file);

} // namespace rawtake
