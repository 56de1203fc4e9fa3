#pragma once
// GameWorld: a headless engine with every module a gameplay test needs (physics, animation, UI,
// audio silent, render off), scripted devices, and helpers to build a course and the player.
//
// Input reaches gameplay through the VornInput facade. `input()` is the facade's table (a
// VornInputSystem that never refreshes itself): tests hold and press buttons and set axes; a
// press lasts one frame. Engine-level inputs (the mouse wheel) go through `device`.

#include <array>
#include <stdexcept>
#include <string>

#include "engine/animation/AnimationModule.h"
#include "engine/animation/Animator.h"
#include "engine/animation/HumanoidBody.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioModule.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/ModelBody.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiModule.h"
#include "game/camera/CamPivotController.h"
#include "game/character/ThirdPersonController.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/input/VornInput.h"
#include "game/input/VornInputSystem.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponAimRotationCenter.h"

namespace vorn::test {

/// The facade's table, written by tests. Presses and releases last one frame. A level load destroys
/// the table it was made with; it then writes the first one in the loaded scene, as the facade does.
class InputTable {
public:
    using Buttons = VORN_INPUT_SYSTEM::Buttons;

    InputTable(World& world, VornInputSystem& table) : world_(world), table_(&table) {}

    void SetAxes(float horizontal, float vertical) {
        Table().MoveHorizontal = horizontal;
        Table().MoveVertical = vertical;
    }
    /// Goes down in the next frame and stays held.
    void Press(Buttons b) {
        Flags f = Of(b);
        *f.down = true;
        *f.held = true;
    }
    /// Goes up in the next frame.
    void Release(Buttons b) {
        Flags f = Of(b);
        *f.held = false;
        *f.up = true;
    }
    /// Down and up around the next frame (pressed, not held).
    void Tap(Buttons b) { *Of(b).down = true; }
    void Hold(Buttons b, bool held) { *Of(b).held = held; }
    /// Ends the one-frame edges (after each frame).
    void ClearEdges() {
        if (!Current()) return;
        for (int i = 0; i <= static_cast<int>(Buttons::NextWeaponButton); ++i) {
            Flags f = Of(static_cast<Buttons>(i));
            *f.down = false;
            *f.up = false;
        }
    }

private:
    VornInputSystem* Current() {
        if (!table_) table_ = world_.FindObjectOfType<VornInputSystem>(true);
        return table_.get();
    }
    VornInputSystem& Table() {
        if (VornInputSystem* t = Current()) return *t;
        throw std::runtime_error("no input table in the scene");
    }

    struct Flags {
        bool* held;
        bool* down;
        bool* up;
    };
    Flags Of(Buttons b) {
        VornInputSystem& t = Table();
        switch (b) {
        case Buttons::ShotButton:
            return {&t.PressedShooting, &t.PressedShootingDown, &t.PressedShootingUp};
        case Buttons::AmingButton:
            return {&t.PressedAiming, &t.PressedAimingDown, &t.PressedAimingUp};
        case Buttons::JumpButton:
            return {&t.PressedJump, &t.PressedJumpDown, &t.PressedJumpUp};
        case Buttons::RunButton:
            return {&t.PressedRun, &t.PressedRunDown, &t.PressedRunUp};
        case Buttons::RollButton:
            return {&t.PressedRoll, &t.PressedRollDown, &t.PressedRollUp};
        case Buttons::CrouchButton:
            return {&t.PressedCrouch, &t.PressedCrouchDown, &t.PressedCrouchUp};
        case Buttons::ReloadButton:
            return {&t.PressedReload, &t.PressedReloadDown, &t.PressedReloadUp};
        case Buttons::PickupButton:
            return {&t.PressedPickupWeapon, &t.PressedPickupWeaponDown, &t.PressedPickupWeaponUp};
        case Buttons::EnterVehicleButton:
            return {&t.PressedEnterVehicle, &t.PressedEnterVehicleDown, &t.PressedEnterVehicleUp};
        case Buttons::PreviousWeaponButton:
            return {&t.PressedPreviousWeapon, &t.PressedPreviousWeaponDown, &t.PressedPreviousWeaponUp};
        case Buttons::NextWeaponButton:
            return {&t.PressedNextWeapon, &t.PressedNextWeaponDown, &t.PressedNextWeaponUp};
        }
        return {&scratch_, &scratch_, &scratch_};
    }
    World& world_;
    Ref<VornInputSystem> table_;
    bool scratch_ = false;
};

/// The game manager's control-scheme flag only (the character reads IsMobile); no HUD behind it.
class SchemeOnlyManager : public GameManagerAndUI {
public:
    void Awake() override {}
    void Start() override {}
    void Update() override {}
};

/// Records the goals the character set, read in the IK pass right after it (goals do not outlive
/// the pass).
class IKProbe : public Behaviour {
public:
    struct Goal {
        float positionWeight = 0, rotationWeight = 0;
        Vector3 position{0, 0, 0};
    };
    void OnAnimatorIK(int layer) override {
        if (layer != 0) return;
        const Animator& a = *GetComponent<Animator>();
        for (int i = 0; i < 4; ++i) {
            const auto g = static_cast<AvatarIKGoal>(i);
            goals_[static_cast<size_t>(i)] = {a.GetIKPositionWeight(g), a.GetIKRotationWeight(g),
                                              a.GetIKPosition(g)};
        }
        ++passes;
    }
    const Goal& operator[](AvatarIKGoal g) const { return goals_[static_cast<size_t>(g)]; }
    int passes = 0;

private:
    std::array<Goal, 4> goals_{};
};

class GameWorld {
public:
    static constexpr float kFrame = 0.02f; ///< one frame = one physics step

