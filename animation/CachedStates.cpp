/*
 * Reads solver states back from an open cache file, in which fixed-size records follow a header.
 * read is a forEach over one record; forEach fetches blocks through readRecords, decodes them and
 * hands a view of each state to the visitor. The constructor notes the file's size and
 * modification time, and readRecords compares them after each block, so a file changed since then
 * yields an error in `why` instead of states.
 */
#include "animation/CachedStates.h"

#include "animation/TakeCacheFormat.h"
#include "animation/TakeFileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records read at once when states are handed on in order.
constexpr std::size_t recordsPerRead = 64;

} // namespace

namespace {

// Size and time of the last change of an open file; false when it cannot be told.
bool lastChange(int fd, long long &bytes, long long &seconds, long &nanoseconds)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return false;
    bytes = info.st_size;
    seconds = info.st_mtim.tv_sec;
    nanoseconds = info.st_mtim.tv_nsec;
    return true;
}

} // namespace

// Takes over `fd`, which the destructor closes. It must be open on the finished file, because a
// later write counts as a change.
CachedStates::CachedStates(int fd, std::size_t valueCount, std::size_t flagCount, std::size_t records)
    : m_fd(fd),
      m_valueCount(valueCount),
      m_flagCount(flagCount),
      m_recordSize(takecache::recordSize(valueCount, flagCount)),
      m_records(records)
{
    if (!lastChange(m_fd, m_bytes, m_modifiedSeconds, m_modifiedNanoseconds))
        m_bytes = -1;
}

bool CachedStates::unchanged() const
{
    long long bytes = 0, seconds = 0;
    long nanoseconds = 0;
    return m_bytes >= 0 && lastChange(m_fd, bytes, seconds, nanoseconds) && bytes == m_bytes
           && seconds == m_modifiedSeconds && nanoseconds == m_modifiedNanoseconds;
}

CachedStates::~CachedStates()
{
    ::close(m_fd);
}

bool CachedStates::readRecords(std::size_t first, std::size_t count, std::uint8_t *out, std::size_t bytes,
                               std::string &why) const
{
    const std::size_t at = takecache::headerSize + first * m_recordSize;
    std::size_t done = 0;
    while (done < bytes) {
        // pread may return fewer bytes than asked, so the loop goes on from `done`; 0 means the
        // file ends too early. It leaves the file offset alone, so reads do not disturb one
        // another's position.
        const ssize_t got = ::pread(m_fd, out + done, bytes - done, off_t(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            why = "the cache no longer holds records " + std::to_string(first) + " to "
                  + std::to_string(first + count - 1) + (got < 0 ? std::string(": ") + std::strerror(errno) : "");
            return false;
        }
        done += std::size_t(got);
    }
    // Bytes another program wrote into the file are not the states that were written.
    if (!unchanged()) {
        why = "the cache was changed on the disk after it was written";
        return false;
    }
    return true;
}

bool CachedStates::read(std::size_t k, SolverState &state, std::string &why) const
{
    if (k >= m_records) {
        why = "the cache holds no state " + std::to_string(k);
        return false;
    }
    return forEach(
        k, k + 1,
        [&state](std::size_t, SolverStateView view) {
            // Taken out here because the view points into buffers that are gone once forEach
            // returns.
            state = view.state();
            return true;
        },
        why);
}

bool CachedStates::forEach(std::size_t first, std::size_t end, const Visit &visit, std::string &why) const
{
    if (end > m_records) {
        why = "the cache holds " + std::to_string(m_records) + " states, not " + std::to_string(end);
        return false;
    }
    // An empty range still gets room for one record; it visits nothing and succeeds. A range of
    // 150 states is read as 64, 64 and 22.
    std::vector<std::uint8_t> block(std::min(recordsPerRead, std::max<std::size_t>(end - first, 1)) * m_recordSize);
    std::vector<float> values(m_valueCount);
    std::vector<std::uint8_t> flags(m_flagCount);
    for (std::size_t k = first; k < end;) {
        const std::size_t count = std::min(recordsPerRead, end - k);
        // The last record of a run is read as far as its state reaches.
        const std::size_t bytes = (count - 1) * m_recordSize + 4 * m_valueCount + m_flagCount;
        if (!readRecords(k, count, block.data(), bytes, why))
            return false;
        for (std::size_t i = 0; i < count; ++i, ++k) {
            const std::uint8_t *in = takeio::getF32s(block.data() + i * m_recordSize, values.data(), m_valueCount);
            for (std::size_t f = 0; f < m_flagCount; ++f)
                flags[f] = in[f] != 0;
            // The buffers are overwritten by the next record, so a visitor must copy what it
            // keeps. Its false ends the run with false and leaves `why` as it was.
            if (!visit(k, {values.data(), m_valueCount, flags.data(), m_flagCount}))
                return false;
        }
    }
    return true;
}
