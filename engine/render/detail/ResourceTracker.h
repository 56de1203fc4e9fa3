#pragma once
// Identity of GPU-backed resources (meshes, textures). Backends cache GPU copies by id and
// hear here when the CPU object is gone, so they can free the copy on their next frame.

#include <cstdint>

namespace vorn::detail {

/// A fresh id, never 0 and never reused in this process.
std::uint64_t NewResourceId();

class ResourceReleaseListener {
public:
    virtual ~ResourceReleaseListener() = default;
    /// May arrive from any thread; keep it short.
    virtual void OnResourceReleased(std::uint64_t id) = 0;
};

void AddReleaseListener(ResourceReleaseListener* listener);
void RemoveReleaseListener(ResourceReleaseListener* listener);
/// Called by the destructors of meshes and textures.
void NotifyResourceReleased(std::uint64_t id);

} // namespace vorn::detail
