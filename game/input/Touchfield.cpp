#include "game/input/Touchfield.h"

#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "engine/scene/FieldTraits.h"
#include "engine/ui/Ui.h"

namespace vorn {

void Touchfield::OnPointerDown(const PointerEventData& event) {
    Pressed = true;
    PointerId = event.pointerId;
    PointerOld = event.position;
}

void Touchfield::OnPointerUp(const PointerEventData&) {
    Pressed = false;
}

void Touchfield::OnDisable() {
    Pressed = false;
    TouchDistance = Vector2(0.0f);
}

void Touchfield::Update() {
    if (!Pressed) {
        TouchDistance = Vector2(0.0f);
        return;
    }
    // The touch list is indexed by the pointer id, as finger ids stay small on phones; a mouse
    // press (negative id) follows the mouse.
    Vector2 p = (PointerId >= 0 && PointerId < Input::touchCount()) ? Input::GetTouch(PointerId).position
                                                                    : Input::mousePosition();
    TouchDistance = p - PointerOld;
    PointerOld = p;
}

VORN_COMPONENT(Touchfield, VORN_FIELD(TouchDistance), VORN_FIELD(PointerOld), VORN_FIELD(PointerId),
               VORN_FIELD(Pressed));

} // namespace vorn
