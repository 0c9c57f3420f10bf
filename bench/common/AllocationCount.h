#pragma once

#include <cstdint>

// Heap allocations made by the process so far: every malloc, calloc and realloc, which covers
// operator new and Qt's containers. A sanitizer build keeps its own allocator and counts
// nothing: available() is false there.
namespace allocationcount {

bool available();
uint64_t total();

} // namespace allocationcount
