#pragma once

#include "actor/solver/BoneRecords.h"
#include "actor/solver/SolverStateList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The solver states that a take's cache file holds, read back from the file where they are
// needed. A long take's states are nearly all of its cache, and a take that has just written
// them there need not hold them in memory as well. The file stays open, so it is the file
// written even when the cache is replaced or removed afterwards; a file changed in place since
// (another program writing into it) is no longer read. Reads may come from any thread.
class CachedStates
{
public:
    // Takes over `fd`, a cache whose first `records` records hold states of `valueCount` values
    // and `flagCount` flags.
    CachedStates(int fd, std::size_t valueCount, std::size_t flagCount, std::size_t records);
    ~CachedStates();
    CachedStates(const CachedStates &) = delete;
    CachedStates &operator=(const CachedStates &) = delete;

    std::size_t size() const { return m_records; }
    std::size_t valueCount() const { return m_valueCount; }
    std::size_t flagCount() const { return m_flagCount; }
    // Whether the file is as it was written: nothing has written into it since.
    bool unchanged() const;

    // State k; false, with `why`, when the file no longer holds it.
    [[nodiscard]] bool read(std::size_t k, SolverState &state, std::string &why) const;
    // Hands states first .. end - 1 to `visit` in order, each view valid during its call; false
    // when a state cannot be read (`why` says why) or `visit` returns false.
    using Visit = std::function<bool(std::size_t k, SolverStateView state)>;
    [[nodiscard]] bool forEach(std::size_t first, std::size_t end, const Visit &visit, std::string &why) const;

private:
    // Reads `count` whole records from record `first` on into `out`.
    bool readRecords(std::size_t first, std::size_t count, std::uint8_t *out, std::size_t bytes,
                     std::string &why) const;

    int m_fd;
    // What the file was like when it was handed over.
    long long m_bytes = -1;
    long long m_modifiedSeconds = 0;
    long m_modifiedNanoseconds = 0;
    std::size_t m_valueCount;
    std::size_t m_flagCount;
    std::size_t m_recordSize;
    std::size_t m_records;
};
