#pragma once
// JoystickVirtual: an on-screen stick. The finger's position over the background image gives a
// deflection of length at most 1 (x horizontal, z vertical, y always 0) and moves the knob image.
// The mapping expects the background's pivot at its lower-right corner: its local x then runs
// -width..0 and y 0..height, and the centre reads (0, 0, 0).

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Ui.h"

namespace vorn {

class JoystickVirtual : public Behaviour {
public:
    float JoystickMaxDistance = 0.45f; ///< knob travel as a fraction of the background's size
    Ref<Image> BackgroundImage;        ///< the stick's base: touch area and coordinate frame
    Ref<Image> JoystickImage;          ///< the knob
    Vector3 _inputVector{0.0f};        ///< deflection: x horizontal, y 0, z vertical; length <= 1
    bool IsPressed = false;            ///< a pointer is on the stick

    /// The deflection (see _inputVector).
    Vector3 InputVector() const { return _inputVector; }
    /// The horizontal deflection, or the engine axis "Horizontal" when it is exactly 0.
    float Horizontal() const;
    /// The vertical deflection, or the engine axis "Vertical" when it is exactly 0.
    float Vertical() const;

    void OnPointerDown(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    /// A hidden stick is released: its deflection would otherwise stay.
    void OnDisable() override;
};

} // namespace vorn
