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
    // The finger is looked up by its id: positions in the touch list shift when an earlier finger
    // lifts. A finger already gone (its release not yet delivered) stays where it was last seen; a
    // mouse press (negative id) follows the mouse.
    Vector2 p = PointerOld;
    if (PointerId < 0) {
        p = Input::mousePosition();
    } else {
        for (int i = 0, n = Input::touchCount(); i < n; ++i)
            if (const Touch t = Input::GetTouch(i); t.fingerId == PointerId) {
                p = t.position;
                break;
            }
    }
    TouchDistance = p - PointerOld;
    PointerOld = p;
}

VORN_COMPONENT(Touchfield, VORN_FIELD(TouchDistance), VORN_FIELD(PointerOld), VORN_FIELD(PointerId),
               VORN_FIELD(Pressed));

} // namespace vorn
