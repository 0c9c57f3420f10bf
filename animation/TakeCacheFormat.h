#pragma once

#include "actor/KeyFrameData.h"
#include "actor/solver/BoneRecords.h"
#include "actor/solver/SolverStateList.h"
#include "animation/CachedStates.h"
#include "animation/TakeFileIo.h"
#include "animation/WriterThread.h"
#include "platform/ReplacingFile.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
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

// Bytes of a record whose state has `valueCount` values and `flagCount` flags.
constexpr std::size_t recordSize(std::size_t valueCount, std::size_t flagCount)
{
    return 4 * valueCount + flagCount + std::size_t(forcedContactLength) + frameSize;
}

// The take's path with its last three characters replaced by "TRE".
std::string cachePath(const std::string &takePath);

// Writes a cache record after record, as the records come: a slice of them at a time, so that a
// long take's cache never sits in memory whole. The slices go to the file on a thread of the
// writer's own, which has the disk flush what it was given as it goes, while the caller encodes
// the next records: a take's cache is on the disk by the time its last frame is solved, all but
// the last slices. Nothing replaces an old cache before commit().
class Writer
{
public:
    // Records of states with `valueCount` values and `flagCount` flags.
    Writer(const std::string &path, std::size_t valueCount, std::size_t flagCount);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // The next frame's record: the solver state before it, its contact bytes and the converted
    // frame. False once anything has failed; later records are ignored.
    bool add(SolverStateView state, const ifDerivation &contact, const KeyFrameData &frame);
    // Whether anything has failed so far (a failure of the writing thread shows a little later).
    bool failed() const { return !m_failure.empty() || m_writeFailed.load(); }
    // Puts the complete cache in place of the old one, durably.
    [[nodiscard]] bool commit(std::string &error);
    // The same, the states of the new cache then read back from it through `kept`.
    [[nodiscard]] bool commit(std::string &error, std::shared_ptr<const CachedStates> &kept);

private:
    // The current slice goes to the writing thread; the next one is filled meanwhile.
    void handOver();
    void writeSlice(const std::vector<std::uint8_t> &slice, std::size_t bytes);
    bool finish(std::string &error, int *kept);

    // Declared first, so that the threads writing into it have ended before it goes.
    ReplacingFile m_file;
    std::size_t m_valueCount;
    std::size_t m_flagCount;
    std::size_t m_recordSize;
    // Filled in turn: the one being filled is never among those the threads still write.
    std::vector<std::vector<std::uint8_t>> m_slices;
    std::size_t m_current = 0;
    std::size_t m_used = 0;
    std::size_t m_records = 0;
    std::string m_failure; // the caller's thread
    std::atomic<bool> m_writeFailed{false};
    long long m_unflushed = 0; // the writing thread
    std::atomic<bool> m_flushing{false};
    std::unique_ptr<WriterThread> m_flusher;
    std::unique_ptr<WriterThread> m_writer; // ends first: it hands flushes to m_flusher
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
