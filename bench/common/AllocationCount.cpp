#include "AllocationCount.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

namespace allocationcount {
bool available()
{
    return false;
}
uint64_t total()
{
    return 0;
}
} // namespace allocationcount

#else

// The program's own definitions take the place of the C library's for every shared library
// too; they count and hand over to the C library's allocator.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
}

namespace {
std::atomic<uint64_t> allocations{0};
}

extern "C" void *malloc(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *pointer, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

namespace allocationcount {
bool available()
{
    return true;
}
uint64_t total()
{
    return allocations.load(std::memory_order_relaxed);
}
} // namespace allocationcount

#endif
