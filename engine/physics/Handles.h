#pragma once
// Handles into the physics world: an index into one of its tables plus a generation that changes each
// time the slot is reused, so a handle knows when its target is gone. The all-zero handle is empty.

#include <cstdint>

namespace vorn {

template <class Tag> struct PhysicsHandle {
    std::uint32_t index = 0;      ///< slot in the world's table
    std::uint32_t generation = 0; ///< 0 = empty handle; live slots start at 1

    /// True for a handle that was returned by the world (it may since have been destroyed: ask the world).
    constexpr bool IsValid() const { return generation != 0; }
    friend constexpr bool operator==(PhysicsHandle, PhysicsHandle) = default;
};

struct BodyTag;
struct JointTag;
struct WheelTag;
struct MeshTag;
using BodyId = PhysicsHandle<BodyTag>;   ///< a rigid body (static, kinematic or dynamic)
using JointId = PhysicsHandle<JointTag>; ///< a ragdoll joint between two bodies
using WheelId = PhysicsHandle<WheelTag>; ///< a vehicle wheel attached to a body
using MeshId = PhysicsHandle<MeshTag>;   ///< triangle data shared by mesh shapes

/// Two opaque values the front end stores on a body to map it back to its own objects.
struct UserData {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    friend constexpr bool operator==(const UserData&, const UserData&) = default;
};

} // namespace vorn
