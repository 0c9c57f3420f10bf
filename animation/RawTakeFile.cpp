/*
 * Writes one take through a file descriptor, gathering frames in memory and reporting failed
 * writes to the caller. The order is create(), writeSolverState(), appendFrame() for each frame,
 * then finish(), or abandon() once a write has failed. m_written counts the bytes in the file and
 * m_pending holds those that follow, so their sum is the offset of the next append. abandon()
 * relies on this bookkeeping to find the last whole record.
 */
#include "animation/RawTakeFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Frames gathered beyond this are written at once rather than at the next flush.
constexpr std::size_t flushThreshold = 1 << 16;

} // namespace

std::unique_ptr<RawTakeFile> RawTakeFile::create(const std::string &path, const rawtake::Header &header,
                                                 std::string &error, bool &exists)
{
    exists = false;
    // O_EXCL makes the test for an existing file and its creation one step, so no take is
    // overwritten; abandon() also reads, hence O_RDWR.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        exists = errno == EEXIST;
        error = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<RawTakeFile> take(new RawTakeFile(fd, path));
    take->m_pending = rawtake::encodeHeader(header);
    if (!take->flush()) {
        error = take->m_error;
        take->close();
        ::unlink(path.c_str()); // ours, and holding no frame
        return nullptr;
    }
    return take;
}

RawTakeFile::RawTakeFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

RawTakeFile::~RawTakeFile()
{
    close();
}

void RawTakeFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool RawTakeFile::fail(const char *what)
{
    m_error = std::string(what) + ": " + std::strerror(errno);
    return false;
}

bool RawTakeFile::flush()
{
    std::size_t done = 0;
    while (done < m_pending.size()) {
        const ssize_t n = ::write(m_fd, m_pending.data() + done, m_pending.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            // Only the unwritten rest stays pending: if 300 of 1000 bytes went out, 700 remain and
            // a later flush() continues where the file ends.
            m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(done));
            return fail("write");
        }
        done += std::size_t(n);
        m_written += std::uint64_t(n);
    }
    m_pending.clear();
    return true;
}

bool RawTakeFile::writeSolverState(const SolverState &state)
{
    const std::vector<std::uint8_t> block = rawtake::encodeSolverState(state);
    m_pending.insert(m_pending.end(), block.begin(), block.end());
    // Set before the flush, so abandon() can tell from m_written whether the block got out whole.
    // After the 17276-byte header, 10 values and 2 flags take 8 + 40 + 2 bytes and frames start at
    // 17326.
    m_framesStart = m_written + m_pending.size();
    return flush();
}

bool RawTakeFile::writeForcedContact(const ifDerivation &bytes)
{
    const std::array<std::uint8_t, 7> record = rawtake::encodeForcedContact(bytes);
    // pwrite() leaves the file position alone, so later appends still go to the end.
    const ssize_t n = ::pwrite(m_fd, record.data(), record.size(), 0);
    if (n == ssize_t(record.size()))
        return true;
    if (n >= 0)
        errno = EIO;
    return fail("write");
}

bool RawTakeFile::appendFrame(const KeyFrameData &frame)
{
    const std::size_t at = m_pending.size();
    m_pending.resize(at + rawtake::frameRecordSize);
    rawtake::encodeFrame(frame, m_pending.data() + at);
    ++m_frames;
    m_lastFrameTime = frame.time;
    return m_pending.size() < flushThreshold || flush();
}

bool RawTakeFile::finish(double duration)
{
    if (m_framesStart == 0) {
        const std::vector<std::uint8_t> empty = rawtake::encodeSolverState(SolverState{});
        m_pending.insert(m_pending.end(), empty.begin(), empty.end());
        m_framesStart = m_written + m_pending.size();
    }
    const auto tail = rawtake::encodeDuration(duration);
    m_pending.insert(m_pending.end(), tail.begin(), tail.end());
    if (!flush())
        return false;
    const int fd = m_fd;
    // Cleared before closing, so the destructor cannot close the number again even when close()
    // reports an error.
    m_fd = -1;
    return ::close(fd) == 0 || fail("close");
}

void RawTakeFile::abandon()
{
    m_pending.clear();
    if (m_fd < 0)
        return;
    // What lies beyond the last whole record (or the whole state block) is cut off.
    std::uint64_t keep = rawtake::stateOffset;
    // With frames from 17326 and 18500 bytes written, 1174 bytes hold 2 whole records, so 18178
    // are kept.
    if (m_framesStart != 0 && m_written >= m_framesStart)
        keep = m_framesStart + (m_written - m_framesStart) / rawtake::frameRecordSize * rawtake::frameRecordSize;
    else
        m_framesStart = 0;
    if (::ftruncate(m_fd, off_t(keep)) == 0)
        m_written = keep;
    m_frames = m_framesStart == 0 ? 0 : std::size_t((m_written - m_framesStart) / rawtake::frameRecordSize);
    m_lastFrameTime = 0.0;
    std::uint8_t time[8];
    // Read back from the file, because the time noted by appendFrame() may belong to a frame that
    // never got there.
    if (m_frames > 0 && ::pread(m_fd, time, sizeof time, off_t(m_written - rawtake::frameRecordSize)) == sizeof time)
        m_lastFrameTime = takeio::getF64(time);
    const std::uint64_t kept = m_written;
    // ftruncate() does not move the file position; without the seek the duration would land beyond
    // the cut, after a gap of zeros.
    if (::lseek(m_fd, off_t(kept), SEEK_SET) < 0 || !finish(rawtake::roundDuration(m_lastFrameTime))) {
        // No room for the duration either: readers take it from the last frame.
        if (m_fd >= 0 && ::ftruncate(m_fd, off_t(kept)) == 0)
            m_written = kept;
        close();
    }
}