    GameWorld() : engine(EngineSettings{true, true}) {
        engine.AddModule<PhysicsModule>(engine);
        engine.AddModule<AnimationModule>(engine);
        engine.AddModule<UiModule>(engine);
        AudioSettings audio;
        audio.backend = AudioBackend::Silent;
        engine.AddModule<AudioModule>(engine, audio);
        engine.AddModule<RenderModule>(engine);
        engine.input().SetDevice(&device);

        // The facade's table; its own refresh stays off so tests own every value.
        GameObject& table = world().CreateGameObject("Input Table");
        if (GameObject* controls = engine.levels().GetTemplate("TouchControls"))
            world().Instantiate(*controls);
        auto& system = table.AddComponent<VornInputSystem>();
        system.set_enabled(false);
        table_ = std::make_unique<InputTable>(world(), system);
        VORN_INPUT_SYSTEM::VornInput::InputButtons = &system;
    }

    World& world() { return engine.world(); }
    InputTable& input() { return *table_; }

    /// Runs `frames` frames of kFrame seconds; button edges last one frame.
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine.Tick(kFrame);
            table_->ClearEdges();
        }
    }
    void Seconds(float s) { Tick(static_cast<int>(s / kFrame + 0.5f)); }

    /// A static, frictionless box collider centred at `centre`, turned by `euler` about its centre.
    GameObject& Box(const std::string& name, Vector3 centre, Vector3 size, const char* layer = "Terrain",
                    Vector3 euler = Vector3(0, 0, 0)) {
        GameObject& box = world().CreateGameObject(name);
        box.SetLayer(LayerMask::NameToLayer(layer));
        box.transform().SetPositionAndRotation(centre, Euler(euler));
        auto& collider = box.AddComponent<BoxCollider>();
        collider.SetSize(size);
        // Contacts take the mean of both frictions: frictionless course surfaces keep the player's
        // frictionless capsule sliding freely, so the speeds measured are the controller's own.
        collider.SetFriction(0);
        return box;
    }
    /// Flat ground: top face at y = 0.
    GameObject& Ground(float size = 80) {
        return Box("Ground", Vector3(0, -0.5f, 0), Vector3(size, 1, size));
    }

    /// The orbit rig (switched off: tests keep the camera where they put it), the camera and a
    /// game manager holding the control scheme.
    Camera& SpawnCamera(float yaw = 0, Vector3 position = Vector3(0, 2, -4)) {
        if (!world().FindObjectOfType<GameManagerAndUI>())
            world().CreateGameObject("Game Manager").AddComponent<SchemeOnlyManager>();
        GameObject& rig = world().CreateGameObject("Camera Rig");
        auto& pivot = rig.AddComponent<CamPivotController>();
        pivot.set_enabled(false);
        GameObject& cam = world().CreateGameObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().SetPositionAndRotation(position, Euler(0, yaw, 0));
        Camera& camera = cam.AddComponent<Camera>();
        pivot.mCamera = &camera; // weapons aim from the rig's camera
        return camera;
    }

    /// The player as the Player template builds it: humanoid body, animator, capsule, rigid body,
    /// audio source, the controller and its weapon holder with one weapon position. With `mannequin`
    /// the body is the rigged model (as PlayerMannequin has it) instead of the demo humanoid.
    ThirdPersonController& SpawnPlayer(Vector3 position = Vector3(0, 0, 0), float yaw = 0,
                                       bool mannequin = false) {
        GameObject* made = nullptr;
        {
            World::NoWakeScope asleep(world()); // the model's name first, as a level file sets it
            made = &world().CreateGameObject("Player");
            if (mannequin) {
                made->AddComponent<ModelBody>().model = "Mannequin.glb";
                made->AddComponent<Animator>().controller = "CharacterMannequin";
            }
        }
        GameObject& p = *made;
        p.tag = "Player";
        p.SetLayer(LayerMask::NameToLayer("Player"));
        p.transform().SetPositionAndRotation(position, Euler(0, yaw, 0));
        world().Wake(p);
        if (!mannequin) {
            p.AddComponent<HumanoidBody>().createParts = false;
            p.GetComponent<HumanoidBody>()->Build();
            p.AddComponent<Animator>().SetController("Character");
        }
        auto& capsule = p.AddComponent<CapsuleCollider>();
        capsule.SetCenter(Vector3(0, 0.9f, 0));
        capsule.SetRadius(0.3f);
        capsule.SetHeight(1.8f);
        capsule.SetFriction(0);
        auto& body = p.AddComponent<Rigidbody>();
        body.SetMass(100);
        body.SetConstraints(RigidbodyConstraints::FreezeRotation);
        p.AddComponent<AudioSource>();
        auto& c = p.AddComponent<ThirdPersonController>();
        c.WhatIsGround = LayerMask::GetMask({"Default", "Terrain", "Walls"});
        GameObject& holder = world().CreateGameObject("Weapon Holder", &p.transform());
        holder.transform().SetLocalPosition(Vector3(0, 1.4f, 0));
        GameObject& spot = world().CreateGameObject("Rifle Position", &holder.transform());
        spot.transform().SetLocalPosition(Vector3(0.22f, -0.12f, 0.38f));
        holder.AddComponent<WeaponAimRotationCenter>().WeaponPositionTransform.emplace_back(
            &spot.transform());
        c.PivotWeapons = &holder;
        return c;
    }

    /// A carried firearm from a weapon template ("Pistol", "Rifle", ...) in the weapon position,
    /// appended to the character's Weapons. Call before the first tick (start-up puts it away).
    Weapon& AddFirearm(ThirdPersonController& c, const char* templateName, bool unlocked = true) {
        GameObject* prefab = engine.levels().GetTemplate(templateName);
        if (!prefab) throw std::runtime_error(std::string("no template ") + templateName);
        Transform& spot =
            *c.PivotWeapons->GetComponent<WeaponAimRotationCenter>()->WeaponPositionTransform[0];
        GameObject& gun = world().Instantiate(*prefab, &spot, false);
        auto& weapon = *gun.GetComponent<Weapon>();
        weapon.Unlocked = unlocked;
        weapon.WeaponSwitchID = static_cast<int>(c.Weapons.size());
        weapon.WeaponPositionID = 0;
        c.Weapons.emplace_back(&weapon);
        return weapon;
    }

    /// Switches forward until `weapon` is in hand and the hands are on it (WeightIK near 1).
    void DrawFirearm(ThirdPersonController& c, const Weapon& weapon) {
        for (size_t i = 0; i <= c.Weapons.size() && c.WeaponInUse.get() != &weapon; ++i) {
            input().Press(VORN_INPUT_SYSTEM::Buttons::NextWeaponButton);
            Tick();
        }
        Seconds(1);
    }

    /// Ground and camera and player on it.
    ThirdPersonController& FlatCourse(float cameraYaw = 0) {
        Ground();
        SpawnCamera(cameraYaw);
        return SpawnPlayer();
    }

    Engine engine;
    ScriptedInputDevice device;

private:
    std::unique_ptr<InputTable> table_;
};

/// Horizontal speed of the character's body, m/s.
inline float HorizontalSpeed(const ThirdPersonController& c) {
    const Vector3 v = c.GetComponent<Rigidbody>()->velocity();
    return std::sqrt(v.x * v.x + v.z * v.z);
}

} // namespace vorn::test
