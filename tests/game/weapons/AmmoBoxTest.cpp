// AmmoBox: refills the firearm in hand of the character walking into it.

#include <gtest/gtest.h>

#include "game/character/ThirdPersonController.h"
#include "game/weapons/AmmoBox.h"
#include "tests/game/weapons/WeaponsFixture.h"

namespace vorn::test {
namespace {

/// The character's state only; the test sets IsArmed and WeaponInUse.
class StandInCharacter : public ThirdPersonController {
public:
    // The empty overrides keep the controller's own logic from running, so the state that Range
    // sets stays as set until the box changes it.
    void Start() override {}
    void Update() override {}
    void FixedUpdate() override {}
    void OnAnimatorMove() override {}
    void OnAnimatorIK(int) override {}
    void OnTriggerEnter(Collider&) override {}
    void OnTriggerExit(Collider&) override {}
    void OnCollisionEnter(const Collision&) override {}
};

// The world is declared first because the constructor builds everything inside it. The raw
// pointers are borrowed, and `box` must not be followed once the box has been removed.
struct Range {
    WeaponsWorld w{0.02f};
    StandInCharacter* player = nullptr;
    Weapon* weapon = nullptr;
    AmmoBox* box = nullptr;

    Range(int weaponId, int boxId, const char* tag = "Player", bool armed = true) {
        GameObject& p = w.world().CreateGameObject("Player");
        p.tag = tag;
        p.SetLayer(LayerMask::NameToLayer("Player"));
        p.transform().SetPosition(Vector3(0, 0, -5));
        p.AddComponent<CapsuleCollider>().SetRadius(0.3f);
        // Range builds no floor, so with gravity the body would drop away from the height of the
        // box.
        p.AddComponent<Rigidbody>().SetUseGravity(false);
        player = &p.AddComponent<StandInCharacter>();
        weapon = &w.SpawnWeapon(WeaponFireMode::Auto);
        weapon->WeaponSwitchID = weaponId;
        weapon->TotalBullets = 10;
        player->IsArmed = armed;
        player->WeaponInUse = weapon;

        GameObject& b = w.world().CreateGameObject("Ammo");
        b.AddComponent<BoxCollider>().SetIsTrigger(true);
        box = &b.AddComponent<AmmoBox>();
        box->WeaponSwitchID = boxId;
        // One step with the player still 5 m away, so the first walk begins outside the trigger.
        w.Tick();
    }
    /// Into the box and out again.
    void WalkThrough() {
        // The box sits at the origin. Stepping on both sides of the move lets physics see an entry
        // and then an exit, so the next call counts as a new entry.
        player->transform().SetPosition(Vector3(0, 0, 0));
        w.Tick(3);
        player->transform().SetPosition(Vector3(0, 0, -5));
        w.Tick(3);
    }
};

TEST(AmmoBox, RefillsByTheRulesOfItsFirearmNumber) {
    struct Case {
        const char* what;
        int weaponId, boxId;
        const char* tag;
        bool armed;
        int entries;
        // The starting 10 plus 32 per refill: three entries give 106, while the -1/-1 row expects
        // 74 from a single entry.
        int expectReserve;
        bool boxStays;
    };
    const Case cases[] = {
        {"any firearm: every entry, box stays", 0, -1, "Player", true, 3, 10 + 3 * 32, true},
        {"this firearm: once, box gone", 0, 0, "Player", true, 2, 10 + 32, false},
        {"another firearm in hand: nothing", 0, 1, "Player", true, 2, 10, true},
        {"unarmed: nothing", 0, -1, "Player", false, 1, 10, true},
        {"not the player: nothing", 0, -1, "Untagged", true, 1, 10, true},
        {"firearm numbered -1 meets a box for any: twice, box gone", -1, -1, "Player", true, 1, 10 + 2 * 32,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world per case, so neither reserve nor a removed box carries over.
        Range r(c.weaponId, c.boxId, c.tag, c.armed);
        // Taken before walking, since the box may be gone afterwards; the reference then tests
        // false.
        const Ref<GameObject> box = &r.box->gameObject();
        // In the "once" row the second walk must add nothing: the reserve stays at 42, not 74.
        for (int i = 0; i < c.entries; ++i)
            r.WalkThrough();
        EXPECT_EQ(r.weapon->TotalBullets, c.expectReserve);
        EXPECT_EQ(static_cast<bool>(box), c.boxStays);
    }
}

} // namespace
} // namespace vorn::test
