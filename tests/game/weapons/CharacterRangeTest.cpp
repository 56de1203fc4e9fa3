// The firearm content in the hands of the real character on the shooting range: pick-ups,
// switching, each fire mode through the controller's input step, reloads by animation event.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/flow/GameManagerAndUI.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Weapon.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {
namespace {

using Button = InputTable::Buttons;

/// The manager's scheme flag only: the camera rig reads it; the HUD is not part of this test.
class StandInManager : public GameManagerAndUI {
public:
    // The three empty overrides keep the base class's set-up and frame work from running while the
    // component can still be found in the world.
    void Awake() override {}
    void Start() override {}
    void Update() override {}
};

// Holds a world with the real player, camera rig and range. The plain pointers refer to objects in
// g's world, so they are valid only while g lives and those objects are not destroyed.
struct CharacterOnRange {
    GameWorld g;
    ThirdPersonController* player = nullptr;
    Camera* camera = nullptr;
    GameObject* range = nullptr;

    CharacterOnRange() {
        World& world = g.world();
        g.Ground();
        // The orbit rig's own steps are off: the test points the camera itself.
        world.CreateGameObject("Game Manager").AddComponent<StandInManager>();
        GameObject& rig =
            world.Instantiate(Template("CameraRig"), Vector3(0, 1.4f, -3), QuaternionIdentity());
        auto* pivot = rig.GetComponent<CamPivotController>();
        pivot->set_enabled(false);
        camera = rig.GetComponentInChildren<Camera>();
        // Set by hand while the pivot is disabled, so the rig still refers to the camera that
        // Look() moves.
        pivot->mCamera = camera;
        range = &world.Instantiate(Template("ShootingRange"), Vector3(0), QuaternionIdentity());
        GameObject& p = world.Instantiate(Template("Player"), Vector3(0, 0, -0.6f), QuaternionIdentity());
        player = p.GetComponent<ThirdPersonController>();
        Transform* position = p.transform().Find("Weapon Holder/Rifle Position");
        // This order fixes the index of each firearm in Weapons: Carried(0) is the pistol and
        // Carried(3) the shotgun. The pick-up list in the test follows the same order.
        for (const char* name : {"Pistol", "Rifle", "SniperRifle", "Shotgun"})
            player->Weapons.push_back(
                world.Instantiate(Template(name), position, false).GetComponent<Weapon>());
        g.Tick(10);
    }
    // The result is dereferenced unchecked, so the name must be one that GetTemplate can return.
    GameObject& Template(const std::string& name) { return *g.engine.levels().GetTemplate(name); }
    void Look(Vector3 from, Vector3 at) {
        camera->transform().SetPosition(from);
        camera->transform().LookAt(at);
    }
    Weapon& Carried(int i) { return *player->Weapons[static_cast<size_t>(i)]; }
    int Named(const std::string& name) {
        int n = 0;
        g.world().ForEachObject([&](GameObject& o) { n += o.name == name ? 1 : 0; });
        return n;
    }
    // The pointers serve as identities for a before-and-after comparison; they are not
    // dereferenced.
    std::set<const GameObject*> Holes() {
        std::set<const GameObject*> holes;
        g.world().ForEachObject([&](GameObject& o) {
            if (o.name == "BulletHole") holes.insert(&o);
        });
        return holes;
    }
};

TEST(WeaponsWithTheCharacter, PicksUpFiresEachModeAndReloadsOnTheRange) {
    CharacterOnRange r;
    const char* pickups[] = {"Pistol Pickup", "Rifle Pickup", "Sniper Rifle Pickup", "Shotgun Pickup"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(pickups[i]);
        GameObject* pickup = r.range->transform().Find(pickups[i])
                                 ? &r.range->transform().Find(pickups[i])->gameObject()
                                 : nullptr;
        ASSERT_NE(pickup, nullptr);
        // The pick-up removes itself when taken, so its end is watched through a Ref, and the
        // amounts are read before the button is tapped.
        const Ref<GameObject> lying = pickup;
        const int gives = pickup->GetComponent<Weapon>()->BulletsAmounts;
        const int reserve = r.Carried(i).TotalBullets;
        const Vector3 at = pickup->transform().position();
        // The camera stands 1.2 m above and 1.4 m in front of the pick-up and looks straight at
        // it, since what the player can take depends on where the camera looks.
        r.Look(at + Vector3(0, 1.2f, -1.4f), at);
        // The controller needs one step to notice the pick-up; only then can the tap in the next
        // step take it.
        r.g.Tick();
        EXPECT_TRUE(r.player->ToPickupWeapon);
        r.g.input().Tap(Button::PickupButton);
        r.g.Tick();
        EXPECT_TRUE(r.Carried(i).Unlocked);
        EXPECT_EQ(r.Carried(i).TotalBullets, reserve + gives);
        // The object is checked one frame after the transfer, which gives its destruction time to
        // complete.
        r.g.Tick();
        EXPECT_FALSE(lying);
    }

    r.Look(Vector3(0.6f, 1.7f, -3), Vector3(0.6f, 1.6f, 17));
    for (int i = 0; i < 4; ++i) {
        // The first tap brings out the firearm at index 0, and each further tap the next one, so
        // the loop index names the expected firearm.
        r.g.input().Tap(Button::NextWeaponButton);
        r.g.Tick(20); // the hands settle on the firearm before it may fire
        Weapon& w = r.Carried(i);
        SCOPED_TRACE(w.WeaponName);
        ASSERT_EQ(r.player->WeaponInUse.get(), &w);
        const int full = w.BulletsAmounts;
        const std::set<const GameObject*> holesBefore = r.Holes();
        // Held for 40 frames, 0.8 s, so that the fire mode alone decides how many shots follow.
        r.g.input().Press(Button::ShotButton);
        r.g.Tick(40);
        r.g.input().Release(Button::ShotButton);
        r.g.Tick();
        EXPECT_LT(w.BulletsAmounts, full);
        if (w.FireMode == WeaponFireMode::Auto) {
            EXPECT_LE(w.BulletsAmounts, full - 5) << "automatic fire";
        }
        if (w.FireMode == WeaponFireMode::BoltAction) {
            EXPECT_EQ(w.BulletsAmounts, full - 1) << "one shot per bolt cycle within 0.8 s";
            EXPECT_GE(r.Named("CasingRifle"), 1) << "the bolt animation ejects the casing";
        }
        if (w.BulletPrefab->GetComponent<Bullet>()->MovementType != BulletMovementType::Physics) {
            // Counts holes that were not there before the burst. Comparing totals would mislead if
            // older holes expired meanwhile.
            int fresh = 0;
            for (const GameObject* hole : r.Holes())
                fresh += holesBefore.count(hole) ? 0 : 1;
            EXPECT_GT(fresh, 0) << "the range keeps the holes";
        }

        // Read after the firing, so that only the reload changes it.
        const int reserve = w.TotalBullets;
        r.g.Tick(60); // any bolt or pump animation ends
        r.g.input().Tap(Button::ReloadButton);
        // The reload is completed by an animation event, so it needs time to play out rather than
        // a single frame.
        r.g.Seconds(3);
        EXPECT_FALSE(r.player->IsReloading);
        EXPECT_EQ(w.BulletsAmounts, w.BulletsPerMagazine);
        // A reload costs a whole magazine whatever was left in the old one: with 12 per magazine
        // and 9 remaining, the reserve still drops by 12.
        EXPECT_EQ(w.TotalBullets, reserve - w.BulletsPerMagazine);
    }
}

} // namespace
} // namespace vorn::test
