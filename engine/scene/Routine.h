#pragma once
// Routines: C++ coroutines owned by a behaviour.
//
//   Routine ClearEdge() { co_await WaitForEndOfFrame{}; IsPressedDown = false; }
//   ... StartCoroutine(ClearEdge());
//
// A routine runs at once up to its first wait. Waits: WaitForEndOfFrame (after rendering, before
// the destruction queue), WaitForSeconds (scaled time, resumed with the timers), NextFrame (after
// the next frame's updates). Coroutine frames come from free lists of their size class and go back
// there when the routine ends, so starting routines again and again allocates nothing once warm.

#include "engine/core/Coroutine.h"

#include <cstddef>
#include <exception>
#include <utility>

namespace vorn {

namespace detail {
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size) noexcept;
} // namespace detail

struct WaitForEndOfFrame {};
struct WaitForSeconds {
    float seconds = 0;
};
struct NextFrame {};

class Routine {
public:
    enum class Wait { None, EndOfFrame, Seconds, NextFrame };

    struct promise_type {
        Wait wait = Wait::None;
        float seconds = 0;
        std::exception_ptr error;

        static void* operator new(std::size_t size) { return detail::AllocateRoutineFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            detail::FreeRoutineFrame(frame, size);
        }

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        coro::suspend_always await_transform(WaitForEndOfFrame) {
            wait = Wait::EndOfFrame;
            return {};
        }
        coro::suspend_always await_transform(WaitForSeconds w) {
            wait = Wait::Seconds;
            seconds = w.seconds;
            return {};
        }
        coro::suspend_always await_transform(NextFrame) {
            wait = Wait::NextFrame;
            return {};
        }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Release();
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    ~Routine() { Release(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    /// Resumes until the next wait or the end; rethrows what the routine threw.
    void Resume() {
        if (Done()) return;
        handle_.promise().wait = Wait::None;
        handle_.resume();
        if (auto error = std::exchange(handle_.promise().error, nullptr)) std::rethrow_exception(error);
    }
    Wait PendingWait() const { return Done() ? Wait::None : handle_.promise().wait; }
    float PendingSeconds() const { return Done() ? 0.0f : handle_.promise().seconds; }

private:
    explicit Routine(coro::coroutine_handle<promise_type> h) : handle_(h) {}
    void Release() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    coro::coroutine_handle<promise_type> handle_;
};

} // namespace vorn
