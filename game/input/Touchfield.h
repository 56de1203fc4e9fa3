#pragma once
// Touchfield: a drag area reporting the pointer's movement in screen pixels over the last frame.
// While pressed, each frame reads the current touch whose finger id is PointerId (a finger that has
// lifted reads as not moving) or the mouse position (the mouse pointer has a negative id); the first
// frame after a press measures from the press position.

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

class Touchfield : public Behaviour {
public:
    Vector2 TouchDistance{0.0f}; ///< pixels moved during the last frame; (0, 0) when not pressed
    Vector2 PointerOld{0.0f};    ///< pointer position seen last, pixels
    int PointerId = 0;           ///< pointer id of the press (mouse: -1)
    bool Pressed = false;        ///< a pointer holds the area

    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    void Update() override;
    /// A hidden area stops dragging, so a stale distance cannot keep turning the camera.
    void OnDisable() override;
};

} // namespace vorn
