/*
 * Eases the colour and scale of the touch controls between a normal and a pressed look. Start
 * collects the buttons and caches their images, and Update then reads each pressed flag and passes
 * the image to Ease. MobileButtons and ImageButtons are parallel lists, so an index must mean the
 * same button in both.
 */
#include "game/input/MobileHUDAnimation.h"

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace vorn {

void MobileHUDAnimation::Start() {
    // A list filled in the scene is kept; otherwise child buttons are gathered, inactive ones
    // included, since a panel may be hidden at start.
    if (MobileButtons.empty()) {
        std::vector<ButtonVirtual*> found;
        GetComponentsInChildren<ButtonVirtual>(found, true);
        MobileButtons.assign(found.begin(), found.end());
    }
    ImageButtons.assign(MobileButtons.size(), Ref<Image>());
    _joystickimage = Joystick->GetComponent<Image>();
    RunButtonRight = RunButtonRight->GetComponent<Image>();
    _runbuttonimage = RunButton->GetComponent<Image>();
    for (size_t i = 0; i < MobileButtons.size(); ++i)
        ImageButtons[i] = MobileButtons[i]->GetComponent<Image>();
}

// Moves each value by the fraction t of its remaining distance, so the change slows near the
// target. With t 0.25, a scale of 1 heading for 0.8 becomes 0.95.
void MobileHUDAnimation::Ease(Image& image, bool pressed, float t) const {
    const Color targetColor = pressed ? PressedColor : NormalColor;
    const float targetScale = pressed ? PressedScale : NormalScale;
    Color& c = image.color;
    c.r += (targetColor.r - c.r) * t;
    c.g += (targetColor.g - c.g) * t;
    c.b += (targetColor.b - c.b) * t;
    c.a += (targetColor.a - c.a) * t;
    Transform& tr = image.transform();
    Vector3 s = tr.localScale();
    s += (Vector3(targetScale) - s) * t;
    tr.SetLocalScale(s);
}

void MobileHUDAnimation::Update() {
    // Unscaled time keeps the animation running while game time is slowed or stopped, and the
    // clamp prevents overshoot on a long frame.
    const float t = Clamp01(SimulationSpeed * Time::unscaledDeltaTime());
    for (size_t i = 0; i < MobileButtons.size(); ++i)
        Ease(*ImageButtons.at(i), MobileButtons[i]->IsPressedVisual, t);
    Ease(*_joystickimage, Joystick->IsPressed, t);
}

VORN_COMPONENT(MobileHUDAnimation, VORN_FIELD(SimulationSpeed), VORN_FIELD(NormalColor),
               VORN_FIELD(PressedColor), VORN_FIELD(NormalScale), VORN_FIELD(PressedScale),
               VORN_FIELD(Joystick), VORN_FIELD(RunButton), VORN_FIELD(RunButtonRight),
               VORN_FIELD(PickupButton), VORN_FIELD(_runbuttonimage), VORN_FIELD(_joystickimage),
               VORN_FIELD(MobileButtons), VORN_FIELD(ImageButtons));

} // namespace vorn
