#pragma once
// SceneController: restarts the level some seconds after the player character dies or when P is
// pressed, and quits the game on Escape; each behaviour has its own switch.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class ThirdPersonController;

class SceneController : public Behaviour {
public:
    bool ResetLevelWhenPlayerDie = false;
    float SecondsToReset = 4; ///< seconds from the death to the reload
    bool ExitGameWhenPressEsc = false;
    bool ResetLevelWhenPressP = false;

    void Start() override;
    void Update() override;
    /// Reloads the active level by its name (at the end of the frame).
    void ResetLevel();

private:
    Ref<ThirdPersonController> pl; ///< the player character, found at start
};

} // namespace vorn
