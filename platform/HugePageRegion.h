#pragma once

#include <cstddef>

// Anonymous memory for a large block filled at once, such as a take's per-frame records. Memory
// touched for the first time page by page costs far more here than filling it, so the block is
// mapped 2 MB aligned, advised to transparent huge pages and faulted in whole by one call when it
// is made. Where the system offers no huge pages, or no such call, it is plain memory faulted in
// on first use. Plain C++ on Linux.
class HugePageRegion
{
public:
    HugePageRegion() = default;
    // At least `bytes`, rounded up to whole huge pages, all of them zero. Throws std::bad_alloc
    // when nothing can be mapped.
    explicit HugePageRegion(std::size_t bytes);
    ~HugePageRegion();
    HugePageRegion(HugePageRegion &&other) noexcept;
    HugePageRegion &operator=(HugePageRegion &&other) noexcept;
    HugePageRegion(const HugePageRegion &) = delete;
    HugePageRegion &operator=(const HugePageRegion &) = delete;

    void *data() const { return m_base; }
    std::size_t size() const { return m_length; }
    void swap(HugePageRegion &other) noexcept;
    // Gives the block up to the caller, who unmaps it with unmap(block, bytes asked for).
    void *release() noexcept;
    static void unmap(void *block, std::size_t bytes) noexcept;

    static constexpr std::size_t pageBytes = std::size_t(2) << 20;

    // Whether regions made from now on ask for huge pages and fault in up front; on unless the
    // environment sets STRIVORA_NO_HUGE_PAGES, so the plain path can be run on any machine.
    static bool advised();
    static void setAdvised(bool on);

private:
    void *m_base = nullptr;
    std::size_t m_length = 0;
};
