/*
 * Replaces the global operator new and delete so that each scalar or array allocation bumps an
 * atomic counter before taking memory from malloc, while every delete form hands memory back to
 * free.
 */
#include "tests/blocks/count_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> g_allocations{0};

void* CountedAllocate(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, since malloc(0) may return null, which would
    // throw bad_alloc here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

size_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void* operator new(size_t size) { return CountedAllocate(size); }
void* operator new[](size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
