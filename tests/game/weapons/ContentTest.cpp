// The firearm content: templates load, each firearm is set up as its role needs, the shooting
// range holds the pick-ups and boxes, and the real templates fire, hit and leave holes.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/render/Render.h"
#include "game/weapons/AmmoBox.h"
#include "tests/game/weapons/WeaponsFixture.h"

namespace vorn::test {
namespace {

struct Firearm {
    const char* name;
    const char* pickup;
    WeaponFireMode mode;
    WeaponAimMode aim;
    int switchId;
};
const Firearm kFirearms[] = {
    {"Pistol", "PistolPickup", WeaponFireMode::SemiAuto, WeaponAimMode::CameraApproach, 0},
    {"Rifle", "RiflePickup", WeaponFireMode::Auto, WeaponAimMode::CameraApproach, 1},
    {"SniperRifle", "SniperRiflePickup", WeaponFireMode::BoltAction, WeaponAimMode::Scope, 2},
    {"Shotgun", "ShotgunPickup", WeaponFireMode::Shotgun, WeaponAimMode::CameraApproach, 3},
};

// Returns the template itself, not a copy, so callers instantiate it before they change or run
// anything.
GameObject& Load(WeaponsWorld& w, const std::string& name) {
    GameObject* t = nullptr;
    auto error = w.engine.levels().LoadTemplate(name, t);
    // The streamed message is evaluated only when the expectation fails, so the error is
    // dereferenced only when there is one.
    EXPECT_FALSE(error) << error->ToString();
    // A fatal gtest assertion cannot be used in a function that returns a value; throwing ends the
    // test before a null template is used.
    if (!t) throw std::runtime_error("template " + name + " missing");
    return *t;
}

// Reports every offending record as a failure of its own, so its text appears in the output, and
// returns the count for the caller to compare with zero.
int ErrorsAndWarnings(const LogCapture& log) {
    int n = 0;
    for (const LogRecord& r : log.Records()) {
        if (r.level == LogLevel::Error || r.level == LogLevel::Warning) {
            ADD_FAILURE() << r.message;
            ++n;
        }
    }
    return n;
}

TEST(WeaponContent, FirearmsAndTheirPickupsAreSetUpForTheirRoles) {
    WeaponsWorld w;
    for (const Firearm& f : kFirearms) {
        SCOPED_TRACE(f.name);
        const GameObject& root = Load(w, f.name);
        const Weapon* weapon = root.GetComponent<Weapon>();
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->FireMode, f.mode);
        EXPECT_EQ(weapon->AimMode, f.aim);
        EXPECT_EQ(weapon->WeaponSwitchID, f.switchId);
        EXPECT_EQ(weapon->WeaponPositionID, 0) << "the Player's holder has one weapon position";
        ASSERT_TRUE(weapon->Shoot_Position.get());
        // The muzzle must be part of the firearm's own hierarchy, or it would not follow the
        // firearm as it moves; the same holds for the slide.
        EXPECT_TRUE(weapon->Shoot_Position->IsChildOf(root.transform()));
        ASSERT_TRUE(weapon->GunSlider.get());
        EXPECT_TRUE(weapon->GunSlider->IsChildOf(root.transform()));
        ASSERT_TRUE(weapon->BulletPrefab.get());
        EXPECT_NE(weapon->BulletPrefab->GetComponent<Bullet>(), nullptr);
        // Bullets pass through objects with this tag, which keeps shots fired close together from
        // stopping on each other.
        EXPECT_TRUE(weapon->BulletPrefab->CompareTag("Bullet"));
        EXPECT_TRUE(weapon->MuzzleFlashParticlePrefab.get());
        EXPECT_TRUE(weapon->BulletCasingPrefab.get());
        EXPECT_FALSE(weapon->ShootAudio.empty());
        EXPECT_FALSE(weapon->ReloadAudio.empty());
        EXPECT_NE(root.GetComponent<AudioSource>(), nullptr);
        std::vector<MeshRenderer*> parts;
        root.GetComponentsInChildren(parts, true);
        EXPECT_GE(parts.size(), 3u) << "a visible model";
        if (f.aim == WeaponAimMode::Scope) {
            EXPECT_EQ(weapon->ScopeTexture, "ScopeOverlay");
            // The scope is referred to by name only, so a misspelt or missing sprite would not
            // show up until someone aimed.
            EXPECT_TRUE(Sprites::Exists(weapon->ScopeTexture));
        }

        const GameObject& pickup = Load(w, f.pickup);
        const Weapon* lying = pickup.GetComponent<Weapon>();
        ASSERT_NE(lying, nullptr);
        EXPECT_EQ(pickup.layer(), 14);
        EXPECT_NE(pickup.GetComponent<Collider>(), nullptr);
        // The switch ID is what links a pick-up to the carried firearm it belongs to, so both
        // templates must agree with the table.
        EXPECT_EQ(lying->WeaponSwitchID, f.switchId);
        EXPECT_GT(lying->BulletsAmounts, 0);
        EXPECT_FALSE(lying->GenerateProceduralAnimation)
            << "a pick-up must not move the carried weapon's position";
    }
    // Four bullet templates are expected to cover three movement types, so one type comes twice;
    // the set drops the repeat and its size counts distinct types.
    std::set<BulletMovementType> types;
    for (const char* name : {"BulletPhysics", "BulletPellet", "BulletCalculated", "BulletTeleport"}) {
        const GameObject& bullet = Load(w, name);
        EXPECT_TRUE(bullet.CompareTag("Bullet")) << name;
        EXPECT_NE(bullet.GetComponent<Rigidbody>(), nullptr) << name;
        EXPECT_NE(bullet.GetComponent<Collider>(), nullptr) << name;
        types.insert(bullet.GetComponent<Bullet>()->MovementType);
    }
    EXPECT_EQ(types.size(), 3u) << "every movement type has a bullet";
}

TEST(WeaponContent, ShootingRangeHoldsFourPickupsAndBothKindsOfAmmunitionAndRunsCleanly) {
    WeaponsWorld w(0.02f);
    LogCapture log;
    GameObject& range = w.world().Instantiate(Load(w, "ShootingRange"), Vector3(0), QuaternionIdentity());
    // 30 steps are 0.6 s, in which an unsupported body would fall about 1.8 m, far outside the 5
    // cm allowed for the height check below.
    w.Tick(30);
    std::vector<Weapon*> weapons;
    range.GetComponentsInChildren(weapons);
    // A set, so the order of the pick-ups in the range's hierarchy does not matter.
    std::set<int> ids;
    for (const Weapon* weapon : weapons) {
        EXPECT_EQ(weapon->gameObject().layer(), 14);
        ids.insert(weapon->WeaponSwitchID);
    }
    EXPECT_EQ(ids, (std::set<int>{0, 1, 2, 3}));
    std::vector<AmmoBox*> boxes;
    range.GetComponentsInChildren(boxes);
    // A WeaponSwitchID of -1 marks a box for any firearm; other values tie the box to one of them.
    // The range must offer both kinds.
    bool any = false, specific = false;
    for (const AmmoBox* box : boxes)
        (box->WeaponSwitchID == -1 ? any : specific) = true;
    EXPECT_TRUE(any);
    EXPECT_TRUE(specific);
    for (const Weapon* weapon : weapons)
        EXPECT_NEAR(weapon->transform().position().y, 1.19f, 0.05f) << "lying on the counter, not fallen";
    EXPECT_EQ(ErrorsAndWarnings(log), 0);
}

TEST(WeaponContent, EachFirearmFiresDownTheRangeAndMarksWhatItHits) {
    for (const Firearm& f : kFirearms) {
        SCOPED_TRACE(f.name);
        // A fresh world for each firearm, so holes, effects and log records of one cannot be
        // counted for the next.
        WeaponsWorld w(0.02f);
        LogCapture log;
        GameObject& range = w.world().Instantiate(Load(w, "ShootingRange"), Vector3(0), QuaternionIdentity());
        w.PlaceCamera(Vector3(0.5f, 1.7f, -2.5f), Vector3(-2, 0, 0)); // over the table, toward the back wall
        GameObject& firearm = w.world().Instantiate(Load(w, f.name), w.weaponPosition, false);
        Weapon& weapon = *firearm.GetComponent<Weapon>();
        // Set on the instance here, so that the crosshair's aim point is found on these layers.
        weapon.CrosshairHitMask = LayerMask::GetMask({"Default", "Terrain", "Walls"});
        w.Tick();
        ASSERT_TRUE(weapon.CanShoot);
        // Fires directly, without the player's controller, after the tick that lets the new
        // firearm become ready.
        weapon.Shot();
        int impacts = 0; // the effect removes itself after its sparks
        // 50 frames are 1 s of flight. The highest count seen is kept, because the effect may be
        // gone again by the last frame.
        for (int frame = 0; frame < 50; ++frame) {
            w.Tick();
            impacts = std::max(impacts, w.CountNamed("ImpactEffect"));
        }
        EXPECT_GE(impacts, 1);
        const bool physical =
            weapon.BulletPrefab->GetComponent<Bullet>()->MovementType == BulletMovementType::Physics;
        std::vector<GameObject*> holes;
        w.world().ForEachObject([&](GameObject& o) {
            if (o.name == "BulletHole") holes.push_back(&o);
        });
        if (physical) {
            EXPECT_TRUE(holes.empty());
        } else {
            // Guards the access to the first element: exactly one shot must leave exactly one
            // hole.
            ASSERT_EQ(holes.size(), 1u);
            ASSERT_NE(holes[0]->transform().parent(), nullptr);
            EXPECT_TRUE(holes[0]->transform().IsChildOf(range.transform())) << "left in a range object";
        }
        // After the second has passed, each bullet must have hit or been removed; one still flying
        // would mean that it missed the range.
        EXPECT_EQ(w.CountBullets(), 0);
        EXPECT_EQ(ErrorsAndWarnings(log), 0);
    }
}

} // namespace
} // namespace vorn::test
