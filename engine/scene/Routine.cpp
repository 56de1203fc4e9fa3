// Coroutine frames of routines: reused through one free list per size class and thread.

#include "engine/scene/Routine.h"

#include <new>

namespace vorn::detail {
namespace {

constexpr std::size_t kGrain = 64;   ///< bytes per size class step
constexpr std::size_t kClasses = 32; ///< frames up to 2 KiB are kept; bigger ones go to the heap

struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* t_free[kClasses] = {};

std::size_t ClassOf(std::size_t size) {
    return (size + kGrain - 1) / kGrain; // 1..kClasses are kept
}

} // namespace

void* AllocateRoutineFrame(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > kClasses) return ::operator new(size);
    if (FreeFrame* frame = t_free[c - 1]) {
        t_free[c - 1] = frame->next;
        return frame;
    }
    return ::operator new(c* kGrain);
}

void FreeRoutineFrame(void* frame, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > kClasses) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = t_free[c - 1];
    t_free[c - 1] = f;
}

} // namespace vorn::detail
