#pragma once
// Materials: a built-in shader chosen by name plus named parameters.
//
// - Parameters are floats, integers, colours, vectors and textures, addressed by name ("_Color",
//   "_GrayAmount", ...). A parameter the material never set reads as the shader's default.
// - Floats and integers are interchangeable, as are colours and vectors; setting a parameter as a kind
//   its shader declares otherwise (a float into a colour) logs an error and changes nothing.
// - An unknown shader name logs one error naming the material; such a material draws in magenta.
// - Copies are independent (a UI cutout copies the widget's material and changes its stencil test).
//
// Built-in shaders and their parameters (defaults in brackets):
//   "Lit" ("Standard") _Color [1,1,1,1], _MainTex [white]: directional light, shadows, ambient.
//   "Unlit"            _Color, _MainTex.
//   "Transparent"      _Color [1,1,1,0.5], _MainTex: lit without shadows, alpha blended, drawn far to near.
//   "Sky"              _TopColor, _HorizonColor, _BottomColor, _Exponent [1]: vertical gradient.
//   "UI"               _Color, _MainTex, stencil: _StencilComp [Always], _Stencil [0], _StencilOp [Keep],
//                      _StencilReadMask [255], _StencilWriteMask [255], _ColorMask [15 = RGBA, 0 = none].
//   "Effects/Copy"     _MainTex: plain copy.
//   "Effects/GrayTint" _MainTex, _GrayAmount [0; 1 = full grey luminance], _FilterColor [1,1,1,1]: the
//                      colour is mixed toward its grey, then multiplied by the filter colour.
//   "Effects/Invert"   _MainTex, _InvertIntensity [0; 1 = fully inverted], _BrightnessPreserve [0; 1 = the
//                      inverted colour is scaled back to the original luminance, keeping its hue].

#include "engine/render/RenderTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

namespace vorn {

class Texture;

namespace ShaderNames {
inline constexpr std::string_view Lit = "Lit";
inline constexpr std::string_view Standard = "Standard"; ///< the lit shader by its usual name
inline constexpr std::string_view Unlit = "Unlit";
inline constexpr std::string_view Transparent = "Transparent";
inline constexpr std::string_view Sky = "Sky";
inline constexpr std::string_view UI = "UI";
inline constexpr std::string_view Copy = "Effects/Copy";
inline constexpr std::string_view GrayTint = "Effects/GrayTint";
inline constexpr std::string_view Invert = "Effects/Invert";
} // namespace ShaderNames

/// Stencil comparison, as stored in "_StencilComp" (6 = not equal: a cutout drawn outside a mask).
enum class CompareFunction : int {
    Disabled = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

/// Stencil update on pass, as stored in "_StencilOp".
enum class StencilOp : int {
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementSaturate = 3,
    DecrementSaturate = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
};

/// When a material draws: with the opaque scene, after it (blended, far to near), as a full-screen
/// effect, as the sky, or in the 2D overlay.
enum class RenderQueue { Opaque, Transparent, Effect, Sky, Overlay };

enum class PropertyType { Float, Int, Color, Vector, Texture };

class Material {
public:
    explicit Material(std::string_view shader = ShaderNames::Lit, std::string name = {});
    /// A copy is a material of its own (its own Id); assignment copies the settings, not the Id.
    Material(const Material& other);
    Material& operator=(const Material& other);

    /// Unique per material, counted up from 1 in creation order: draws are sorted by it, so the
    /// picture never depends on where materials happen to sit in memory.
    std::uint64_t Id() const { return id_; }

    std::string name; ///< shown in error messages

    const std::string& ShaderName() const { return shaderName_; }
    /// Switches shader; parameters already set stay. False (and magenta) for an unknown name.
    bool SetShader(std::string_view shader);
    bool HasKnownShader() const { return shaderIndex_ != 0; }
    RenderQueue Queue() const;

    void SetFloat(std::string_view property, float value);
    void SetInt(std::string_view property, int value);
    void SetColor(std::string_view property, Color value);
    void SetVector(std::string_view property, glm::vec4 value);
    void SetTexture(std::string_view property, std::shared_ptr<const Texture> texture);

    float GetFloat(std::string_view property) const;
    int GetInt(std::string_view property) const;
    Color GetColor(std::string_view property) const;
    glm::vec4 GetVector(std::string_view property) const;
    /// Null when unset (the shader then samples white).
    const std::shared_ptr<const Texture>& GetTexture(std::string_view property) const;

    /// True when the shader declares the parameter or this material has set it.
    bool HasProperty(std::string_view property) const;

    /// A parameter this material has set.
    struct Property {
        std::string name;
        PropertyType type = PropertyType::Float;
        glm::vec4 value{0.0f}; ///< x holds floats and integers
        std::shared_ptr<const Texture> texture;
    };
    const std::vector<Property>& Properties() const { return properties_; }
    /// Index of the resolved built-in shader (0 = the magenta error shader); for the backends.
    int ShaderIndex() const { return shaderIndex_; }

private:
    Property* Find(std::string_view property);
    const Property* Find(std::string_view property) const;
    Property* Prepare(std::string_view property, PropertyType type);

    std::string shaderName_;
    int shaderIndex_ = 0;
    std::vector<Property> properties_;
    std::uint64_t id_;
};

} // namespace vorn
