/*
 * Reserves a uniquely named empty file next to the target, leaves the writing to the caller, and
 * then renames or removes it. A non-empty temporary_ means a file is staged: create sets it,
 * commit and discard clear it, and the destructor relies on it.
 */
#include "animation/StagedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <unistd.h>

StagedFile::~StagedFile()
{
    discard();
}

bool StagedFile::create(const std::string &target, std::string &error)
{
    discard();
    target_ = target;
    std::random_device seed;
    std::mt19937 random(seed());
    // A random suffix, created exclusively: two exports of one name never share a file. The
    // permissions follow the user's umask like any new file's.
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        // A dot, eight hex digits and ".part" make 14 characters, 15 with the terminator, so the
        // suffix fits its 16 bytes.
        std::snprintf(suffix, sizeof suffix, ".%08x.part", unsigned(random()));
        const std::string candidate = target + suffix;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temporary_ = candidate;
            return true;
        }
        if (errno != EEXIST) {
            error = "cannot create " + candidate + ": " + std::strerror(errno);
            return false;
        }
    }
    error = "cannot create a temporary file beside " + target;
    return false;
}

bool StagedFile::commit(std::string &error)
{
    if (temporary_.empty()) {
        error = "nothing staged for " + target_;
        return false;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        // The message is built before discard, whose own calls may change errno.
        error = "cannot replace " + target_ + ": " + std::strerror(errno);
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void StagedFile::discard()
{
    if (!temporary_.empty())
        std::remove(temporary_.c_str());
    temporary_.clear();
}
