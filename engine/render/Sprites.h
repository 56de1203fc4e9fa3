#pragma once
// Sprites by name: the textures UI images draw.
//
// Built in (procedural): "White", "Circle", "Ring", "Crosshair", "ScopeOverlay", "RoundButton",
// "JoystickBase", "JoystickKnob". Any other name is looked up as content/textures/NAME.png; a name
// found nowhere logs one warning and draws white.

#include <memory>
#include <string_view>

namespace vorn {

class Texture;

class Sprites {
public:
    Sprites() = delete;
    /// Never null: unknown names give the white texture (one warning per name).
    static std::shared_ptr<const Texture> Get(std::string_view name);
    /// Whether the name is built in or a texture file exists for it (no warning).
    static bool Exists(std::string_view name);
    /// Adds or replaces a sprite.
    static void Register(std::string_view name, std::shared_ptr<const Texture> texture);
};

} // namespace vorn
