#pragma once
// MenuOptions: the menu's settings buttons, beside the game manager on the HUD object.
//
// - Control scheme: Awake applies ControlScheme's choice to the manager's IsMobile before anyone
//   reads it; ToggleTouchScheme() switches scheme in a running level (touch panels, the camera's
//   drag areas, the cursor) and remembers the choice.
// - Render scale: RenderScales lists the divisors the menu cycles through; the choice is stored as
//   a percentage under "RenderScalePercent" and written into the level's PixelQualityScale. On a
//   phone that component applies it (the stored native size divided, full screen) at start and on
//   every change. On a desktop the window's own size is divided instead and the window keeps its
//   mode, since the display's native size there is not the size the game is drawn at.
// - Labels show the current choice ("Controls: Touch", "Render scale: 1.5x").

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class GameManagerAndUI;
class PixelQualityScale;
class Text;

class MenuOptions : public Behaviour {
public:
    static constexpr const char* kRenderScaleKey = "RenderScalePercent"; ///< stored settings key

    Ref<GameManagerAndUI> Manager;      ///< the game manager; the one on this object when empty
    Ref<PixelQualityScale> RenderScale; ///< the level's render scale; the first in the scene when empty
    Ref<Text> SchemeLabel;              ///< shows the control scheme; optional
    Ref<Text> RenderScaleLabel;         ///< shows the render scale; optional
    std::vector<float> RenderScales{1.0f, 1.5f, 2.0f}; ///< divisors the menu cycles through (> 0)

    void Awake() override;
    void Start() override;

    /// Switches between the touch and the keyboard-and-mouse scheme now, and remembers it.
    void ToggleTouchScheme();
    /// Moves to the next entry of RenderScales, applies it and remembers it.
    void CycleRenderScale();

    /// Applies `touch` to the running level (the manager, touch panels, camera, cursor).
    void ApplyScheme(bool touch);

private:
    void ApplyRenderScale(float divisor);
    void RefreshLabels();
    float currentScale_ = 1.0f;
};

} // namespace vorn
