/*
 * Turns a pointer position over the stick's base into a deflection and moves the knob to match. A
 * press is handled as a first drag, and release or disabling returns both to the centre. Readers
 * fall back to the engine's axes, separately for each direction.
 */
#include "game/input/JoystickVirtual.h"

#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

void JoystickVirtual::OnPointerDown(const PointerEventData& event) {
    IsPressed = true;
    OnDrag(event);
}

void JoystickVirtual::OnDrag(const PointerEventData& event) {
    RectTransform& background = BackgroundImage->rectTransform();
    Vector2 local{0.0f};
    // A position that cannot be mapped keeps the last deflection and knob place.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(background, event.position,
                                                                  event.pressEventCamera, local))
        return;
    const Vector2 size = background.rect().size();
    local.x /= size.x;
    local.y /= size.y;
    // On a 200x200 base, local (-50, 150) scales to (-0.25, 0.75) and gives x 0.5, z 0.5.
    _inputVector = Vector3(2.0f * local.x + 1.0f, 0.0f, 2.0f * local.y - 1.0f);
    // Only longer vectors are shortened: the corner (1, 0, 1) becomes about (0.71, 0, 0.71), while
    // small deflections keep their strength.
    if (glm::length(_inputVector) > 1.0f) _inputVector = glm::normalize(_inputVector);
    // With x 0.5, width 200 and travel 0.45 the knob moves 45 units.
    JoystickImage->rectTransform().anchoredPosition =
        Vector2(_inputVector.x * size.x * JoystickMaxDistance, _inputVector.z * size.y * JoystickMaxDistance);
}

void JoystickVirtual::OnPointerUp(const PointerEventData&) {
    IsPressed = false;
    _inputVector = Vector3(0.0f);
    JoystickImage->rectTransform().anchoredPosition = Vector2(0.0f);
}

void JoystickVirtual::OnDisable() {
    IsPressed = false;
    _inputVector = Vector3(0.0f);
    if (JoystickImage) JoystickImage->rectTransform().anchoredPosition = Vector2(0.0f);
}

float JoystickVirtual::Horizontal() const {
    return _inputVector.x != 0.0f ? _inputVector.x : Input::GetAxis("Horizontal");
}

float JoystickVirtual::Vertical() const {
    return _inputVector.z != 0.0f ? _inputVector.z : Input::GetAxis("Vertical");
}

VORN_COMPONENT(JoystickVirtual, VORN_FIELD(JoystickMaxDistance), VORN_FIELD(BackgroundImage),
               VORN_FIELD(JoystickImage), VORN_FIELD(_inputVector), VORN_FIELD(IsPressed));

} // namespace vorn
