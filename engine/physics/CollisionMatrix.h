#pragma once
// The 32 x 32 matrix of which object layers collide. Layer names belong to engine/core/Layers.h;
// physics keeps only this matrix.
//
// - A body is on one layer; two bodies can touch only when their layers collide. The matrix is
//   applied in Bullet's broadphase, so pairs that never collide never reach the narrowphase.
// - Queries take a LayerMask: bit n set = layer n is tested.
// - The project's set-up lives in content/physics.json, entry "ignoreCollisions".

#include "engine/core/Layers.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr int kIgnoreRaycastLayer = 2;

constexpr std::uint32_t LayerBit(int layer) {
    return (layer >= 0 && layer < kLayerCount) ? (1u << layer) : 0u;
}

class CollisionMatrix {
public:
    /// Every layer collides with every layer.
    CollisionMatrix();

    /// Reads the "ignoreCollisions" entry of a physics.json document:
    ///   { "layers": {...}, "ignoreCollisions": [ ["Player", "Ragdoll"], [10, 13], ... ] }
    /// Pairs listed do NOT collide; every other pair does. Names are looked up in the engine's layer
    /// names (LayerMask::NameToLayer), so load those first. A missing entry means all collide.
    /// On any error logs one message naming `source` and the field, keeps the matrix and returns false.
    bool LoadText(std::string_view text, std::string_view source);
    bool LoadFile(const std::string& path);

    bool Collides(int a, int b) const;
    /// Sets both (a, b) and (b, a).
    void SetCollides(int a, int b, bool collide);
    /// Layers that `layer` collides with; empty outside 0..31.
    LayerMask CollisionMask(int layer) const;

private:
    std::array<std::uint32_t, kLayerCount> rows_;
};

} // namespace vorn
