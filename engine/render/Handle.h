#pragma once
// Handles to objects held by the renderer (instances, cameras, decals).
//
// - A handle is an index plus a generation; generation 0 means "empty".
// - A handle outlives its target safely: the renderer rejects a stale handle
//   (the slot's generation moved on) with a logged error and a safe result.

#include <cstdint>

namespace vorn {

template <class Tag> struct Handle {
    std::uint32_t index = 0;      ///< slot in the owner's pool
    std::uint32_t generation = 0; ///< 0 = empty handle

    /// True when the handle was ever assigned; whether its target still lives is asked of the owner.
    bool IsValid() const { return generation != 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

using InstanceHandle = Handle<struct InstanceTag>;
using CameraHandle = Handle<struct CameraTag>;
using DecalHandle = Handle<struct DecalTag>;

} // namespace vorn
