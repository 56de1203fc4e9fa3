#pragma once
// A headless world for the firearm tests: physics, silent audio, headless rendering, the orbit rig
// (its own steps off, so the camera stays where the test puts it), the weapon holder with one
// weapon position, and builders for firearms, bullets and walls. Templates are made in code with
// known settings; the content templates have their own test.

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioModule.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/Scene.h"
#include "game/camera/CamPivotController.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponAimRotationCenter.h"

namespace vorn::test {

class WeaponsWorld {
public:
    explicit WeaponsWorld(float frame = 1.0f / 32.0f) : frame_(frame), engine(EngineSettings{true, true}) {
        engine.AddModule<PhysicsModule>(engine);
        AudioSettings audio;
        audio.backend = AudioBackend::Silent;
        engine.AddModule<AudioModule>(engine, audio);
        engine.AddModule<RenderModule>(engine);

        GameObject& rigObject = world().CreateGameObject("Camera Rig");
        rig = &rigObject.AddComponent<CamPivotController>();
        rig->set_enabled(false);
        GameObject& cam = world().CreateGameObject("Main Camera", &rigObject.transform());
        cam.tag = "MainCamera";
        camera = &cam.AddComponent<Camera>();
        rig->mCamera = camera;

        GameObject& holderObject = world().CreateGameObject("Weapon Holder");
        holderObject.transform().SetPosition(Vector3(0.3f, 1.4f, 0));
        holder = &holderObject.AddComponent<WeaponAimRotationCenter>();
        GameObject& position = world().CreateGameObject("Position 0", &holderObject.transform());
        position.transform().SetLocalPosition(Vector3(0.2f, -0.1f, 0.4f));
        weaponPosition = &position.transform();
        holder->WeaponPositionTransform.push_back(weaponPosition);
    }

    World& world() { return engine.world(); }
    float frame() const { return frame_; }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.Tick(frame_);
    }
    void Seconds(float s) { Tick(static_cast<int>(s / frame_ + 0.5f)); }

    /// Puts the camera at `position` looking along Euler `euler`.
    void PlaceCamera(Vector3 position, Vector3 euler = Vector3(0, 0, 0)) {
        camera->transform().SetPositionAndRotation(position, Euler(euler));
    }
    /// Origin of the weapons' aim ray.
    Vector3 AimOrigin() const {
        const Transform& t = camera->transform();
        return t.position() + t.forward() * (0.5f * rig->Distance);
    }

    static constexpr const char* kTypeNames[] = {"Physics", "Calculated", "Teleport"};

    /// A bullet template: sphere collider, rigid body, Bullet (impact effect "Impact", hole "Hole").
    GameObject& BulletTemplate(BulletMovementType type, float velocity,
                               const std::string& name = "TestBullet") {
        const std::string text =
            R"({"objects": [{"name": ")" + name + R"(", "tag": "Bullet", "layer": "Ignore Raycast",
            "components": [{"type": "SphereCollider", "radius": 0.02}, {"type": "Rigidbody", "mass": 0.02},
                           {"type": "Bullet", "BulletVelocity": )" +
            std::to_string(velocity) + R"(, "MovementType": ")" + kTypeNames[static_cast<int>(type)] +
            R"(",
                            "DestroyBulletParticle": {"template": "Impact"}, "BulletHole": {"template": "Hole"}}]}]})";
        return Template(text, name);
    }
    /// A template of one empty object named `name` (flash, casing, impact, hole).
    GameObject& Marker(const std::string& name) {
        return Template(R"({"objects": [{"name": ")" + name + R"("}]})", name);
    }
    GameObject& Template(const std::string& text, const std::string& name) {
        if (GameObject* existing = world().FindTemplate(name)) return *existing;
        if (name != "Impact" && name != "Hole") {
            Marker("Impact");
            Marker("Hole");
        }
        auto error = engine.levels().AddTemplateText(text, name + ".json", name);
        EXPECT_FALSE(error) << error->ToString();
        return *engine.levels().GetTemplate(name);
    }

    /// A firearm on the weapon position, with a muzzle, a slide and an audio source.
    Weapon& SpawnWeapon(WeaponFireMode mode, GameObject* bulletTemplate = nullptr) {
        GameObject& w = world().CreateGameObject("Firearm", weaponPosition);
        w.AddComponent<AudioSource>();
        GameObject& muzzle = world().CreateGameObject("Muzzle", &w.transform());
        muzzle.transform().SetLocalPosition(Vector3(0, 0.05f, 0.3f));
        GameObject& slide = world().CreateGameObject("Slide", &w.transform());
        slide.transform().SetLocalPosition(Vector3(0, 0.06f, 0.1f));
        Weapon& weapon = w.AddComponent<Weapon>();
        weapon.FireMode = mode;
        weapon.BulletPrefab =
            bulletTemplate ? bulletTemplate : &BulletTemplate(BulletMovementType::Calculated, 100);
        weapon.MuzzleFlashParticlePrefab = &Marker("Flash");
        weapon.BulletCasingPrefab = &Marker("Casing");
        weapon.Shoot_Position = &muzzle.transform();
        weapon.GunSlider = &slide.transform();
        weapon.SliderMovementOffset = 0.03f;
        weapon.ShootAudio = "gunshot";
        weapon.ReloadAudio = "reload_click";
        weapon.CrosshairHitMask = LayerMask::Everything();
        return weapon;
    }

    /// A static box wall on layer "Walls".
    GameObject& Wall(const std::string& name, Vector3 centre, Vector3 size) {
        GameObject& wall = world().CreateGameObject(name);
        wall.SetLayer(LayerMask::NameToLayer("Walls"));
        wall.transform().SetPosition(centre);
        wall.AddComponent<BoxCollider>().SetSize(size);
        return wall;
    }

    /// Copies of the template named `name` alive in the scene.
    int CountNamed(const std::string& name) {
        int n = 0;
        world().ForEachObject([&](GameObject& o) { n += o.name == name ? 1 : 0; });
        return n;
    }
    GameObject* FindNamed(const std::string& name) {
        GameObject* found = nullptr;
        world().ForEachObject([&](GameObject& o) {
            if (!found && o.name == name) found = &o;
        });
        return found;
    }
    int CountBullets() {
        std::vector<Bullet*> bullets;
        world().FindObjectsOfType(bullets);
        return static_cast<int>(bullets.size());
    }

    /// A bullet spawned the way a weapon does it: copy, aim point and normal, timed removal.
    Bullet& FireBullet(GameObject& bulletTemplate, Vector3 from, Vector3 direction,
                       Vector3 aimPoint = Vector3(0), Vector3 aimNormal = Vector3(0)) {
        GameObject& copy = world().Instantiate(bulletTemplate, from, LookRotation(direction));
        Bullet& bullet = *copy.GetComponent<Bullet>();
        bullet.FinalPoint = aimPoint;
        bullet.DestroyBulletRotation = aimNormal;
        world().Destroy(copy, Weapon::kBulletLifetime);
        return bullet;
    }

private:
    float frame_;

public:
    Engine engine;
    CamPivotController* rig = nullptr;
    Camera* camera = nullptr;
    WeaponAimRotationCenter* holder = nullptr;
    Transform* weaponPosition = nullptr;
};

} // namespace vorn::test
