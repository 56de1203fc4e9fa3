// The headless tour of the Hub, played by its script and checked through its state report: the
// character runs and jumps across the course, takes every firearm from the shooting range's table,
// fires each of them in its own mode, reloads each, then rolls and crouches. VORN_TOUR_TRACE=1
// prints the state every ten frames, which is how the script's times were found.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/vorn/HeadlessRun.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"
#include "game/character/ThirdPersonController.h"
#include "game/weapons/Weapon.h"

namespace vorn {
namespace {

/// Plays the whole tour at `dt` seconds per frame and returns its state report.
nlohmann::json PlayTour(float dt, const std::function<void(Engine&, int)>& onFrame = {}) {
    HeadlessOptions options;
    options.level = "Hub";
    options.frames = 0; // until the script quits
    options.dt = dt;
    options.inputScript = "content/tours/Hub.txt";
    options.onFrame = onFrame;
    options.tools.report.file =
        ::testing::TempDir() + "/hub_tour_" + std::to_string(static_cast<int>(std::lround(1 / dt))) + ".json";
    RunSummary summary;
    EXPECT_EQ(RunHeadless(options, summary), 0);
    std::ifstream in(options.tools.report.file);
    return nlohmann::json::parse(in, nullptr, /*allow_exceptions*/ false);
}

TEST(HubTour, TheScriptPlaysTheCourseAndEveryFirearm) {
    LogCapture log;
    const bool trace = std::getenv("VORN_TOUR_TRACE") != nullptr;
    float highest = 0.0f, rolledTo = 0.0f;
    bool crouched = false;
    bool barrelStood = false, barrelBroke = false;
    // What the report does not keep (the jump's height, the roll, the crouch) is noted frame by frame.
    const nlohmann::json report = PlayTour(1.0f / 60.0f, [&](Engine& engine, int frame) {
        auto* player = engine.world().FindObjectOfType<ThirdPersonController>();
        if (!player) return;
        const Vector3 p = player->transform().position();
        highest = std::max(highest, p.y);
        if (player->IsRolling) rolledTo = p.x;
        crouched = crouched || player->IsCrouched;
        const bool standing = engine.world().Find("Destructible Barrel") != nullptr;
        barrelStood = barrelStood || standing;
        barrelBroke = barrelBroke || (barrelStood && !standing && engine.world().Find("BarrelFractured"));
        if (trace && frame % 10 == 0) {
            std::printf("%4d pos %.2f %.2f %.2f pick=%d armed=%d", frame, p.x, p.y, p.z,
                        player->ToPickupWeapon, player->IsArmed);
            for (auto& w : player->Weapons)
                std::printf(" [%d %d/%d]", w->Unlocked, w->BulletsAmounts, w->TotalBullets);
            std::printf("\n");
        }
    });
    ASSERT_TRUE(report.is_object()) << "the report is JSON";
    EXPECT_EQ(log.Count("", LogLevel::Error), 0);
    EXPECT_EQ(log.Count("", LogLevel::Warning), 0);
    EXPECT_EQ(report["errors"], 0);
    EXPECT_EQ(report["warnings"], 0);
    EXPECT_EQ(report["level"], "Hub");

    EXPECT_GT(highest, 0.5f) << "the running jump";
    EXPECT_NE(rolledTo, 0.0f) << "the roll";
    EXPECT_TRUE(crouched);
    const nlohmann::json& player = report["player"];
    ASSERT_TRUE(player.is_object());
    EXPECT_TRUE(player["flags"]["IsCrouched"]) << "the tour ends crouched";
    const nlohmann::json& weapons = player["weapons"];
    ASSERT_EQ(weapons.size(), 4u);
    for (const nlohmann::json& w : weapons) {
        SCOPED_TRACE(w["name"].get<std::string>());
        EXPECT_TRUE(w["unlocked"]);
        EXPECT_GT(w["shots"], 0);
        EXPECT_EQ(w["reloads"], 1);
    }
    EXPECT_EQ(report["outcomes"]["pickups"], 4);
    EXPECT_GT(report["outcomes"]["hits"], 0);
    EXPECT_TRUE(barrelBroke) << "the shotgun breaks the barrel into its fractured pieces";
    EXPECT_EQ(report["outcomes"]["breaks"], 1);
    EXPECT_EQ(player["weapon"]["name"], "Shotgun") << "the shotgun is in hand at the end";
}

// The tour's script is timed in seconds, so it plays the same game at any frame rate: the same
// pick-ups, shots, reloads, hits and breaks, and the character ends where it did at 60 fps.
TEST(HubTour, EndsAlikeAtThirtySixtyHundredTwentyAndTwoHundredFortyFps) {
    const nlohmann::json reference = PlayTour(1.0f / 60.0f);
    ASSERT_TRUE(reference.is_object());
    const nlohmann::json& ref = reference["player"];
    for (const int fps : {30, 120, 240}) {
        SCOPED_TRACE(fps);
        const nlohmann::json report = PlayTour(1.0f / static_cast<float>(fps));
        ASSERT_TRUE(report.is_object());
        EXPECT_EQ(report["errors"], 0);
        EXPECT_EQ(report["outcomes"], reference["outcomes"]);
        const nlohmann::json& player = report["player"];
        ASSERT_EQ(player["weapons"].size(), ref["weapons"].size());
        for (std::size_t i = 0; i < ref["weapons"].size(); ++i) {
            for (const char* key : {"unlocked", "shots", "reloads", "magazine", "reserve"})
                EXPECT_EQ(player["weapons"][i][key], ref["weapons"][i][key])
                    << ref["weapons"][i]["name"] << " " << key;
        }
        EXPECT_EQ(player["weapon"]["name"], ref["weapon"]["name"]);
        float distance = 0.0f;
        for (int a = 0; a < 3; ++a) {
            const float d = player["position"][a].get<float>() - ref["position"][a].get<float>();
            distance += d * d;
        }
        EXPECT_LT(std::sqrt(distance), 0.25f) << player["position"] << " against " << ref["position"];
        const float turn =
            std::fmod(std::abs(player["heading"].get<float>() - ref["heading"].get<float>()), 360.0f);
        EXPECT_LT(std::min(turn, 360.0f - turn), 5.0f) << player["heading"] << " against " << ref["heading"];
    }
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
