#pragma once
// HudButton: makes a widget a button that calls an operation by name when a press on it is
// released over it: one of the game manager's ("OnMenu", "OnBack", "OnAdReset"), or, with a
// Receiver, one listed by any component on that object (the menu's "ToggleTouchScheme").
//
// - Sits on a widget object with a Graphic (Image or Text) that catches pointer presses.
// - A method name the manager does not list is logged once, naming the object; the button then
//   does nothing.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class GameManagerAndUI;
struct MethodInfo;

class HudButton : public Behaviour {
public:
    Ref<GameManagerAndUI> Target; ///< the manager whose operation runs; the first in the scene when empty
    Ref<GameObject> Receiver;     ///< when set: the object whose components are searched instead
    std::string Method;           ///< operation name, e.g. "OnMenu"

    /// Runs the operation now (what a click does).
    void Click();

    void Start() override;
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;

private:
    const MethodInfo* Resolve(Component*& owner);
    bool pressed_ = false;
    bool reported_ = false;
};

} // namespace vorn
