#pragma once
// MobileHUDAnimation: eases the on-screen button and stick images between a resting and a pressed
// look (colour first, then uniform scale), in unscaled time so slow motion does not slow it.
// Each frame every component c of the colour and scale becomes c + (target - c) * t with
// t = clamp01(SimulationSpeed * unscaled frame time).

#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Ui.h"
#include "game/input/ButtonVirtual.h"
#include "game/input/JoystickVirtual.h"

namespace vorn {

class MobileHUDAnimation : public Behaviour {
public:
    float SimulationSpeed = 3.0f;                  ///< approach rate per real second
    Color NormalColor{1.0f, 1.0f, 1.0f, 0.5f};     ///< resting tint
    Color PressedColor{1.0f, 1.0f, 1.0f, 1.0f};    ///< pressed tint
    float NormalScale = 1.0f;                      ///< resting uniform scale
    float PressedScale = 1.15f;                    ///< pressed uniform scale
    Ref<JoystickVirtual> Joystick;                 ///< the stick
    Ref<Image> RunButton;                          ///< the run button's image
    Ref<Image> RunButtonRight;                     ///< the second run button's image
    Ref<Image> PickupButton;                       ///< the pick-up button's image
    Ref<Image> _runbuttonimage;                    ///< image on RunButton's object (found)
    Ref<Image> _joystickimage;                     ///< image on the stick's object (found)
    std::vector<Ref<ButtonVirtual>> MobileButtons; ///< animated buttons; empty = those on this subtree
    std::vector<Ref<Image>> ImageButtons;          ///< image of each MobileButtons entry, same order

    void Start() override;
    void Update() override;

private:
    void Ease(Image& image, bool pressed, float t) const;
};

} // namespace vorn
