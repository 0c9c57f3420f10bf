#pragma once

#include "animation/RawTakeFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One take being written. Frames gather in memory until flush(), which the recorder calls at
// least once a second, so a take whose process dies is readable up to its last whole frame
// record. Every write is checked; after a failure abandon() keeps the frames already on disk.
class RawTakeFile
{
public:
    // Creates `path` and writes the header through the pose block. Never replaces a file: when
    // one of that name exists `exists` is set and nothing is touched. Null, with `error`, when
    // the file cannot be created or its header not written (the part-written file is removed).
    [[nodiscard]] static std::unique_ptr<RawTakeFile> create(const std::string &path, const rawtake::Header &header,
                                                             std::string &error, bool &exists);
    // Closes what is open; a take that was not finished keeps what was flushed.
    ~RawTakeFile();

    RawTakeFile(const RawTakeFile &) = delete;
    RawTakeFile &operator=(const RawTakeFile &) = delete;

    // Appends the solver state block and flushes, so the take reads from its first frame on.
    [[nodiscard]] bool writeSolverState(const SolverState &state);
    // The forced-contact record at offset 0.
    [[nodiscard]] bool writeForcedContact(const ifDerivation &bytes);
    // After the solver state block.
    [[nodiscard]] bool appendFrame(const KeyFrameData &frame);
    [[nodiscard]] bool flush();
    // Appends the duration and closes. A take without its solver state block gets an empty one
    // first, so that it reads as a take of no frames.
    [[nodiscard]] bool finish(double duration);
    // After a failed write: cuts the file back to its last whole frame record, ends it, if the
    // disk still allows, with the time of that frame as duration, and closes it.
    void abandon();

    const std::string &path() const { return m_path; }
    // Why the last write failed.
    const std::string &error() const { return m_error; }
    // Frames in the take (after abandon(): those kept).
    std::size_t frameCount() const { return m_frames; }
    // Seconds of the last frame appended (after abandon(): of the last one kept).
    double lastFrameTime() const { return m_lastFrameTime; }

private:
    RawTakeFile(int fd, std::string path);
    [[nodiscard]] bool fail(const char *what);
    void close();

    int m_fd;
    std::string m_path;
    std::vector<std::uint8_t> m_pending;
    std::uint64_t m_written = 0;     // bytes known to be in the file
    std::uint64_t m_framesStart = 0; // offset of the first frame record; 0 before the state block
    std::size_t m_frames = 0;
    double m_lastFrameTime = 0.0;
    std::string m_error;
};
