#pragma once
// The render components that are live (enabled, on active objects), kept in creation order for the
// render module and the static queries. Process-wide, main thread only, like the components.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorn {
class Camera;
class Decal;
class Light;
class MeshRenderer;
class SkinnedMeshRenderer;
} // namespace vorn

namespace vorn::detail {

/// A number that grows with every render component constructed (their creation order).
std::uint64_t NextCreationOrder();

/// Components ordered by creationOrder(); adding twice or removing an absent one does nothing.
template <class T> class LiveList {
public:
    void Add(T* item) {
        auto it = std::lower_bound(items_.begin(), items_.end(), item, [](const T* a, const T* b) {
            return a->creationOrder() < b->creationOrder();
        });
        if (it != items_.end() && *it == item) return;
        items_.insert(it, item);
        ++version_;
    }
    void Remove(T* item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it == items_.end()) return;
        items_.erase(it);
        ++version_;
    }
    const std::vector<T*>& items() const { return items_; }
    /// Grows on every change of membership.
    unsigned version() const { return version_; }

private:
    std::vector<T*> items_;
    unsigned version_ = 0;
};

struct SceneRegistry {
    LiveList<Camera> cameras;
    LiveList<Light> lights;
    LiveList<MeshRenderer> meshRenderers;
    LiveList<SkinnedMeshRenderer> skinnedRenderers;
    LiveList<Decal> decals;
};

SceneRegistry& Registry();

} // namespace vorn::detail
