// Light, RenderSettings and EnvironmentSettings.

#include "engine/render/Lighting.h"

#include "engine/render/detail/SceneRegistry.h"

namespace vorn {
namespace {

// The setters raise version even when the new value equals the old one.
struct Environment {
    Color ambient{0.36f, 0.38f, 0.42f, 1.0f};
    Color top{0.22f, 0.42f, 0.82f, 1.0f};
    Color horizon{0.68f, 0.78f, 0.92f, 1.0f};
    Color bottom{0.32f, 0.32f, 0.34f, 1.0f};
    std::shared_ptr<Material> skybox;
    unsigned version = 1;
};
// Built on first use, so code running during static initialisation can call it too.
Environment& Env() {
    static Environment env;
    return env;
}

} // namespace

Light::Light() : creationOrder_(detail::NextCreationOrder()) {
    receivesFrameHooks_ = false;
}
Light::~Light() {
    // Covers a light destroyed while still listed; sun() would otherwise follow a dangling
    // pointer.
    detail::Registry().lights.Remove(this);
}
void Light::OnEnable() {
    detail::Registry().lights.Add(this);
}
void Light::OnDisable() {
    detail::Registry().lights.Remove(this);
}
void Light::OnDestroy() {
    detail::Registry().lights.Remove(this);
}

// Picks by registry order and type alone: a directional light with intensity 0 is still returned
// and hides those after it.
Light* Light::sun() {
    for (Light* l : detail::Registry().lights.items())
        if (l->type == LightType::Directional) return l;
    return nullptr;
}

Color RenderSettings::ambientLight() {
    return Env().ambient;
}
void RenderSettings::SetAmbientLight(Color c) {
    Env().ambient = c;
    ++Env().version;
}
Color RenderSettings::skyTopColor() {
    return Env().top;
}
Color RenderSettings::skyHorizonColor() {
    return Env().horizon;
}
Color RenderSettings::skyBottomColor() {
    return Env().bottom;
}
void RenderSettings::SetSkyColors(Color top, Color horizon, Color bottom) {
    Environment& e = Env();
    e.top = top;
    e.horizon = horizon;
    e.bottom = bottom;
    ++e.version;
}
// The reference is to the live setting, so SetSkybox and Reset change what it shows; copy the
// pointer to keep a material.
const std::shared_ptr<Material>& RenderSettings::skybox() {
    return Env().skybox;
}
void RenderSettings::SetSkybox(std::shared_ptr<Material> sky) {
    Env().skybox = std::move(sky);
    ++Env().version;
}
void RenderSettings::Reset() {
    // Assigning a fresh Environment would put version back to 1. Saving it first makes version go
    // from, say, 7 to 8, so a reader comparing versions sees the change.
    const unsigned v = Env().version;
    Env() = Environment{};
    Env().version = v + 1;
}
unsigned RenderSettings::version() {
    return Env().version;
}

void EnvironmentSettings::Awake() {
    // Leaves the skybox as it is and raises version by two, once per setter.
    RenderSettings::SetAmbientLight(ambientLight);
    RenderSettings::SetSkyColors(skyTopColor, skyHorizonColor, skyBottomColor);
}

} // namespace vorn
