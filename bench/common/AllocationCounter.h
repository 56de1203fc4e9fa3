#pragma once
// Counts heap allocations in a benchmark binary. Include from exactly one .cpp of the binary with
// VORN_COUNT_ALLOCATIONS_DEFINE defined to install the replaced global operator new.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace vorn::bench {
inline std::atomic<long long> g_allocations{0};
inline std::atomic<long long> g_bytes{0};
inline long long Allocations() {
    return g_allocations.load(std::memory_order_relaxed);
}
/// Bytes asked of operator new since the program started.
inline long long AllocatedBytes() {
    return g_bytes.load(std::memory_order_relaxed);
}
} // namespace vorn::bench

#ifdef VORN_COUNT_ALLOCATIONS_DEFINE
// The replacements pair malloc with free on purpose; GCC cannot see that through operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    vorn::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    vorn::bench::g_bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif
