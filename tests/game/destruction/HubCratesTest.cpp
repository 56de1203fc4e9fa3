// The Hub's two stacked destructible crates, shot one after the other with each kind of bullet.
// The second bullet takes the body slot the first crate left (slots are reused last-freed-first), so
// it sits below the second crate in the contact order: the crate must hear the hit all the same.

#include <string>

#include <gtest/gtest.h>

#include "apps/vorn/Modules.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "game/destruction/DestructibleObject.h"
#include "game/weapons/Bullet.h"

namespace vorn::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class HubCrates : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        Time::SetTimeScale(1);
        AddGameModules(engine);
        const auto error = engine.levels().LoadLevel("Hub");
        ASSERT_FALSE(error) << error->ToString();
        Frames(2);
    }
    void TearDown() override { Time::SetTimeScale(1); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Tick(kFrame);
    }
    /// A bullet of the template under test, 4 m in front of `crate`, flying at it (+Z) and aimed
    /// at the middle of its near face, as a weapon would set it up.
    void Shoot(const GameObject& crate) {
        GameObject* bullet = engine.levels().GetTemplate(GetParam());
        ASSERT_NE(bullet, nullptr);
        const Vector3 face = crate.transform().position() - Vector3(0, 0, 0.5f);
        GameObject& copy = engine.world().Instantiate(*bullet, face - Vector3(0, 0, 4), QuaternionIdentity());
        Bullet& b = *copy.GetComponent<Bullet>();
        b.FinalPoint = face;
        b.DestroyBulletRotation = Vector3(0, 0, -1);
    }
    bool Intact(const char* name) { return engine.world().Find(name) != nullptr; }

    Engine engine{EngineSettings{true, true}};
};

TEST_P(HubCrates, TheUpperCrateBreaksOnceTheLowerOneHasGone) {
    GameObject* lower = engine.world().Find("Destructible Crate");
    GameObject* upper = engine.world().Find("Destructible Crate 2");
    ASSERT_TRUE(lower && upper);
    Shoot(*lower);
    Frames(60);
    EXPECT_FALSE(Intact("Destructible Crate")) << "the lower crate broke";
    ASSERT_TRUE(Intact("Destructible Crate 2")) << "its pieces left the upper one alone";
    Shoot(*upper);
    Frames(60);
    EXPECT_FALSE(Intact("Destructible Crate 2")) << "the upper crate heard the second bullet";
}

INSTANTIATE_TEST_SUITE_P(EachMovementType, HubCrates,
                         ::testing::Values("BulletPhysics", "BulletCalculated", "BulletTeleport"));

} // namespace
} // namespace vorn::test
