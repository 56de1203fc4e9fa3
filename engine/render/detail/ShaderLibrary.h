#pragma once
// The built-in shaders known by name: their queue and declared parameters with defaults.
// CPU-side so materials behave the same headless; the GL backend holds the matching sources.

#include "engine/render/Material.h"

#include <span>
#include <string_view>

namespace vorn::detail {

enum class ShaderId : int { Error = 0, Lit, Unlit, Transparent, Sky, UI, Copy, GrayTint, Invert, Count };

struct ShaderProperty {
    std::string_view name;
    PropertyType type;
    glm::vec4 defaultValue;
};

struct ShaderInfo {
    std::string_view name;
    RenderQueue queue;
    std::span<const ShaderProperty> properties;
};

const ShaderInfo& GetShaderInfo(int index);
inline const ShaderInfo& GetShaderInfo(ShaderId id) {
    return GetShaderInfo(static_cast<int>(id));
}
/// ShaderId::Error for an unknown name.
ShaderId FindShader(std::string_view name);
/// The declared parameter of shader `index`, or null.
const ShaderProperty* FindShaderProperty(int index, std::string_view property);
/// "Lit, Unlit, ..." for error messages.
std::string KnownShaderList();

} // namespace vorn::detail
