#pragma once
// Light (the sun), RenderSettings (ambient colour and sky) and the level component that sets them.
//
// - The first enabled directional Light of an active object lights the scene; without one the
//   scene has ambient light only. Point and spot lights are accepted and not drawn.

#include <memory>

#include <cstdint>

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace vorn {

enum class LightType { Directional, Point, Spot };
VORN_ENUM(LightType, "Directional", "Point", "Spot")
enum class LightShadows { None, Hard, Soft };
VORN_ENUM(LightShadows, "None", "Hard", "Soft")

class Light : public Behaviour {
public:
    Light();
    ~Light() override;

    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 1.0f; ///< multiplies colour; 0 = off
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 1.0f; ///< 0 = no darkening, 1 = only ambient in shadow
    float range = 10.0f;         ///< metres (point and spot)

    void SetColor(Color c) { color = c; }
    void SetIntensity(float i) { intensity = i; }
    void SetShadows(LightShadows s) { shadows = s; }

    /// The light that lights the scene: first enabled directional light; null when none.
    static Light* sun();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Order of construction (creation order of the object's components), for stable lists.
    std::uint64_t creationOrder() const { return creationOrder_; }

private:
    std::uint64_t creationOrder_;
};

/// Scene-wide lighting settings (process-wide, like the time scale).
class RenderSettings {
public:
    RenderSettings() = delete;
    static Color ambientLight();
    static void SetAmbientLight(Color c);
    /// Sky gradient for cameras that clear with the sky.
    static Color skyTopColor();
    static Color skyHorizonColor();
    static Color skyBottomColor();
    static void SetSkyColors(Color top, Color horizon, Color bottom);
    /// A "Sky" material replacing the gradient; null = the gradient.
    static const std::shared_ptr<Material>& skybox();
    static void SetSkybox(std::shared_ptr<Material> sky);
    /// Back to the defaults (a level load calls it before the level's settings apply).
    static void Reset();
    /// Grows on every change.
    static unsigned version();
};

/// Put in a level: applies its values to RenderSettings when woken.
class EnvironmentSettings : public Component {
public:
    Color ambientLight{0.36f, 0.38f, 0.42f, 1.0f};
    Color skyTopColor{0.22f, 0.42f, 0.82f, 1.0f};
    Color skyHorizonColor{0.68f, 0.78f, 0.92f, 1.0f};
    Color skyBottomColor{0.32f, 0.32f, 0.34f, 1.0f};
    void Awake() override;
};

} // namespace vorn
