// The player in the rigged mannequin body: the same controller walks it on the same course.

#include <gtest/gtest.h>

#include "engine/render/ModelBody.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {
namespace {

using B = VORN_INPUT_SYSTEM::Buttons;

TEST(MannequinPlayer, TheTemplateStandsWalksAndStepsOnTheGround) {
    GameWorld w;
    w.Ground();
    w.SpawnCamera(0);
    GameObject& p = w.world().Instantiate(*w.engine.levels().GetTemplate("PlayerMannequin"), Vector3(0),
                                          QuaternionIdentity());
    auto* c = p.GetComponent<ThirdPersonController>();
    // ASSERT, not EXPECT, because c is dereferenced from here on.
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(p.GetComponent<ModelBody>() && p.GetComponent<ModelBody>()->file());
    EXPECT_EQ(p.GetComponent<HumanoidBody>(), nullptr) << "the demo body is not there as well";
    w.Tick(10);
    EXPECT_TRUE(c->IsGrounded);
    Animator* a = p.GetComponent<Animator>();
    // The same bone pointer is read again after the walk, so it must stay valid while the world
    // ticks.
    Transform* foot = a->GetBoneTransform(HumanBodyBones::LeftFoot);
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(foot->gameObject().name, "foot_l") << "the mannequin's own bones are driven";

    w.input().SetAxes(0, 1);
    w.Seconds(3);
    EXPECT_TRUE(c->IsGrounded);
    EXPECT_GT(p.transform().position().z, 2.0f) << "walked forward";
    // The band is 0.4 to 1.6 m/s, far wider than the 0.05 m/s allowed in SettledSpeed, so this
    // shows that the mannequin moves at a walking pace, not that it matches 1.5 m/s exactly.
    EXPECT_NEAR(HorizontalSpeed(*c), 1.0f, 0.6f);
    EXPECT_LT(foot->position().y, 0.3f) << "the feet stay near the ground";
}

} // namespace
} // namespace vorn::test
