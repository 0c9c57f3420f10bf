#include "platform/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> temporaryCounter{0};

// Written bytes are handed to the disk in runs of this size while the file is still being
// written, so that commit's flush waits only for the last of them.
constexpr long long writebackRun = 8LL << 20;

const char temporaryMark[] = ".tmp-";

// Short, whatever the final name: a name that just fits the folder's limit must not fail for
// the length of its temporary one.
std::string temporaryName(const std::string &path, unsigned counter)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + temporaryMark + std::to_string(::getpid()) + "-" + std::to_string(counter);
}

// A decimal number as std::to_string writes one: digits only, no leading zero, not too long.
bool readNumber(const std::string &text, unsigned long long &number)
{
    if (text.empty() || text.size() > 10 || (text[0] == '0' && text.size() > 1))
        return false;
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + unsigned(c - '0');
    }
    return true;
}

// The process whose temporary file `name` is, or 0 when the name is not of that pattern. Earlier
// versions put the final name before the mark; what they left behind is theirs too.
pid_t writerOf(const std::string &name)
{
    const std::string::size_type mark = name.rfind(temporaryMark);
    if (mark == std::string::npos)
        return 0;
    const std::string rest = name.substr(mark + sizeof temporaryMark - 1);
    const std::string::size_type dash = rest.find('-');
    unsigned long long pid = 0;
    unsigned long long counter = 0;
    if (dash == std::string::npos || !readNumber(rest.substr(0, dash), pid)
        || !readNumber(rest.substr(dash + 1), counter) || pid == 0 || pid > 0x7fffffffULL || counter > 0xffffffffULL)
        return 0;
    return pid_t(pid);
}

// Whether the folder takes a file of `path`'s name; a folder that does not say, takes it.
bool nameFits(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t name = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    return longest < 0 || name <= std::size_t(longest);
}

bool isRunning(pid_t pid)
{
    // Another user's process cannot be signalled, but it runs (EPERM).
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

ReplacingFile::ReplacingFile(std::string path) : m_path(std::move(path))
{
    // Refused before anything is written: the short temporary name would only find out at the
    // commit, after the whole file.
    if (!nameFits(m_path)) {
        m_error = "cannot write " + m_path + ": " + std::strerror(ENAMETOOLONG);
        return;
    }
    // Same folder, so the rename stays on one file system; created anew, never reused.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporary = temporaryName(m_path, temporaryCounter++);
        // Readable too, so that the committed file can be kept open for reading.
        m_fd = ::open(m_temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_error = "cannot write " + m_path + ": " + std::strerror(errno);
        m_temporary.clear();
    }
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::write(const void *data, std::size_t size)
{
    if (m_fd < 0)
        return false;
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write ");
        }
        bytes += written;
        size -= std::size_t(written);
        m_written += written;
    }
    if (m_written - m_handedToDisk >= writebackRun) {
        // Starts the writing without waiting for it; a failure shows in commit's flush.
        ::sync_file_range(m_fd, off_t(m_handedToDisk), off_t(m_written - m_handedToDisk), SYNC_FILE_RANGE_WRITE);
        m_handedToDisk = m_written;
    }
    return true;
}

bool ReplacingFile::flushWritten()
{
    const std::lock_guard<std::mutex> lock(m_descriptorMutex);
    if (m_fd < 0)
        return false;
    if (::fdatasync(m_fd) == 0)
        return true;
    int none = 0;
    m_flushFailure.compare_exchange_strong(none, errno);
    return false;
}

bool ReplacingFile::commit()
{
    return finish(nullptr);
}

bool ReplacingFile::commitKeepingOpen(int &kept)
{
    kept = -1;
    return finish(&kept);
}

bool ReplacingFile::finish(int *kept)
{
    if (m_fd < 0)
        return false;
    if (const int failure = m_flushFailure.load()) {
        errno = failure;
        return fail("cannot write ");
    }
    if (::fsync(m_fd) != 0)
        return fail("cannot write ");
    if (!kept) {
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0)
            return fail("cannot write ");
    }
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        return fail("cannot replace ");
    m_temporary.clear();
    // The new name lives in the folder: until the folder is on the disk too, a power cut can
    // bring back the old file, or no file at all.
    if (!syncFolder()) {
        m_error = "cannot make lasting " + m_path + ": " + std::strerror(errno);
        discard();
        return false;
    }
    if (kept)
        *kept = std::exchange(m_fd, -1);
    return true;
}

bool ReplacingFile::syncFolder() const
{
    const std::string::size_type slash = m_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES; // a folder we may write but not read cannot be synced by us
    const int synced = ::fsync(fd);
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    // Some file systems cannot sync a folder at all; only a failing disk is a failure.
    return synced == 0 || errno == EINVAL || errno == ENOTSUP;
}

bool ReplacingFile::fail(const std::string &what)
{
    m_error = what + m_path + ": " + std::strerror(errno);
    discard();
    return false;
}

void ReplacingFile::discard()
{
    const std::lock_guard<std::mutex> lock(m_descriptorMutex);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

std::vector<std::string> ReplacingFile::removeAbandoned(const std::string &folder)
{
    std::vector<std::string> removed;
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return removed;
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t writer = writerOf(name);
        if (writer == 0 || writer == ::getpid() || isRunning(writer))
            continue;
        struct stat info
        {
        };
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            removed.push_back(name);
    }
    ::closedir(dir);
    return removed;
}
