#pragma once

#include "platform/HugePageRegion.h"

#include <cstddef>
#include <new>

// A standard allocator for containers that grow to take-sized blocks: a block of at least one
// huge page is a HugePageRegion of its own (faulted in whole when made), a smaller one comes from
// the heap. Stateless: any two allocators free each other's blocks.
template <typename T>
class HugePageAllocator
{
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n > max_size())
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (!onHugePages(bytes))
            return static_cast<T *>(::operator new(bytes));
        return static_cast<T *>(HugePageRegion(bytes).release());
    }

    void deallocate(T *p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (onHugePages(bytes))
            HugePageRegion::unmap(p, bytes);
        else
            ::operator delete(p);
    }

    static constexpr std::size_t max_size() noexcept { return std::size_t(-1) / 2 / sizeof(T); }

    template <typename U>
    bool operator==(const HugePageAllocator<U> &) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const HugePageAllocator<U> &) const noexcept
    {
        return false;
    }

private:
    static bool onHugePages(std::size_t bytes) { return bytes >= HugePageRegion::pageBytes; }
};
