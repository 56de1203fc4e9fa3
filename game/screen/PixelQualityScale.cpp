// PixelQualityScale: the stored native size and the divided render resolution.

#include "game/screen/PixelQualityScale.h"

#include <string>

#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {
namespace {
constexpr const char* kWidthKey = "screenresolutionWid";
constexpr const char* kHeightKey = "screenresolutionHi";
} // namespace

void PixelQualityScale::Start() {
    if (PlayerSettings::HasKey(kWidthKey) && PlayerSettings::HasKey(kHeightKey)) {
        SetRenderResolutionQuality(PlayerSettings::GetInt(kWidthKey), PlayerSettings::GetInt(kHeightKey));
        return;
    }
    const Resolution native = Screen::currentResolution();
    PlayerSettings::SetInt(kWidthKey, native.width);
    PlayerSettings::SetInt(kHeightKey, native.height);
    SetRenderResolutionQuality(native.width, native.height);
}

void PixelQualityScale::SetRenderResolutionQuality(int width, int height) {
    start_current_resolution.width = width;
    start_current_resolution.height = height;
    const int w = static_cast<int>(static_cast<float>(width) / ResolutionQuality);
    const int h = static_cast<int>(static_cast<float>(height) / ResolutionQuality);
    Screen::SetResolution(w, h, true);
    Log::Info("Resolution: Width: " + std::to_string(w) + "Height: " + std::to_string(h));
}

VORN_COMPONENT(PixelQualityScale, VORN_FIELD(start_current_resolution), VORN_FIELD(ResolutionQuality));

} // namespace vorn
