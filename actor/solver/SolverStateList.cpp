#include "actor/solver/SolverStateList.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t countsSize = 8;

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

bool SolverStateView::sameAs(const SolverState &other) const
{
    if (other.values.size() != valueCount || other.flags.size() != flagCount ||
        (valueCount != 0 && std::memcmp(values, other.values.data(), 4 * valueCount) != 0))
        return false;
    for (std::size_t i = 0; i < flagCount; ++i) {
        if ((flags[i] != 0) != other.flags[i])
            return false;
    }
    return true;
}

bool SolverStateView::sameAs(const SolverStateView &other) const
{
    return valueCount == other.valueCount && flagCount == other.flagCount &&
           (valueCount == 0 || std::memcmp(values, other.values, 4 * valueCount) == 0) &&
           (flagCount == 0 || std::memcmp(flags, other.flags, flagCount) == 0);
}

SolverStateList::SolverStateList(const SolverStateList &other)
{
    *this = other;
}

SolverStateList &SolverStateList::operator=(const SolverStateList &other)
{
    if (this == &other)
        return *this;
    reset(other.count, other.valueRoom, other.flagRoom);
    if (count != 0)
        std::memcpy(record(0), other.record(0), count * stride);
    return *this;
}

SolverStateList::SolverStateList(SolverStateList &&other) noexcept
{
    swap(other);
}

SolverStateList &SolverStateList::operator=(SolverStateList &&other) noexcept
{
    SolverStateList gone(std::move(other));
    swap(gone);
    return *this;
}

void SolverStateList::swap(SolverStateList &other) noexcept
{
    region.swap(other.region);
    std::swap(count, other.count);
    std::swap(valueRoom, other.valueRoom);
    std::swap(flagRoom, other.flagRoom);
    std::swap(stride, other.stride);
}

std::uint8_t *SolverStateList::record(std::size_t k) const
{
    return static_cast<std::uint8_t *>(region.data()) + k * stride;
}

void SolverStateList::reset(std::size_t newCount, std::size_t values, std::size_t flags)
{
    count = 0;
    valueRoom = values;
    flagRoom = flags;
    stride = strideOf(values, flags);
    if (capacity() < newCount)
        region = HugePageRegion(newCount * stride);
    resize(newCount);
}

void SolverStateList::resize(std::size_t newCount)
{
    if (newCount > capacity())
        reshape(std::max(newCount, 2 * count), valueRoom, flagRoom);
    for (std::size_t k = count; k < newCount; ++k)
        setCounts(record(k), 0, 0);
    count = newCount;
}

void SolverStateList::reshape(std::size_t records, std::size_t values, std::size_t flags)
{
    SolverStateList wider;
    wider.valueRoom = values;
    wider.flagRoom = flags;
    wider.stride = strideOf(values, flags);
    wider.region = HugePageRegion(std::max<std::size_t>(records, 1) * wider.stride);
    wider.count = count;
    for (std::size_t k = 0; k < count; ++k) {
        const SolverStateView s = (*this)[k];
        const Slot to = wider.write(k, s.valueCount, s.flagCount);
        std::copy_n(s.values, s.valueCount, to.values);
        std::copy_n(s.flags, s.flagCount, to.flags);
    }
    swap(wider);
}

SolverStateView SolverStateList::operator[](std::size_t k) const
{
    const std::uint8_t *r = record(k);
    const std::size_t values = countAt(r, 0);
    return {reinterpret_cast<const float *>(r + countsSize), values, r + countsSize + 4 * valueRoom, countAt(r, 1)};
}

SolverStateList::Slot SolverStateList::write(std::size_t k, std::size_t valueCount, std::size_t flagCount)
{
    if (valueCount > valueRoom || flagCount > flagRoom)
        reshape(count, std::max(valueCount, valueRoom), std::max(flagCount, flagRoom));
    std::uint8_t *r = record(k);
    setCounts(r, valueCount, flagCount);
    return {reinterpret_cast<float *>(r + countsSize), r + countsSize + 4 * valueRoom};
}

void SolverStateList::assign(std::size_t k, const SolverState &state)
{
    const Slot to = write(k, state.values.size(), state.flags.size());
    std::copy(state.values.begin(), state.values.end(), to.values);
    std::copy(state.flags.begin(), state.flags.end(), to.flags);
}

void SolverStateList::assign(std::size_t k, SolverStateView state)
{
    const Slot to = write(k, state.valueCount, state.flagCount);
    std::copy_n(state.values, state.valueCount, to.values);
    std::copy_n(state.flags, state.flagCount, to.flags);
}

void SolverStateList::push_back(const SolverState &state)
{
    resize(count + 1);
    assign(count - 1, state);
}
