#pragma once
// Physics layers: 32 named layers and the 32 x 32 matrix of which layers collide.
//
// - A body is on one layer; two bodies can touch only when their layers collide. The matrix is applied
//   in Bullet's broadphase, so pairs that never collide never reach the narrowphase.
// - Queries take a LayerMask: bit n set = layer n is tested.
// - The project's set-up lives in content/physics.json (see PhysicsLayers::LoadFile for the format).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vorn {

using LayerMask = std::uint32_t; ///< bit n = layer n

inline constexpr int kLayerCount = 32;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr int kIgnoreRaycastLayer = 2;
/// Every layer but "Ignore Raycast": the usual mask of gameplay rays.
inline constexpr LayerMask kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

constexpr LayerMask LayerBit(int layer) {
    return (layer >= 0 && layer < kLayerCount) ? (1u << layer) : 0u;
}

class PhysicsLayers {
public:
    /// Built-in names ("Default" 0, "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4, "UI" 5); all collide.
    PhysicsLayers();

    /// Loads names and matrix from a JSON file:
    ///   { "layers": { "0": "Default", "8": "Terrain", ... },
    ///     "ignoreCollisions": [ ["Player", "Ragdoll"], ... ] }   // pairs that do NOT collide
    /// Layers not listed are unnamed; pairs not listed collide. On any error logs one message naming the
    /// file and the field, keeps the current set-up and returns false.
    bool LoadFile(const std::string& path);
    /// Same from text; `source` names it in messages.
    bool LoadText(std::string_view text, std::string_view source);

    /// Layer number of a name; -1 when no layer has that name.
    int NameToLayer(std::string_view name) const;
    /// Name of a layer; empty for an unnamed layer or a number outside 0..31.
    const std::string& LayerToName(int layer) const;
    /// Mask of the named layers. An unknown name is logged as an error and adds nothing.
    LayerMask GetMask(std::initializer_list<std::string_view> names) const;

    bool Collides(int a, int b) const;
    /// Sets both (a, b) and (b, a).
    void SetCollides(int a, int b, bool collide);
    /// Layers that `layer` collides with; 0 outside 0..31.
    LayerMask CollisionMask(int layer) const;
    void SetName(int layer, std::string name);

private:
    std::array<std::string, kLayerCount> names_;
    std::array<LayerMask, kLayerCount> matrix_;
};

} // namespace vorn
