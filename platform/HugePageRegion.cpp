/*
 * Maps blocks aligned to huge pages and owns them until they are destroyed, moved on or released.
 * The constructor maps too much, trims both ends and then asks the kernel to back the rest with
 * huge pages and fault it in. A process-wide switch turns only that request off; size and
 * alignment stay the same. An empty region has a null base and length 0.
 */
#include "platform/HugePageRegion.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

constexpr std::size_t hugePage = HugePageRegion::pageBytes;

// Rounds up: 3 MB becomes 4 MB, while 2 MB stays as it is.
std::size_t wholePages(std::size_t bytes)
{
    return (bytes + hugePage - 1) / hugePage * hugePage;
}

std::atomic<bool> &advice()
{
    // The environment is read once, at the first use; later changes come only through setAdvised.
    static std::atomic<bool> on{std::getenv("STRIVORA_NO_HUGE_PAGES") == nullptr};
    return on;
}

} // namespace

HugePageRegion::HugePageRegion(std::size_t bytes)
{
    if (bytes == 0)
        return;
    // Leaves room for the rounding and for the extra page, so neither sum can wrap around.
    if (bytes > SIZE_MAX - 2 * hugePage)
        throw std::bad_alloc();
    m_length = wholePages(bytes);
    // One huge page more than needed, so that an aligned block fits; the ends are given back.
    void *mapped = mmap(nullptr, m_length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        m_length = 0;
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    // For 4 MB mapped as 6 MB from address 5 MB, the block starts at 6 MB, and 1 MB is given back
    // at each end.
    const std::uintptr_t aligned = (start + hugePage - 1) / hugePage * hugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::size_t tail = start + hugePage - aligned)
        munmap(reinterpret_cast<void *>(aligned + m_length), tail);
    m_base = reinterpret_cast<void *>(aligned);
    // Both are advice: refused (no huge pages, an older kernel, memory short) the block is
    // still plain memory that faults in as it is used.
    if (advised()) {
        // This must come first, so that the populating call can already fault in huge pages.
        madvise(m_base, m_length, MADV_HUGEPAGE);
        madvise(m_base, m_length, MADV_POPULATE_WRITE);
    }
}

HugePageRegion::~HugePageRegion()
{
    if (m_base)
        munmap(m_base, m_length);
}

void *HugePageRegion::release() noexcept
{
    m_length = 0;
    return std::exchange(m_base, nullptr);
}

void HugePageRegion::unmap(void *block, std::size_t bytes) noexcept
{
    // Rounds as the constructor did, so the caller passes the size once asked for.
    if (block)
        munmap(block, wholePages(bytes));
}

HugePageRegion::HugePageRegion(HugePageRegion &&other) noexcept
{
    swap(other);
}

HugePageRegion &HugePageRegion::operator=(HugePageRegion &&other) noexcept
{
    // The old block ends up in `gone` and is unmapped on return; moving a region onto itself gives
    // it its block back.
    HugePageRegion gone(std::move(other));
    swap(gone);
    return *this;
}

void HugePageRegion::swap(HugePageRegion &other) noexcept
{
    std::swap(m_base, other.m_base);
    std::swap(m_length, other.m_length);
}

bool HugePageRegion::advised()
{
    return advice().load(std::memory_order_relaxed);
}

void HugePageRegion::setAdvised(bool on)
{
    advice().store(on, std::memory_order_relaxed);
}
