#pragma once
// The 32 named object layers and layer masks.
//
// Names come from content/physics.json ("layers"); the engine loads them at start-up. Unnamed
// layers have an empty name. The collision matrix in the same file belongs to the physics layer.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

constexpr int kLayerCount = 32;

/// A set of layers 0..31.
struct LayerMask {
    uint32_t value = 0;

    static LayerMask Everything() { return {0xFFFFFFFFu}; }
    static LayerMask Nothing() { return {0}; }
    static LayerMask Of(int layer) { return {layer >= 0 && layer < kLayerCount ? (1u << layer) : 0u}; }
    bool Contains(int layer) const { return layer >= 0 && layer < kLayerCount && (value >> layer) & 1u; }
    friend bool operator==(LayerMask, LayerMask) = default;
    LayerMask operator|(LayerMask o) const { return {value | o.value}; }
    LayerMask operator~() const { return {~value}; }

    /// Layer index of `name`, or -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int layer);
    /// Mask of the named layers; unknown names are skipped.
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
};

class Layers {
public:
    /// Resets to the built-in names (Default, TransparentFX, Ignore Raycast, Water, UI).
    static void ResetToDefaults();
    static void SetName(int layer, std::string name);
    static const std::array<std::string, kLayerCount>& Names();
    /// Reads the "layers" entry of a physics.json document (text). Returns an error text or empty;
    /// on error the names stay as they were.
    static std::string LoadFromJsonText(std::string_view text, std::string_view sourceName);
};

} // namespace vorn
