#pragma once

#include "actor/solver/BoneRecords.h"
#include "platform/HugePageRegion.h"

#include <cstddef>
#include <cstdint>

// One saved solver state as it lies in a SolverStateList: read where it is, never copied.
struct SolverStateView
{
    const float *values = nullptr;
    std::size_t valueCount = 0;
    const std::uint8_t *flags = nullptr; // 0 or 1
    std::size_t flagCount = 0;

    // A copy to restore a solver from.
    SolverState state() const;
    // Same counts, same value bits, same flags.
    bool sameAs(const SolverState &other) const;
    bool sameAs(const SolverStateView &other) const;
};

// The saved solver states of a take, one per frame: a take of 60,000 frames holds 130 MB of
// them. They lie one after another in a single block sized once from the frame count and
// faulted in whole (HugePageRegion), since a state per heap allocation cost the first load of a
// take more in touching new memory than the solve itself. The block is kept when the list is
// reset for a take no longer than the last.
class SolverStateList
{
public:
    // Where state k's values and flags go; the counts are set already.
    struct Slot
    {
        float *values;
        std::uint8_t *flags;
    };

    SolverStateList() = default;
    SolverStateList(const SolverStateList &other);
    SolverStateList &operator=(const SolverStateList &other);
    SolverStateList(SolverStateList &&other) noexcept;
    SolverStateList &operator=(SolverStateList &&other) noexcept;
    ~SolverStateList() = default;

    // `count` empty states with room for `valueRoom` values and `flagRoom` flags each.
    void reset(std::size_t count, std::size_t valueRoom, std::size_t flagRoom);
    // Keeps the first states and adds empty ones after them.
    void resize(std::size_t count);
    void clear() { resize(0); }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    SolverStateView operator[](std::size_t k) const;
    SolverStateView front() const { return (*this)[0]; }
    SolverStateView back() const { return (*this)[m_count - 1]; }

    // Replaces state k with a copy; a state larger than the room of the records makes room for
    // it by moving every record once.
    void assign(std::size_t k, const SolverState &state);
    void assign(std::size_t k, SolverStateView state);
    void push_back(const SolverState &state);
    // State k with `valueCount` values and `flagCount` flags, for the caller to fill in place.
    Slot write(std::size_t k, std::size_t valueCount, std::size_t flagCount);

    void swap(SolverStateList &other) noexcept;
    // Bytes of memory the list holds.
    std::size_t memoryBytes() const { return m_region.size(); }

private:
    // Record k: value count, flag count (u32 each), the values, the flags.
    std::uint8_t *record(std::size_t k) const;
    // Room for `records` records of `values` values and `flags` flags, the states kept.
    void reshape(std::size_t records, std::size_t values, std::size_t flags);
    std::size_t capacity() const { return m_stride == 0 ? 0 : m_region.size() / m_stride; }

    HugePageRegion m_region;
    std::size_t m_count = 0;
    std::size_t m_valueRoom = 0;
    std::size_t m_flagRoom = 0;
    std::size_t m_stride = 0;
};
