#pragma once
// Full-screen image effects on a camera: each finished frame passes through a material.
//
// - CameraEffect: grey-and-tint filter ("Effects/GrayTint"); always applied when its material is set.
// - CameraInverter: colour inversion ("Effects/Invert"), toggled off/full by a key (ToggleKey, the
//   space key by default; a level where space jumps names another).
// - Without a material either effect is a plain copy of the source.

#include <memory>
#include <string>

#include "engine/input/KeyCode.h"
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
    std::string ToggleKey = "Space"; ///< key name as in the input settings; unknown = one error, space

    void Start() override;
    void Update() override;
    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;

private:
    KeyCode key_ = KeyCode::Space;
};

} // namespace vorn
