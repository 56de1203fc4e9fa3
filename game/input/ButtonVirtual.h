#pragma once
// ButtonVirtual: an on-screen button. A held flag plus two edge flags that stay true from their
// pointer event until the end of that frame (a routine clears them after rendering), so any reader
// in the frame of the event sees them. Each event starts its own clearing routine.

#include "engine/scene/Component.h"

namespace vorn {

class ButtonVirtual : public Behaviour {
public:
    bool IsPressed = false;       ///< a pointer is holding the button
    bool IsPressedVisual = false; ///< same as IsPressed; read by MobileHUDAnimation
    bool IsPressedDown = false;   ///< true from a press until the end of that frame
    bool IsPressedUp = false;     ///< true from a release until the end of that frame

    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    /// A hidden button holds nothing: its release would never arrive and its clearing routines stop.
    void OnDisable() override;

private:
    Routine ClearDownAtFrameEnd();
    Routine ClearUpAtFrameEnd();
};

} // namespace vorn
