#pragma once
// A headless engine with the UI module, the project's input bindings and a scripted device, running
// a level of the on-screen controls template, a quiet game manager, a character and the input
// component. Fingers press widgets by object name.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/input/ScriptedInput.h"
#include "engine/scene/LevelManager.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiModule.h"
#include "game/character/ThirdPersonController.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/input/VornInput.h"
#include "game/input/VornInputSystem.h"

namespace vorn::test {

/// The game manager with its HUD behaviour switched off: the input tests need only its fields.
class QuietGameManager : public GameManagerAndUI {
public:
    void Awake() override {}
    void Start() override {}
    void Update() override {}
};

using VORN_INPUT_SYSTEM::Axis;
using VORN_INPUT_SYSTEM::Buttons;
using VORN_INPUT_SYSTEM::VornInput;

/// The level text: the controls, a dormant character, the game manager and the input component.
inline std::string InputLevel(bool mobile) {
    return std::string(R"({"objects": [
        {"name": "Touch Controls", "template": "TouchControls"},
        {"name": "Player", "components": [{"type": "ThirdPersonController", "enabled": false}]},
        {"name": "Game", "components": [{"type": "QuietGameManager", "PlayerCharacter": "Player", "IsMobile": )") +
           (mobile ? "true" : "false") + R"(}]},
        {"name": "Input", "components": [{"type": "VornInputSystem"}]}]})";
}

struct InputWorld {
    ScriptedInputDevice device;
    Engine engine{EngineSettings{true, true}};
    UiModule& ui = engine.AddModule<UiModule>(engine);

    explicit InputWorld(bool mobile = false) {
        engine.input().SetDevice(&device);
        Load(mobile);
    }
    void Load(bool mobile) {
        auto error = engine.levels().LoadLevelText(InputLevel(mobile), "input-test.json", "InputTest");
        if (error) throw std::runtime_error(error->ToString());
    }
    World& world() { return engine.world(); }
    GameObject& Get(std::string_view name) {
        GameObject* go = world().Find(name);
        if (!go) throw std::runtime_error("no object " + std::string(name));
        return *go;
    }
    template <class T> T& Get(std::string_view name) {
        T* c = Get(name).GetComponent<T>();
        if (!c) throw std::runtime_error(std::string(name) + " lacks the component asked for");
        return *c;
    }
    VornInputSystem& input() { return Get<VornInputSystem>("Input"); }
    ThirdPersonController& player() { return Get<ThirdPersonController>("Player"); }
    void SetMobile(bool mobile) { Get<GameManagerAndUI>("Game").IsMobile = mobile; }
    /// Makes every context button visible in the touch scheme.
    void ShowAllButtons() {
        ThirdPersonController& p = player();
        p.IsArmed = p.ToPickupWeapon = p.ToEnterVehicle = true;
    }

    /// Centre of a widget on the screen, pixels.
    Vector2 Centre(std::string_view name) { return Get<RectTransform>(name).screenRect().center(); }
    void FingerDown(int finger, std::string_view widget) { device.TouchDown(finger, Centre(widget)); }
    void FingerUp(int finger) { device.TouchUp(finger); }

    void Frames(int n = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            engine.Tick(dt);
    }
};

} // namespace vorn::test
