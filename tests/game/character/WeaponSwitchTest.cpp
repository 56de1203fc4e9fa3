// Weapon switching from the input step: buttons, mouse wheel, owned and unowned firearms.

#include <gtest/gtest.h>

#include "game/weapons/Weapon.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {
namespace {

using B = VORN_INPUT_SYSTEM::Buttons;

struct Armoury {
    // Owns everything the two pointers below refer to, so these stay usable only as long as the
    // Armoury itself.
    GameWorld w;
    ThirdPersonController* c = nullptr;
    std::vector<Weapon*> guns;

    // Hangs bare Weapon components on child objects of the player and enters them in Weapons
    // before the first tick, so that start-up finds them already carried. The order of the list
    // gives the WeaponID values.
    explicit Armoury(std::initializer_list<bool> owned) {
        w.Ground();
        w.SpawnCamera();
        c = &w.SpawnPlayer();
        for (bool unlocked : owned) {
            GameObject& g = w.world().CreateGameObject("Gun " + std::to_string(guns.size()), &c->transform());
            g.AddComponent<BoxCollider>();
            auto& weapon = g.AddComponent<Weapon>();
            weapon.Unlocked = unlocked;
            guns.push_back(&weapon);
            c->Weapons.emplace_back(&weapon);
        }
        w.Tick(2);
    }
    std::vector<bool> Active() const {
        std::vector<bool> out;
        for (Weapon* g : guns)
            out.push_back(g->gameObject().activeSelf());
        return out;
    }
};

TEST(WeaponSwitch, StartUpPutsCarriedFirearmsAway) {
    Armoury a({true, true});
    EXPECT_EQ(a.Active(), (std::vector<bool>{false, false}));
    EXPECT_FALSE(a.guns[0]->GetComponent<BoxCollider>()->enabled());
    EXPECT_EQ(a.guns[0]->gameObject().layer(), 0);
}

TEST(WeaponSwitch, ButtonsSkipUnownedFirearmsAndPassThroughUnarmed) {
    Armoury a({false, true, false});
    ThirdPersonController& c = *a.c;
    a.w.input().Press(B::NextWeaponButton);
    a.w.Tick();
    EXPECT_EQ(c.WeaponID, 1);
    EXPECT_EQ(c.WeaponInUse.get(), a.guns[1]);
    EXPECT_TRUE(c.IsArmed);
    EXPECT_EQ(a.Active(), (std::vector<bool>{false, true, false}));

    a.w.input().Press(B::NextWeaponButton);
    a.w.Tick();
    EXPECT_EQ(c.WeaponID, -1);
    EXPECT_FALSE(c.WeaponInUse);
    EXPECT_FALSE(c.IsArmed);
    EXPECT_EQ(a.Active(), (std::vector<bool>{false, false, false}));

    // Goes forward to 1 once more and then back. Firearm 0 is not owned, so the step back passes
    // it and ends unarmed.
    a.w.input().Press(B::NextWeaponButton);
    a.w.Tick();
    a.w.input().Press(B::PreviousWeaponButton);
    a.w.Tick();
    EXPECT_EQ(c.WeaponID, -1);

    // A step back from unarmed has nowhere to go, yet the attempt still ends aiming.
    c.IsAiming = true;
    a.w.input().Press(B::PreviousWeaponButton);
    a.w.Tick();
    EXPECT_EQ(c.WeaponID, -1);
    EXPECT_FALSE(c.IsAiming);
}

TEST(WeaponSwitch, WheelStopsAtTheEndsButtonsWrapToUnarmed) {
    Armoury a({true, true});
    ThirdPersonController& c = *a.c;
    // Three notches for two firearms: -1 to 0, 0 to 1, and a third that changes nothing. The
    // button pressed afterwards goes from 1 to unarmed, which the wheel does not do.
    for (int i = 0; i < 3; ++i) {
        a.w.device.Scroll(1); // 0.1 per notch
        a.w.Tick();
    }
    EXPECT_EQ(c.WeaponID, 1);
    a.w.input().Press(B::NextWeaponButton);
    a.w.Tick();
    EXPECT_EQ(c.WeaponID, -1);
    a.w.device.Scroll(-1);
    a.w.Tick();
    EXPECT_EQ(c.WeaponID, -1);
}

TEST(WeaponSwitch, ReloadingBlocksTheSwitch) {
    Armoury a({true});
    ThirdPersonController& c = *a.c;
    // A reload keeps the firearm from changing, but the request itself still ends aiming, so the
    // two effects are checked apart.
    c.IsReloading = true;
    c.IsAiming = true;
    a.w.input().Press(B::NextWeaponButton);
    a.w.Tick();
    EXPECT_EQ(c.WeaponID, -1);
    EXPECT_FALSE(c.IsAiming);
}

} // namespace
} // namespace vorn::test
