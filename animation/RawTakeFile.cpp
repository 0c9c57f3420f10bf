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
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        exists = errno == EEXIST;
        error = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<RawTakeFile> take(new RawTakeFile(fd, path));
    take->pending_ = rawtake::encodeHeader(header);
    if (!take->flush()) {
        error = take->error_;
        take->close();
        ::unlink(path.c_str()); // ours, and holding no frame
        return nullptr;
    }
    return take;
}

RawTakeFile::RawTakeFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

RawTakeFile::~RawTakeFile()
{
    close();
}

void RawTakeFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool RawTakeFile::fail(const char *what)
{
    error_ = std::string(what) + ": " + std::strerror(errno);
    return false;
}

bool RawTakeFile::flush()
{
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(done));
            return fail("write");
        }
        done += std::size_t(n);
        written_ += std::uint64_t(n);
    }
    pending_.clear();
    return true;
}

bool RawTakeFile::writeSolverState(const SolverState &state)
{
    const std::vector<std::uint8_t> block = rawtake::encodeSolverState(state);
    pending_.insert(pending_.end(), block.begin(), block.end());
    framesStart_ = written_ + pending_.size();
    return flush();
}

bool RawTakeFile::writeForcedContact(const ifDerivation &bytes)
{
    const std::array<std::uint8_t, 7> record = rawtake::encodeForcedContact(bytes);
    const ssize_t n = ::pwrite(fd_, record.data(), record.size(), 0);
    if (n == ssize_t(record.size()))
        return true;
    if (n >= 0)
        errno = EIO;
    return fail("write");
}

bool RawTakeFile::appendFrame(const KeyFrameData &frame)
{
    const std::size_t at = pending_.size();
    pending_.resize(at + rawtake::frameRecordSize);
    rawtake::encodeFrame(frame, pending_.data() + at);
    ++frames_;
    lastFrameTime_ = frame.time;
    return pending_.size() < flushThreshold || flush();
}

bool RawTakeFile::finish(double duration)
{
    if (framesStart_ == 0) {
        const std::vector<std::uint8_t> empty = rawtake::encodeSolverState(SolverState{});
        pending_.insert(pending_.end(), empty.begin(), empty.end());
        framesStart_ = written_ + pending_.size();
    }
    const auto tail = rawtake::encodeDuration(duration);
    pending_.insert(pending_.end(), tail.begin(), tail.end());
    if (!flush())
        return false;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || fail("close");
}

void RawTakeFile::abandon()
{
    pending_.clear();
    if (fd_ < 0)
        return;
    // What lies beyond the last whole record (or the whole state block) is cut off.
    std::uint64_t keep = rawtake::stateOffset;
    if (framesStart_ != 0 && written_ >= framesStart_)
        keep = framesStart_ + (written_ - framesStart_) / rawtake::frameRecordSize * rawtake::frameRecordSize;
    else
        framesStart_ = 0;
    if (::ftruncate(fd_, off_t(keep)) == 0)
        written_ = keep;
    frames_ = framesStart_ == 0 ? 0 : std::size_t((written_ - framesStart_) / rawtake::frameRecordSize);
    lastFrameTime_ = 0.0;
    std::uint8_t time[8];
    if (frames_ > 0 && ::pread(fd_, time, sizeof time, off_t(written_ - rawtake::frameRecordSize)) == sizeof time)
        lastFrameTime_ = takeio::getF64(time);
    const std::uint64_t kept = written_;
    if (::lseek(fd_, off_t(kept), SEEK_SET) < 0 || !finish(rawtake::roundDuration(lastFrameTime_))) {
        // No room for the duration either: readers take it from the last frame.
        if (fd_ >= 0 && ::ftruncate(fd_, off_t(kept)) == 0)
            written_ = kept;
        close();
    }
}
