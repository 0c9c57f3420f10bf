/*
 * Stores solver states as equally long records in one memory block, so that finding state k is a
 * single multiplication. Reads return views that point into the block; writes set a record's
 * counts and return pointers for the caller to fill. When records must become more numerous or
 * wider, the states are copied into a second list that is then swapped in, so views and slots
 * taken earlier no longer hold.
 */
#include "actor/solver/SolverStateList.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t countsSize = 8;

// For example, 5 values and 6 flags take 8 + 20 + 8 = 36 bytes, the 6 flags being padded to 8.
std::size_t strideOf(std::size_t values, std::size_t flags)
{
    // Flags padded so that the next record's counts and values stay aligned.
    return countsSize + 4 * values + (flags + 3) / 4 * 4;
}

std::uint32_t countAt(const std::uint8_t *record, std::size_t which)
{
    std::uint32_t n;
    std::memcpy(&n, record + 4 * which, 4);
    return n;
}

void setCounts(std::uint8_t *record, std::size_t values, std::size_t flags)
{
    const std::uint32_t counts[2] = {std::uint32_t(values), std::uint32_t(flags)};
    std::memcpy(record, counts, countsSize);
}

} // namespace

SolverState SolverStateView::state() const
{
    SolverState s;
    s.values.assign(values, values + valueCount);
    s.flags.assign(flags, flags + flagCount);
    return s;
}

// Values are compared as bits: 0.0 and −0.0 differ, while a NaN equals a NaN of the same pattern.
// Flags are compared as truth values, since the other side holds bools.
bool SolverStateView::sameAs(const SolverState &other) const
{
    if (other.values.size() != valueCount || other.flags.size() != flagCount
        || (valueCount != 0 && std::memcmp(values, other.values.data(), 4 * valueCount) != 0))
        return false;
    for (std::size_t i = 0; i < flagCount; ++i) {
        if ((flags[i] != 0) != other.flags[i])
            return false;
    }
    return true;
}

bool SolverStateView::sameAs(const SolverStateView &other) const
{
    return valueCount == other.valueCount && flagCount == other.flagCount
           && (valueCount == 0 || std::memcmp(values, other.values, 4 * valueCount) == 0)
           && (flagCount == 0 || std::memcmp(flags, other.flags, flagCount) == 0);
}

SolverStateList::SolverStateList(const SolverStateList &other)
{
    *this = other;
}

// The raw copy of the whole block works because reset gives this list the same rooms, and so the
// same stride, as the source.
SolverStateList &SolverStateList::operator=(const SolverStateList &other)
{
    if (this == &other)
        return *this;
    reset(other.m_count, other.m_valueRoom, other.m_flagRoom);
    if (m_count != 0)
        std::memcpy(record(0), other.record(0), m_count * m_stride);
    return *this;
}

SolverStateList::SolverStateList(SolverStateList &&other) noexcept
{
    swap(other);
}

// Passing through a temporary leaves the source empty, frees the old block here and lets a list
// survive being moved onto itself.
SolverStateList &SolverStateList::operator=(SolverStateList &&other) noexcept
{
    SolverStateList gone(std::move(other));
    swap(gone);
    return *this;
}

void SolverStateList::swap(SolverStateList &other) noexcept
{
    m_region.swap(other.m_region);
    std::swap(m_count, other.m_count);
    std::swap(m_valueRoom, other.m_valueRoom);
    std::swap(m_flagRoom, other.m_flagRoom);
    std::swap(m_stride, other.m_stride);
}

std::uint8_t *SolverStateList::record(std::size_t k) const
{
    return static_cast<std::uint8_t *>(m_region.data()) + k * m_stride;
}

// The count drops to zero first, so that resize marks every record empty, even in a block kept
// from before. Capacity is measured with the new stride, so a kept block may hold a different
// number of records.
void SolverStateList::reset(std::size_t newCount, std::size_t values, std::size_t flags)
{
    m_count = 0;
    m_valueRoom = values;
    m_flagRoom = flags;
    m_stride = strideOf(values, flags);
    if (capacity() < newCount)
        m_region = HugePageRegion(newCount * m_stride);
    resize(newCount);
}

// Growth at least doubles the count: a full list of 100 asked for 101 gets room for 200, which
// keeps repeated push_back from moving the block each time. Shrinking only lowers the count.
void SolverStateList::resize(std::size_t newCount)
{
    if (newCount > capacity())
        reshape(std::max(newCount, 2 * m_count), m_valueRoom, m_flagRoom);
    for (std::size_t k = m_count; k < newCount; ++k)
        setCounts(record(k), 0, 0);
    m_count = newCount;
}

// The rooms passed in must not be below the present ones, or the write into the wider list would
// itself reshape. Both callers respect this.
void SolverStateList::reshape(std::size_t records, std::size_t values, std::size_t flags)
{
    SolverStateList wider;
    wider.m_valueRoom = values;
    wider.m_flagRoom = flags;
    wider.m_stride = strideOf(values, flags);
    wider.m_region = HugePageRegion(std::max<std::size_t>(records, 1) * wider.m_stride);
    wider.m_count = m_count;
    for (std::size_t k = 0; k < m_count; ++k) {
        const SolverStateView s = (*this)[k];
        const Slot to = wider.write(k, s.valueCount, s.flagCount);
        std::copy_n(s.values, s.valueCount, to.values);
        std::copy_n(s.flags, s.flagCount, to.flags);
    }
    swap(wider);
}

// Flags start after the whole value room, not after the values in use: with room for 10 values,
// they lie at byte 48 even if the state has 3.
SolverStateView SolverStateList::operator[](std::size_t k) const
{
    const std::uint8_t *r = record(k);
    const std::size_t values = countAt(r, 0);
    return {reinterpret_cast<const float *>(r + countsSize), values, r + countsSize + 4 * m_valueRoom, countAt(r, 1)};
}

// Only the counts are written; the slot still shows old bytes until the caller fills it.
SolverStateList::Slot SolverStateList::write(std::size_t k, std::size_t valueCount, std::size_t flagCount)
{
    if (valueCount > m_valueRoom || flagCount > m_flagRoom)
        reshape(m_count, std::max(valueCount, m_valueRoom), std::max(flagCount, m_flagRoom));
    std::uint8_t *r = record(k);
    setCounts(r, valueCount, flagCount);
    return {reinterpret_cast<float *>(r + countsSize), r + countsSize + 4 * m_valueRoom};
}

void SolverStateList::assign(std::size_t k, const SolverState &state)
{
    const Slot to = write(k, state.values.size(), state.flags.size());
    std::copy(state.values.begin(), state.values.end(), to.values);
    std::copy(state.flags.begin(), state.flags.end(), to.flags);
}

// A view of another record in this list already fits the rooms, so write does not move the block
// while the view points into it.
void SolverStateList::assign(std::size_t k, SolverStateView state)
{
    const Slot to = write(k, state.valueCount, state.flagCount);
    std::copy_n(state.values, state.valueCount, to.values);
    std::copy_n(state.flags, state.flagCount, to.flags);
}

void SolverStateList::push_back(const SolverState &state)
{
    resize(m_count + 1);
    assign(m_count - 1, state);
}
