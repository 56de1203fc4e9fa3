#pragma once
// HudButton: makes a widget a button that calls one of the game manager's operations by name
// ("OnMenu", "OnBack", "OnAdReset") when a press on it is released over it.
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
    std::string Method;           ///< operation name, e.g. "OnMenu"

    /// Runs the operation now (what a click does).
    void Click();

    void Start() override;
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;

private:
    const MethodInfo* Resolve();
    bool pressed_ = false;
    bool reported_ = false;
};

} // namespace vorn
