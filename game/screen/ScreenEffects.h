#pragma once
// Full-screen image effects on a camera: each finished frame passes through a material.
//
// - CameraEffect: grey-and-tint filter ("Effects/GrayTint"); always applied when its material is set.
// - CameraInverter: colour inversion ("Effects/Invert"), toggled off/full by the space key.
// - Without a material either effect is a plain copy of the source.

#include <memory>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

class Material;

class CameraEffect : public Behaviour {
public:
    float grayIntensity = 0;                   ///< 0 = colours untouched, 1 = full grey
    Color filterColor{1.0f, 0.9f, 0.8f, 1.0f}; ///< multiplies the picture (a warm tint by default)
    std::shared_ptr<Material> effectMaterial;  ///< null = plain copy

    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;
};

class CameraInverter : public Behaviour {
public:
    float invertIntensity = 0;       ///< 0 = off, 1 = fully inverted
    float brightnessPreserve = 0.8f; ///< 0..1, how much of the original luminance the inversion keeps
    std::shared_ptr<Material> invertMaterial; ///< null = plain copy

    void Update() override;
    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;
};

} // namespace vorn
