#pragma once
// Runs an action on a thread's context after a delay, without blocking the caller.
//
// A context is a MainThreadQueue: the engine's main thread drains MainThreadQueue::Main() once per
// frame. The queue's own worker does the waiting, so no thread is started per call.

#include "engine/platform/Tasks.h"

#include <cstdint>
#include <functional>

namespace vorn {

/// The thread context that ad rewards and delayed reloads are delivered to.
using SynchronizationContext = MainThreadQueue;

struct SynchronizationContextExt {
    SynchronizationContextExt() = delete;

    /// After `delayMills` milliseconds (wall clock; <= 0 = the next drain) runs `action` on `context`.
    /// Any thread; returns at once. An empty action is ignored. An exception thrown by `action` is
    /// logged by the context and goes no further.
    static void DelayExecute(SynchronizationContext& context, int32_t delayMills,
                             std::function<void()> action);
};

} // namespace vorn
