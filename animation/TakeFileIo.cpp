/*
 * Opens files for binary reading and wraps stdio so that short reads and unknown sizes reach the
 * caller as results to test.
 */
#include "animation/TakeFileIo.h"

namespace takeio {

File openForReading(const std::string &path)
{
    return File(std::fopen(path.c_str(), "rb"));
}

bool readExact(std::FILE *file, void *out, std::size_t size, const char *what, ReadError &error)
{
    // Taken before the read, so the error gives where the item starts rather than where the data
    // ran out.
    const std::int64_t at = position(file);
    if (size == 0 || std::fread(out, 1, size, file) == size)
        return true;
    error.message = std::string(what) + ": the file ends before its " + std::to_string(size) + " bytes";
    error.offset = at < 0 ? 0 : std::uint64_t(at);
    error.cut = true;
    return false;
}

std::int64_t position(std::FILE *file)
{
    return std::int64_t(ftello(file));
}

std::int64_t fileSize(std::FILE *file)
{
    const off_t at = ftello(file);
    if (at < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ftello(file);
    // Callers go on reading from here, so a failed return counts as failure.
    if (fseeko(file, at, SEEK_SET) != 0)
        return -1;
    return std::int64_t(size);
}

} // namespace takeio
