// The Hub's reset after a death in the ragdoll: a ragdolled player that falls into a dead zone or
// out of the level dies and the level starts again, as it does for the character's own body.

#include <gtest/gtest.h>

#include <string>

#include "apps/vorn/Modules.h"
#include "apps/vorn/MonkeyAds.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/ThirdPersonController.h"

namespace vorn::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct FallCase {
    const char* name;
    Vector3 at;           ///< where the ragdoll starts
    const char* disabled; ///< a Hub object switched off first, or null
};

class RagdollFall : public ::testing::TestWithParam<FallCase> {};

TEST_P(RagdollFall, KillsTheRagdolledPlayerAndResetsTheLevel) {
    const FallCase& c = GetParam();
    Engine engine(EngineSettings{true, true});
    AddGameModules(engine);
    engine.AddModule<GameClockAds>(1);
    ScriptedInputDevice device;
    engine.input().SetDevice(&device);
    ASSERT_FALSE(engine.levels().LoadLevel("Hub").has_value());
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            engine.Tick(kFrame);
    };
    frames(30);
    World& world = engine.world();
    if (c.disabled) {
        GameObject* object = world.Find(c.disabled);
        ASSERT_NE(object, nullptr) << c.disabled;
        object->SetActive(false);
    }
    auto* player = world.FindObjectOfType<ThirdPersonController>();
    ASSERT_NE(player, nullptr);
    const ObjectId first = player->id();
    auto* ragdoll = player->GetComponent<AdvancedRagdollController>();
    ASSERT_NE(ragdoll, nullptr);
    // Thrown: the body is in its ragdoll (as a ragdoll zone leaves it) where it starts falling.
    player->transform().SetPosition(c.at);
    frames(1);
    ragdoll->State = RagdollState::Ragdolled;

    int deathFrame = -1;
    for (int frame = 0; frame < 60 * 60 && player && player->id() == first; ++frame) {
        frames(1);
        player = world.FindObjectOfType<ThirdPersonController>();
        if (!player || player->id() != first) break;
        if (player->IsDead && deathFrame < 0) deathFrame = frame;
        ASSERT_GT(player->transform().position().y, -200.0f) << "fell on and on at frame " << frame;
    }
    // At the contact, not after the body has come to rest and got up again (some seconds later).
    EXPECT_GE(deathFrame, 0);
    EXPECT_LT(deathFrame, 4 * 60);
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->id(), first) << "the level was not reset";
    EXPECT_FALSE(player->IsDead);
    engine.input().SetDevice(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Hub, RagdollFall,
    ::testing::Values(FallCase{"IntoThePitsDeadFloor", Vector3(30, 0.5f, 0), nullptr},
                      FallCase{"OverTheWallIntoTheFallCatcher", Vector3(50, 3, 0), nullptr},
                      FallCase{"OverTheWallWithNoDeadZoneBelow", Vector3(50, 3, 0), "World/Fall Catcher"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn::test
