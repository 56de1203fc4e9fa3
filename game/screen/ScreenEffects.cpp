// CameraEffect and CameraInverter.

#include "game/screen/ScreenEffects.h"

#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialField.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"

namespace vorn {

void CameraEffect::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
    // The plain copy is still needed without a material, since this call is what fills
    // destination.
    if (!effectMaterial) {
        Graphics::Blit(source, destination);
        return;
    }
    // Both values are written on every call, so a changed field takes effect at the next rendered
    // image.
    effectMaterial->SetFloat("_GrayAmount", grayIntensity);
    effectMaterial->SetColor("_FilterColor", filterColor);
    Graphics::Blit(source, destination, effectMaterial);
}

// The name is resolved once here, so changing ToggleKey afterwards does not change the key that
// Update polls.
void CameraInverter::Start() {
    if (const auto key = KeyFromName(ToggleKey)) {
        key_ = *key;
    } else {
        key_ = KeyCode::Space;
        Log::Error("CameraInverter on '" + gameObject().name + "': ToggleKey '" + ToggleKey +
                   "' is not a key name; the space key toggles the inversion");
    }
}

void CameraInverter::Update() {
    // A partial intensity is not remembered: 0.4 goes to 0 on the first press and to 1 on the
    // second.
    if (Input::GetKeyDown(key_)) invertIntensity = invertIntensity > 0 ? 0.0f : 1.0f;
}

void CameraInverter::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
    // Zero or negative intensity skips the material altogether, so its parameters keep their last
    // values while the inversion is off.
    if (!invertMaterial || invertIntensity <= 0) {
        Graphics::Blit(source, destination);
        return;
    }
    invertMaterial->SetFloat("_InvertIntensity", invertIntensity);
    invertMaterial->SetFloat("_BrightnessPreserve", brightnessPreserve);
    Graphics::Blit(source, destination, invertMaterial);
}

VORN_COMPONENT(CameraEffect, VORN_FIELD(grayIntensity), VORN_FIELD(filterColor), VORN_FIELD(effectMaterial));
// key_ is not listed because Start derives it from ToggleKey.
VORN_COMPONENT(CameraInverter, VORN_FIELD(invertIntensity), VORN_FIELD(brightnessPreserve),
               VORN_FIELD(invertMaterial), VORN_FIELD(ToggleKey));

} // namespace vorn
