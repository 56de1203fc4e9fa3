// PixelQualityScale: the stored native size and the divided render resolution.

#include "game/screen/PixelQualityScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {
namespace {
constexpr const char* kWidthKey = "screenresolutionWid";
constexpr const char* kHeightKey = "screenresolutionHi";

/// Truncates toward zero; quotients past the int range (a tiny divisor, a damaged stored size) stop
/// at its end instead of being undefined.
int TruncateToInt(float v) {
    constexpr float kLimit = 2147483520.0f; // the largest float below INT_MAX
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}
} // namespace

void PixelQualityScale::Start() {
    // A divisor of 0 or less (or not a number) gives no render size; the native size is kept.
    if (!(ResolutionQuality > 0) || !std::isfinite(ResolutionQuality)) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", static_cast<double>(ResolutionQuality));
        Log::Error("PixelQualityScale on '" + gameObject().name + "': ResolutionQuality " + value +
                   " is not a positive divisor; using 1");
        ResolutionQuality = 1;
    }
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
    const int w = TruncateToInt(static_cast<float>(width) / ResolutionQuality);
    const int h = TruncateToInt(static_cast<float>(height) / ResolutionQuality);
    Screen::SetResolution(w, h, true);
    Log::Info("Resolution: Width: " + std::to_string(w) + "Height: " + std::to_string(h));
}

VORN_COMPONENT(PixelQualityScale, VORN_FIELD(start_current_resolution), VORN_FIELD(ResolutionQuality));

} // namespace vorn
