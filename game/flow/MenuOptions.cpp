/*
 * Applies and stores two player choices, the control scheme and the render scale. Awake settles
 * the scheme on the manager, and Start then picks the render scale, with a valid stored percentage
 * winning over the level's own value. The two menu operations change a choice in the running
 * level, save it and refresh the labels. currentScale_ holds the divisor in force; cycling, saving
 * and the label all read it, so ApplyRenderScale must run before them.
 */
#include "game/flow/MenuOptions.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Reflection.h"
#include "engine/input/InputDevice.h"
#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/camera/CamPivotController.h"
#include "game/flow/ControlScheme.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/input/Touchfield.h"
#include "game/screen/PixelQualityScale.h"

namespace vorn {

VORN_COMPONENT(MenuOptions, VORN_FIELD(Manager), VORN_FIELD(RenderScale), VORN_FIELD(SchemeLabel),
               VORN_FIELD(RenderScaleLabel), VORN_FIELD(RenderScales), VORN_METHOD(ToggleTouchScheme),
               VORN_METHOD(CycleRenderScale));

void MenuOptions::Awake() {
    if (!Manager) Manager = GetComponent<GameManagerAndUI>();
    GameManagerAndUI& manager = *Manager;
    // Before any Start: the manager shows the drag area and the camera picks its scheme from this.
    manager.IsMobile = ControlScheme::StartsWithTouch(manager.IsMobile);
}

void MenuOptions::Start() {
    if (!RenderScale) RenderScale = gameObject().world().FindObjectOfType<PixelQualityScale>();
    float divisor = RenderScale ? RenderScale->ResolutionQuality : 1.0f;
    if (PlayerSettings::HasKey(kRenderScaleKey)) {
        const int percent = PlayerSettings::GetInt(kRenderScaleKey);
        // The range is checked before the division, so 150 becomes 1.5 while 50 is logged and
        // leaves the level's divisor in place.
        if (percent >= 100 && percent <= 400) {
            divisor = static_cast<float>(percent) / 100.0f;
        } else {
            Log::Warning("stored setting '" + std::string(kRenderScaleKey) +
                         "' = " + std::to_string(percent) +
                         " is not a render scale (100..400); the level's own is used");
        }
    }
    // Without a PixelQualityScale in the scene nothing is applied and the label shows the initial
    // 1x.
    if (RenderScale) ApplyRenderScale(divisor);
    RefreshLabels();
}

void MenuOptions::ToggleTouchScheme() {
    const bool touch = !Manager->IsMobile;
    ApplyScheme(touch);
    // The choice is stored here and not in ApplyScheme, so applying a scheme by itself leaves the
    // remembered one alone.
    ControlScheme::RememberChoice(touch);
}

// Brings everything that depends on the scheme into line in one go. The manager must have its
// MobileTouchfield by now, in the keyboard scheme too, because the drag area is switched off
// through it.
void MenuOptions::ApplyScheme(bool touch) {
    GameManagerAndUI& manager = *Manager;
    manager.IsMobile = touch;
    GameObject& drag = manager.MobileTouchfield->gameObject();
    drag.SetActive(touch);
    // MobileUI only hides the panel; coming back to touch shows it again.
    if (touch) manager.MobileUIPanel->SetActive(true);
    if (CamPivotController* camera = gameObject().world().FindObjectOfType<CamPivotController>()) {
        camera->IsMobile = touch;
        // Only the touch scheme needs the drag areas, so they are looked up again on the way in
        // and left assigned on the way out.
        if (touch) {
            camera->touchfield = drag.GetComponent<Touchfield>();
            if (GameObject* shot = gameObject().world().Find("ShotButton"))
                camera->touch_shootbutton = shot->GetComponent<Touchfield>();
        }
    }
    // The touch scheme needs a free pointer; the keyboard scheme locks it again once the menu closes.
    Cursor::SetLockState(touch ? CursorLockMode::None : CursorLockMode::Locked);
    // In the keyboard scheme the pointer stays visible as long as the menu is open, so the menu
    // can still be used.
    Cursor::SetVisible(touch || manager.MenuPanel->activeSelf());
    RefreshLabels();
}

void MenuOptions::CycleRenderScale() {
    if (!RenderScale || RenderScales.empty()) return;
    // With 1, 1.5 and 2 in the list, 1.5 leads to index 2, and 2 wraps round to (2 + 1) % 3 = 0. A
    // current scale that is not in the list leaves next at 0, the first entry.
    size_t next = 0;
    for (size_t i = 0; i < RenderScales.size(); ++i) {
        if (std::fabs(RenderScales[i] - currentScale_) < 1e-3f) {
            next = (i + 1) % RenderScales.size();
            break;
        }
    }
    ApplyRenderScale(RenderScales[next]);
    // Saved after applying, so a divisor that was replaced by 1 is stored as 100. Rounding keeps a
    // product just below a whole number from losing a percent.
    PlayerSettings::SetInt(kRenderScaleKey, static_cast<int>(std::lround(currentScale_ * 100.0f)));
    PlayerSettings::Save();
    RefreshLabels();
}

// Expects RenderScale to be set; both callers check it first.
void MenuOptions::ApplyRenderScale(float divisor) {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(divisor >= 1.0f && divisor <= 4.0f)) {
        Log::Warning("MenuOptions on '" + gameObject().name + "': render scale " + std::to_string(divisor) +
                     " is outside 1..4; 1 is used");
        divisor = 1.0f;
    }
    // Compared before currentScale_ is overwritten; the desktop path below needs to know whether
    // the player left another scale.
    const bool changed = std::fabs(divisor - currentScale_) > 1e-3f;
    currentScale_ = divisor;
    PixelQualityScale& scale = *RenderScale;
    scale.ResolutionQuality = divisor;
    if (IsPhone()) {
        scale.Start(); // divides the stored native size, full screen
        return;
    }
    // A desktop window keeps its size and mode: the scale divides the window, and the full size
    // stays untouched until the player picks another scale.
    if (divisor == 1.0f && !changed) return;
    // A 1920x1080 window with divisor 1.5 is drawn at 1280x720; fractions are cut off.
    Screen::SetResolution(static_cast<int>(static_cast<float>(Screen::windowWidth()) / divisor),
                          static_cast<int>(static_cast<float>(Screen::windowHeight()) / divisor),
                          Screen::fullScreen());
}

void MenuOptions::RefreshLabels() {
    if (Text* label = SchemeLabel.get())
        label->text = Manager->IsMobile ? "Controls: Touch" : "Controls: Keyboard and mouse";
    if (Text* label = RenderScaleLabel.get()) {
        char buffer[40];
        // %g drops trailing zeros, giving "1.5x" but "2x".
        std::snprintf(buffer, sizeof buffer, "Render scale: %gx", static_cast<double>(currentScale_));
        label->text = buffer;
    }
}

} // namespace vorn
