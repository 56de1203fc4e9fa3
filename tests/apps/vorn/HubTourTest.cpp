// The headless tour of the Hub, played by its script: the character runs and jumps across the
// course, takes every firearm from the shooting range's table, fires each of them in its own mode,
// reloads each, then rolls and crouches. VORN_TOUR_TRACE=1 prints the state every ten frames, which
// is how the script's times were found.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/vorn/HeadlessRun.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"
#include "game/character/ThirdPersonController.h"
#include "game/weapons/Weapon.h"

namespace vorn {
namespace {

struct FirearmWatch {
    std::string name;
    bool unlocked = false;
    bool fired = false;    ///< the magazine went down
    bool reloaded = false; ///< the magazine was refilled from the reserve after a shot
    int lastMagazine = -1;
};

TEST(HubTour, TheScriptPlaysTheCourseAndEveryFirearm) {
    LogCapture log;
    HeadlessOptions options;
    options.level = "Hub";
    options.frames = 0; // until the script quits
    options.inputScript = "content/tours/Hub.txt";
    const bool trace = std::getenv("VORN_TOUR_TRACE") != nullptr;

    std::array<FirearmWatch, 4> watch;
    float highest = 0.0f, rolledTo = 0.0f;
    bool crouched = false;
    size_t carried = 0;
    int inHand = -1; ///< index of the firearm in hand after the last frame
    // The world ends with the run: everything the assertions need is noted frame by frame.
    options.onFrame = [&](Engine& engine, int frame) {
        auto* player = engine.world().FindObjectOfType<ThirdPersonController>();
        if (!player) return;
        const Vector3 p = player->transform().position();
        highest = std::max(highest, p.y);
        if (player->IsRolling) rolledTo = p.x;
        crouched = crouched || player->IsCrouched;
        carried = player->Weapons.size();
        inHand = -1;
        for (size_t i = 0; i < watch.size() && i < player->Weapons.size(); ++i) {
            const Weapon& w = *player->Weapons[i];
            FirearmWatch& seen = watch[i];
            seen.name = w.WeaponName;
            seen.unlocked = w.Unlocked;
            if (player->WeaponInUse.get() == &w) inHand = static_cast<int>(i);
            if (seen.lastMagazine >= 0 && w.BulletsAmounts < seen.lastMagazine) seen.fired = true;
            if (seen.fired && w.BulletsAmounts == w.BulletsPerMagazine &&
                seen.lastMagazine < w.BulletsAmounts)
                seen.reloaded = true;
            seen.lastMagazine = w.BulletsAmounts;
        }
        if (trace && frame % 10 == 0) {
            std::printf("%4d pos %.2f %.2f %.2f pick=%d armed=%d", frame, p.x, p.y, p.z,
                        player->ToPickupWeapon, player->IsArmed);
            for (auto& w : player->Weapons)
                std::printf(" [%d %d/%d]", w->Unlocked, w->BulletsAmounts, w->TotalBullets);
            std::printf("\n");
        }
    };
    RunSummary summary;
    ASSERT_EQ(RunHeadless(options, summary), 0);
    EXPECT_EQ(log.Count("", LogLevel::Error), 0);
    EXPECT_EQ(log.Count("", LogLevel::Warning), 0);

    EXPECT_GT(highest, 0.5f) << "the running jump";
    EXPECT_NE(rolledTo, 0.0f) << "the roll";
    EXPECT_TRUE(crouched);
    ASSERT_EQ(carried, 4u);
    for (const FirearmWatch& w : watch) {
        SCOPED_TRACE(w.name);
        EXPECT_TRUE(w.unlocked);
        EXPECT_TRUE(w.fired);
        EXPECT_TRUE(w.reloaded);
    }
    EXPECT_EQ(inHand, 3) << "the shotgun is in hand at the end";
}

TEST(HubTour, TheLooseCratesFallIntoAStandingPyramid) {
    HeadlessOptions options;
    options.level = "Hub";
    options.frames = 240;
    float top = 0.0f, bottomLeft = 0.0f, fastest = 1.0f;
    options.onFrame = [&](Engine& engine, int) {
        GameObject* apex = engine.world().Find("World/Crate 6");
        GameObject* corner = engine.world().Find("World/Crate 1");
        if (!apex || !corner) return;
        top = apex->transform().position().y;
        bottomLeft = corner->transform().position().y;
        fastest = 0.0f;
        for (int i = 1; i <= 6; ++i)
            if (GameObject* c = engine.world().Find("World/Crate " + std::to_string(i)))
                fastest = std::max(fastest, Magnitude(c->GetComponent<Rigidbody>()->velocity()));
    };
    RunSummary summary;
    ASSERT_EQ(RunHeadless(options, summary), 0);
    EXPECT_NEAR(top, 2.5f, 0.1f) << "the apex crate rests on the two below it";
    EXPECT_NEAR(bottomLeft, 0.5f, 0.05f);
    EXPECT_LT(fastest, 0.05f) << "the stack has come to rest";
}

} // namespace
} // namespace vorn
