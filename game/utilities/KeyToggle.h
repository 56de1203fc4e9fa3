#pragma once
// KeyToggle: a key switches one component on this object on and off (the demo's grey tint on a key).
//
// - `TargetType` names a registered component type ("CameraEffect"); the first such component on
//   this object is switched at each press of `Key`. `StartEnabled` is its state before the first
//   frame.
// - An unknown key name or a type this object does not carry is one error at start; the toggle then
//   does nothing.

#include <string>

#include "engine/core/Ref.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Component.h"

namespace vorn {

class KeyToggle : public Behaviour {
public:
    std::string Key = "K";     ///< key name as in the input settings
    std::string TargetType;    ///< registered type name of the component to switch
    bool StartEnabled = false; ///< the component's state before the first frame

    void Start() override;
    void Update() override;

private:
    Ref<Behaviour> target_;
    KeyCode key_ = KeyCode::K;
};

} // namespace vorn
