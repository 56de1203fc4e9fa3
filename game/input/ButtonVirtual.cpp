/*
 * Turns pointer events into flags that other code polls. Each event sets its own edge flag, clears
 * the opposite one and starts a routine that drops the edge at the end of the frame; the held flag
 * lasts until release or disabling.
 */
#include "game/input/ButtonVirtual.h"

#include "engine/core/Reflection.h"
#include "engine/scene/FieldTraits.h"
#include "engine/ui/Ui.h"

namespace vorn {

void ButtonVirtual::OnPointerDown(const PointerEventData&) {
    IsPressed = true;
    IsPressedVisual = true;
    IsPressedDown = true;
    // Ends a release edge left from earlier in the same frame, so both edges are never set
    // together.
    IsPressedUp = false;
    StartCoroutine(ClearDownAtFrameEnd());
}

void ButtonVirtual::OnPointerUp(const PointerEventData&) {
    IsPressed = false;
    IsPressedVisual = false;
    IsPressedDown = false;
    IsPressedUp = true;
    StartCoroutine(ClearUpAtFrameEnd());
}

void ButtonVirtual::OnDisable() {
    IsPressed = false;
    IsPressedVisual = false;
    IsPressedDown = false;
    IsPressedUp = false;
}

Routine ButtonVirtual::ClearDownAtFrameEnd() {
    co_await WaitForEndOfFrame{};
    IsPressedDown = false;
}

Routine ButtonVirtual::ClearUpAtFrameEnd() {
    co_await WaitForEndOfFrame{};
    IsPressedUp = false;
}

VORN_COMPONENT(ButtonVirtual, VORN_FIELD(IsPressed), VORN_FIELD(IsPressedVisual), VORN_FIELD(IsPressedDown),
               VORN_FIELD(IsPressedUp));

} // namespace vorn
