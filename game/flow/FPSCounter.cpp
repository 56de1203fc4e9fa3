#include "game/flow/FPSCounter.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"

namespace vorn {

VORN_COMPONENT(FPSCounter, VORN_FIELD(FPSText), VORN_FIELD(RefreshRate),
               VORN_METHOD(UpdateFrameRateOnScreen));

void FPSCounter::Start() {
    InvokeRepeating("UpdateFrameRateOnScreen", 0, RefreshRate);
}

std::int32_t FPSCounter::FrameRate() const {
    const float rate = 1.0f / Time::unscaledDeltaTime();
    // Out-of-range quotients (a zero frame time) read as the lowest integer rather than overflow.
    if (!std::isfinite(rate) || rate >= 2147483648.0f || rate < -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rate);
}

void FPSCounter::UpdateFrameRateOnScreen() {
    if (!FPSText) return;
    const std::int32_t fps = FrameRate();
    // A stack buffer keeps the refresh free of allocations once the text has its length.
    char buffer[16];
    char* end = std::to_chars(buffer, buffer + sizeof buffer - 3, fps).ptr;
    end[0] = 'F';
    end[1] = 'P';
    end[2] = 'S';
    Text& text = *FPSText;
    text.SetText(std::string_view(buffer, static_cast<std::size_t>(end + 3 - buffer)));
    const float t = Clamp01(static_cast<float>(fps) / 60.0f);
    text.SetColor(Color{1.0f - t, t, 0.0f, 1.0f});
}

} // namespace vorn
