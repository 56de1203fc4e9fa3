/*
 * Keeps a fixed table of the built-in shaders, in which a shader's index is its ShaderId value.
 * Names are turned into an id by FindShader, and that id then leads to the queue and parameter
 * defaults. Unknown names and indices out of range both end at row 0, the error shader, so lookups
 * of a shader cannot fail. The table is never written after it is set up, so it needs no lock.
 */
#include "engine/render/detail/ShaderLibrary.h"

#include <array>
#include <string>

namespace vorn::detail {
namespace {

using P = PropertyType;
constexpr glm::vec4 kWhite{1.0f};
constexpr glm::vec4 kZero{0.0f};

// The rows of kShaders hold spans into these arrays rather than copies, so the arrays must live as
// long as the table.
constexpr ShaderProperty kErrorProps[] = {{"_Color", P::Color, {1, 0, 1, 1}}};
constexpr ShaderProperty kLitProps[] = {{"_Color", P::Color, kWhite}, {"_MainTex", P::Texture, kZero}};
constexpr ShaderProperty kTransparentProps[] = {{"_Color", P::Color, {1, 1, 1, 0.5f}},
                                                {"_MainTex", P::Texture, kZero}};
// Each default is a vec4 whatever its type; a Float or Int uses the first component, so _Exponent
// starts at 1.
constexpr ShaderProperty kSkyProps[] = {{"_TopColor", P::Color, {0.22f, 0.42f, 0.82f, 1}},
                                        {"_HorizonColor", P::Color, {0.68f, 0.78f, 0.92f, 1}},
                                        {"_BottomColor", P::Color, {0.32f, 0.32f, 0.34f, 1}},
                                        {"_Exponent", P::Float, {1, 0, 0, 0}}};
constexpr ShaderProperty kUIProps[] = {{"_Color", P::Color, kWhite},
                                       {"_MainTex", P::Texture, kZero},
                                       {"_StencilComp", P::Int, {8, 0, 0, 0}},
                                       {"_Stencil", P::Int, {0, 0, 0, 0}},
                                       {"_StencilOp", P::Int, {0, 0, 0, 0}},
                                       {"_StencilReadMask", P::Int, {255, 0, 0, 0}},
                                       {"_StencilWriteMask", P::Int, {255, 0, 0, 0}},
                                       {"_ColorMask", P::Int, {15, 0, 0, 0}}};
constexpr ShaderProperty kCopyProps[] = {{"_MainTex", P::Texture, kZero}};
constexpr ShaderProperty kGrayProps[] = {
    {"_MainTex", P::Texture, kZero}, {"_GrayAmount", P::Float, kZero}, {"_FilterColor", P::Color, kWhite}};
constexpr ShaderProperty kInvertProps[] = {{"_MainTex", P::Texture, kZero},
                                           {"_InvertIntensity", P::Float, kZero},
                                           {"_BrightnessPreserve", P::Float, kZero}};

// Rows must follow the order of ShaderId, because the index is cast straight to the enum. A row
// too many does not compile, but a missing one leaves an empty entry at the end.
const std::array<ShaderInfo, static_cast<int>(ShaderId::Count)> kShaders = {{
    {"Error", RenderQueue::Opaque, kErrorProps},
    {ShaderNames::Lit, RenderQueue::Opaque, kLitProps},
    {ShaderNames::Unlit, RenderQueue::Opaque, kLitProps},
    {ShaderNames::Transparent, RenderQueue::Transparent, kTransparentProps},
    {ShaderNames::Sky, RenderQueue::Sky, kSkyProps},
    {ShaderNames::UI, RenderQueue::Overlay, kUIProps},
    {ShaderNames::Copy, RenderQueue::Effect, kCopyProps},
    {ShaderNames::GrayTint, RenderQueue::Effect, kGrayProps},
    {ShaderNames::Invert, RenderQueue::Effect, kInvertProps},
}};

} // namespace

const ShaderInfo& GetShaderInfo(int index) {
    // With nine rows, -1 and 9 both become 0, the error shader.
    if (index < 0 || index >= static_cast<int>(kShaders.size())) index = 0;
    return kShaders[static_cast<std::size_t>(index)];
}

ShaderId FindShader(std::string_view name) {
    if (name == ShaderNames::Standard) return ShaderId::Lit; // the usual name of the lit shader
    // Starts past row 0, since the error shader is also the result when nothing matches.
    for (std::size_t i = 1; i < kShaders.size(); ++i)
        if (kShaders[i].name == name) return static_cast<ShaderId>(i);
    return ShaderId::Error;
}

const ShaderProperty* FindShaderProperty(int index, std::string_view property) {
    // A bad index searches the error shader's list, so index 42 still finds _Color, with the
    // magenta default. The pointer leads into a static array and stays valid.
    for (const ShaderProperty& p : GetShaderInfo(index).properties)
        if (p.name == property) return &p;
    return nullptr;
}

std::string KnownShaderList() {
    std::string list;
    for (std::size_t i = 1; i < kShaders.size(); ++i) {
        if (!list.empty()) list += ", ";
        list += kShaders[i].name;
        // The alias has no row of its own; FindShader handles it before the search, so it has to
        // be added to the list by hand.
        if (kShaders[i].name == ShaderNames::Lit) list += " (or Standard)";
    }
    return list;
}

} // namespace vorn::detail
