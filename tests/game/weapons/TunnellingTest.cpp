// Fast bullets and thin walls: a 0.02 m bullet at 1,000 m/s never passes a 0.05 m wall, whatever
// its movement type, whether it has an aim point, and whatever the frame rate.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Time.h"
#include "tests/game/weapons/WeaponsFixture.h"

namespace vorn::test {
namespace {

constexpr float kSpeed = 1000; // m/s
constexpr float kWallZ = 20;   // m, centre of the wall
constexpr float kWallDepth = 0.05f;

GameObject& SmallBullet(WeaponsWorld& w, BulletMovementType type) {
    const std::string name = std::string("Small") + WeaponsWorld::kTypeNames[static_cast<int>(type)];
    const std::string text = R"({"objects": [{"name": ")" + name +
                             R"(", "tag": "Bullet", "layer": "Ignore Raycast",
        "components": [{"type": "SphereCollider", "radius": 0.01}, {"type": "Rigidbody", "mass": 0.01},
                       {"type": "Bullet", "BulletVelocity": 1000, "MovementType": ")" +
                             std::string(WeaponsWorld::kTypeNames[static_cast<int>(type)]) + R"(",
                        "DestroyBulletParticle": {"template": "Impact"}, "BulletHole": {"template": "Hole"}}]}]})";
    return w.Template(text, name);
}

TEST(BulletTunnelling, ASmallFastBulletNeverPassesAThinWall) {
    struct Case {
        BulletMovementType type;
        bool aimBehindTheWall; ///< the aim ray missed the wall (not on its layers) and ended beyond it
    };
    // A Teleport bullet with an aim point starts on it by design, so only its free flight counts.
    const Case cases[] = {{BulletMovementType::Physics, false},
                          {BulletMovementType::Physics, true},
                          {BulletMovementType::Calculated, false},
                          {BulletMovementType::Calculated, true},
                          {BulletMovementType::Teleport, false}};
    for (int fps : {30, 60, 240}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(WeaponsWorld::kTypeNames[static_cast<int>(c.type)]) +
                         (c.aimBehindTheWall ? " aimed beyond" : " unaimed") + " at " + std::to_string(fps) +
                         " fps");
            const float frame = 1.0f / static_cast<float>(fps);
            WeaponsWorld w(frame);
            Time::SetFixedDeltaTime(frame); // one physics step per frame: the longest jumps
            w.Wall("Wall", Vector3(0, 1, kWallZ), Vector3(4, 4, kWallDepth));
            const Vector3 from(0.3f, 1.1f, 0);
            const Vector3 aim = c.aimBehindTheWall ? Vector3(0.3f, 1.1f, kWallZ + 10) : Vector3(0);
            Bullet& bullet = w.FireBullet(SmallBullet(w, c.type), from, Vector3(0, 0, 1), aim,
                                          c.aimBehindTheWall ? Vector3(0, 0, -1) : Vector3(0));
            const Ref<GameObject> flying = &bullet.gameObject();
            float farthest = 0;
            for (int i = 0; i < fps && flying; ++i) { // one second: 1,000 m of flight
                w.Tick();
                if (flying) farthest = std::max(farthest, flying->transform().position().z);
            }
            EXPECT_FALSE(flying) << "stopped by the wall";
            EXPECT_LT(farthest, kWallZ + kWallDepth / 2) << "never beyond the wall's far face";
            GameObject* impact = w.FindNamed("Impact");
            ASSERT_NE(impact, nullptr) << "the wall was hit";
            if (!c.aimBehindTheWall) {
                EXPECT_NEAR(impact->transform().position().z, kWallZ, 0.1f);
            }
        }
    }
}

} // namespace
} // namespace vorn::test
