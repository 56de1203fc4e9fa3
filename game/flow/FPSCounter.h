#pragma once
// FPSCounter: writes the frame rate as "<n>FPS" into a text every RefreshRate seconds, coloured
// from red at 0 frames per second to green at 60 and above.

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class Text;

class FPSCounter : public Behaviour {
public:
    Ref<Text> FPSText;
    float RefreshRate = 0; ///< seconds between refreshes; the scene sets a positive value

    void Start() override;
    void UpdateFrameRateOnScreen();
    /// Whole frames per second from the last unscaled frame time; INT32_MIN for a zero frame time.
    std::int32_t FrameRate() const;
};

} // namespace vorn
