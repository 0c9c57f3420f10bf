#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// A file that replaces the one at `path` only once it is complete: the bytes go to a temporary
// file in the same folder, which commit() flushes to the disk and renames over `path`, then
// flushes the folder, so that the new file survives a power cut. Until then, and whenever
// anything fails, the old file stays as it was and the temporary file goes.
// Plain C++ on POSIX, so the FBX layer, takes' caches and exports can all use it.
class ReplacingFile
{
public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // False, with error() set, once anything has failed; later writes do nothing.
    bool write(const void *data, std::size_t size);
    // Makes the bytes written so far reach the disk now, so that commit waits only for the rest.
    // It may run on a second thread while write() goes on, so that the writer never waits for
    // the disk; it must have returned before commit or destruction. False when the disk reports
    // a failure, after which commit fails too (a later flush need not report it again).
    bool flushWritten();
    // Puts the complete file in place of the old one; false, with error() set, when it could not.
    [[nodiscard]] bool commit();
    // commit(), the new file staying open for reading: `kept` receives a descriptor of it, the
    // caller's to close, which reads this file even after another has replaced it.
    [[nodiscard]] bool commitKeepingOpen(int &kept);
    const std::string &error() const { return m_error; }

    // Removes from `folder` the temporary files that processes no longer running left there
    // when they ended before their commit (killed, or the power lost). Only regular files of
    // ours are touched: named .tmp-PID-N (NAME.tmp-PID-N by earlier versions), PID that of no
    // live process, owned by this user.
    // Returns the names removed.
    static std::vector<std::string> removeAbandoned(const std::string &folder);

private:
    bool finish(int *kept);
    bool fail(const std::string &what);
    bool syncFolder() const;
    void discard();

    std::string m_path;
    std::string m_temporary;
    std::string m_error;
    int m_fd = -1;
    long long m_written = 0;
    long long m_handedToDisk = 0;       // bytes whose writing to the disk has been started
    std::atomic<int> m_flushFailure{0}; // errno of a failed flushWritten, 0 while none failed
    std::mutex m_descriptorMutex;       // a flush on another thread and a failing write's close
};
