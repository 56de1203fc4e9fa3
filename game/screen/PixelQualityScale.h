#pragma once
// PixelQualityScale: renders below the display's native size to save work on phones.
//
// - At start-up the native size is read from the stored settings ("screenresolutionWid",
//   "screenresolutionHi"); on the first start (or when either key is missing) both are written from
//   the display's current native size. Later starts always divide that first size, never the reduced one.
// - The render size is native / ResolutionQuality, truncated. A value of 0 or less (or not finite)
//   is refused at start with one error and replaced by 1.

#include "engine/render/Screen.h"
#include "engine/scene/Component.h"

namespace vorn {

class PixelQualityScale : public Behaviour {
public:
    Resolution start_current_resolution; ///< pixels; the native size the division started from
    /// Is useful for increasing mobile performance.
    /// This will reduce the resolution up to 2 times. 1 = native size, 2 = half width and height.
    float ResolutionQuality = 1;

    void Start() override;

private:
    void SetRenderResolutionQuality(int width, int height);
};

} // namespace vorn
