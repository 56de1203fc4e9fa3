// This binary's counting operator new: allocations and bytes, for the fracture's memory figures.
// In its own file so the compiler never inlines malloc into a caller that then frees through delete.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_allocations{0};
std::atomic<long long> g_bytes{0};
} // namespace

long long AllocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}
long long AllocatedBytes() {
    return g_bytes.load(std::memory_order_relaxed);
}

// The replacements pair malloc with free on purpose; GCC cannot see that through operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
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
