/*
 * Replaces the global operator new and delete with malloc and free. While a guard raises its
 * thread's depth, each new adds to a per-thread total, and the guard reports the growth since it
 * was made.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long tAllocations = 0;
thread_local int tCounting = 0;
} // namespace

void* operator new(std::size_t size) {
    if (tCounting) ++tAllocations;
    // malloc(0) may return null, which would look like a failure here.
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

namespace vorn::test {

CountAllocations::CountAllocations() : start_(tAllocations) {
    // A depth and not a flag, so the end of an inner guard leaves an outer one counting.
    ++tCounting;
}
CountAllocations::~CountAllocations() {
    --tCounting;
}
long CountAllocations::Count() const {
    return tAllocations - start_;
}

} // namespace vorn::test
