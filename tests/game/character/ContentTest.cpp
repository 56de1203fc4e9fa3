// The Player template and the Hub level load and the character works in them.

#include <gtest/gtest.h>

#include "engine/platform/Log.h"
#include "engine/scene/LevelManager.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {
namespace {

// Loads the real Player template and Hub level into a GameWorld, lets time run, and checks that
// the character controller found there is grounded and, for the template, walks.
TEST(Content, PlayerTemplateWalksOnTheGround) {
    GameWorld w;
    w.Ground();
    w.SpawnCamera();
    GameObject* prefab = w.engine.levels().GetTemplate("Player");
    ASSERT_NE(prefab, nullptr);
    GameObject& player = w.world().Instantiate(*prefab, Vector3(0, 0, 0), QuaternionIdentity());
    auto* c = player.GetComponent<ThirdPersonController>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(player.CompareTag("Player"));
    w.input().SetAxes(0, 1);
    w.Seconds(3);
    EXPECT_TRUE(c->IsGrounded);
    EXPECT_TRUE(c->WeaponPositions);
    EXPECT_TRUE(c->HumanoidSpine);
    EXPECT_NEAR(HorizontalSpeed(*c), 1.5f, 0.05f);
    // Three seconds at 1.5 m/s would cover 4.5 m, so 2.5 m leaves room for settling and speeding
    // up.
    EXPECT_GT(c->transform().position().z, 2.5f);
}

TEST(Content, HubLoadsAndThePlayerStands) {
    // Created before the world so that errors logged while the level loads are captured too.
    LogCapture log;
    GameWorld w;
    auto error = w.engine.levels().LoadLevel("Hub");
    // An empty result means the level loaded; otherwise the error's text explains the failure.
    ASSERT_FALSE(error.has_value()) << error->ToString();
    w.Seconds(1);
    auto* c = w.world().FindObjectOfType<ThirdPersonController>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsGrounded);
    EXPECT_NEAR(c->transform().position().y, 0, 0.05f);
    EXPECT_FALSE(log.Contains("ThirdPersonController", LogLevel::Error));
}

} // namespace
} // namespace vorn::test
