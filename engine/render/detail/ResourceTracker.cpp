/*
 * Hands out resource ids from an atomic counter and passes each release on to the registered
 * listeners, under one mutex that guards their list.
 */
#include "engine/render/detail/ResourceTracker.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace vorn::detail {
namespace {
std::atomic<std::uint64_t> g_nextId{1};

struct Listeners {
    std::mutex mutex;
    std::vector<ResourceReleaseListener*> list;
};
// Never destroyed: meshes and textures held in statics may die after any other static.
Listeners& GetListeners() {
    static Listeners* listeners = new Listeners;
    return *listeners;
}
} // namespace

std::uint64_t NewResourceId() {
    // Relaxed order is enough: the atomic add alone gives each thread a different number, and no
    // other data is published through it.
    return g_nextId.fetch_add(1, std::memory_order_relaxed);
}

void AddReleaseListener(ResourceReleaseListener* listener) {
    Listeners& l = GetListeners();
    std::lock_guard lock(l.mutex);
    l.list.push_back(listener);
}

void RemoveReleaseListener(ResourceReleaseListener* listener) {
    Listeners& l = GetListeners();
    std::lock_guard lock(l.mutex);
    l.list.erase(std::remove(l.list.begin(), l.list.end(), listener), l.list.end());
}

void NotifyResourceReleased(std::uint64_t id) {
    // The counter starts at 1, so 0 marks an object without an id.
    if (id == 0) return;
    Listeners& l = GetListeners();
    // Held during the callbacks too, so a listener must not add or remove listeners from
    // OnResourceReleased.
    std::lock_guard lock(l.mutex);
    for (ResourceReleaseListener* listener : l.list)
        listener->OnResourceReleased(id);
}

} // namespace vorn::detail
