#pragma once
// A headless scene for the camera and HUD tests: the engine with physics, a stand-in character whose
// state the test sets directly, a stand-in input table the test writes, and the camera rig.

#include "engine/input/InputDevice.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/camera/CamPivotController.h"
#include "game/character/ThirdPersonController.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/input/VornInputSystem.h"
#include "game/vehicles/Vehicle.h"
#include "game/weapons/Weapon.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vorn::test {

/// The character's state only: its own steps are switched off so the test decides every flag.
class StandInCharacter : public ThirdPersonController {
public:
    void Awake() override {}
    void OnEnable() override {}
    void Start() override {}
    void Update() override {}
    void FixedUpdate() override {}
    void LateUpdate() override {}
};

/// The input table, written by the test instead of refreshed from devices and widgets.
class StandInInput : public VornInputSystem {
public:
    void Awake() override {}
    void Update() override {}
};

/// The game manager's scheme flag only (the camera reads it at start).
class StandInManager : public GameManagerAndUI {
public:
    void Awake() override {}
    void Start() override {}
    void Update() override {}
};

class StandInWeapon : public Weapon {
public:
    void Awake() override {}
    void OnEnable() override {}
    void Start() override {}
    void Update() override {}
    void FixedUpdate() override {}
    void LateUpdate() override {}
};

class StandInVehicle : public Vehicle {
public:
    void Awake() override {}
    void OnEnable() override {}
    void Start() override {}
    void Update() override {}
    void FixedUpdate() override {}
    void LateUpdate() override {}
};

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct CamHudScene : ::testing::Test {
    /// `beforeScene` runs first (a test may load a level there; the scene below then joins it).
    explicit CamHudScene(const std::function<void(Engine&)>& beforeScene = {})
        : engine(EngineSettings{true, false}) {
        engine.AddModule<PhysicsModule>(engine);
        Cursor::SetLockState(CursorLockMode::None);
        Cursor::SetVisible(true);
        if (beforeScene) beforeScene(engine);
        input = &world().CreateGameObject("Input").AddComponent<StandInInput>();
        GameObject& p = world().CreateGameObject("Player");
        p.tag = "Player";
        player = &p.AddComponent<StandInCharacter>();
        spine = &world().CreateGameObject("Spine", &p.transform()).transform();
        spine->SetLocalPosition(Vector3(0, 1.2f, 0));
        player->HumanoidSpine = spine;
    }
    ~CamHudScene() override {
        Cursor::SetLockState(CursorLockMode::None);
        Cursor::SetVisible(true);
    }

    World& world() { return engine.world(); }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            engine.Tick(dt);
    }

    /// The orbit rig: pivot with the controller, camera one level below.
    CamPivotController& AddRig(bool mobile = false) {
        if (!world().FindObjectOfType<GameManagerAndUI>())
            world().CreateGameObject("GameManager").AddComponent<StandInManager>().IsMobile = mobile;
        GameObject& pivot = world().CreateGameObject("CameraPivot");
        rig = &pivot.AddComponent<CamPivotController>();
        GameObject& cam = world().CreateGameObject("Main Camera", &pivot.transform());
        cam.tag = "MainCamera";
        camera = &cam.AddComponent<Camera>();
        return *rig;
    }

    StandInWeapon& GiveWeapon(const std::string& name = "Rifle") {
        GameObject& w = world().CreateGameObject(name, &player->transform());
        w.transform().SetLocalPosition(Vector3(0.3f, 1.3f, 0.4f));
        auto& weapon = w.AddComponent<StandInWeapon>();
        weapon.WeaponName = name;
        player->WeaponInUse = &weapon;
        player->IsArmed = true;
        return weapon;
    }

    Engine engine;
    StandInInput* input = nullptr;
    StandInCharacter* player = nullptr;
    Transform* spine = nullptr;
    CamPivotController* rig = nullptr;
    Camera* camera = nullptr;
};

} // namespace vorn::test
