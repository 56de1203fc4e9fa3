// Bullets moved by script sweep their moves in one batch per physics step; the outcome must be what a
// sweep per bullet gives: the same bullets stopped on the same targets on the same frames, at the
// same points.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "tests/game/weapons/WeaponsFixture.h"

namespace vorn::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 90;
constexpr int kBurstFrames = 20;

/// Restores the sweep mode when a test ends.
struct SweepMode {
    explicit SweepMode(bool batched) : saved(Bullet::SweepInBatches) { Bullet::SweepInBatches = batched; }
    ~SweepMode() { Bullet::SweepInBatches = saved; }
    bool saved;
};

/// Slides its object across the line of fire in its fixed update and shows the move to queries at
/// once: created mid-burst, it runs between bullets' moves, so the bullets after it cannot use a
/// batch swept before it moved.
class Slider : public Behaviour {
public:
    void FixedUpdate() override {
        ++steps;
        transform().SetPosition(Vector3(-2.0f + 0.1f * static_cast<float>(steps % 40), 1.2f, 5));
        Physics::SyncTransforms();
    }
    int steps = 0;
};

/// What a burst did, frame by frame.
struct Record {
    std::vector<std::map<std::string, int>> holesOn; ///< per frame: holes by the name of what was hit
    std::vector<std::vector<Vector3>> positions;     ///< per frame: every live bullet, in firing order
    std::vector<Vector3> impacts;                    ///< impact points at the end, in scene order
    bool operator==(const Record&) const = default;
};

Record Burst(bool batched) {
    const SweepMode mode(batched);
    WeaponsWorld w(kFrame);
    Time::SetFixedDeltaTime(kFrame);
    // Targets of every exact shape, a body that moves, and what bullets fly through.
    w.Wall("Wall", Vector3(0, 1, 12), Vector3(20, 6, 0.2f));
    GameObject& ball = w.world().CreateGameObject("Ball");
    ball.transform().SetPosition(Vector3(-1.5f, 1.2f, 6));
    ball.AddComponent<SphereCollider>().radius = 0.4f;
    GameObject& post = w.world().CreateGameObject("Post");
    post.transform().SetPosition(Vector3(1.5f, 1.2f, 7));
    post.AddComponent<CapsuleCollider>().radius = 0.3f;
    GameObject& crate = w.world().CreateGameObject("Crate");
    crate.transform().SetPosition(Vector3(0.6f, 3, 9));
    crate.AddComponent<BoxCollider>().SetSize(Vector3(0.8f, 0.8f, 0.8f));
    crate.AddComponent<Rigidbody>().mass = 5; // falls through the stream of bullets
    GameObject& player = w.world().CreateGameObject("Player");
    player.tag = "Player";
    player.transform().SetPosition(Vector3(0, 1.2f, 4));
    player.AddComponent<BoxCollider>().SetSize(Vector3(4, 0.6f, 0.3f));

    GameObject& aimed = w.BulletTemplate(BulletMovementType::Calculated, 60, "Aimed");
    GameObject& free = w.BulletTemplate(BulletMovementType::Teleport, 60, "Free");
    const Vector3 from(0, 1.2f, 0);
    const Vector3 directions[] = {glm::normalize(Vector3(-1.5f, 0, 6)), glm::normalize(Vector3(1.5f, 0, 7)),
                                  glm::normalize(Vector3(0.6f, 1.5f, 9)), Vector3(0, 0, 1),
                                  glm::normalize(Vector3(0.3f, -0.05f, 1))};
    std::vector<Ref<GameObject>> fired;
    Record r;
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame == kBurstFrames / 2) {
            GameObject& door = w.world().CreateGameObject("Door");
            door.transform().SetPosition(Vector3(-2, 1.2f, 5));
            door.AddComponent<BoxCollider>().SetSize(Vector3(0.6f, 1, 0.1f));
            door.AddComponent<Slider>();
        }
        if (frame < kBurstFrames) {
            for (const Vector3& d : directions) {
                // Aimed beyond the targets, so the sweep is what stops them; unaimed ones fly free.
                fired.emplace_back(&w.FireBullet(aimed, from, d, from + d * 30.0f, -d).gameObject());
                fired.emplace_back(&w.FireBullet(free, from, d).gameObject());
            }
        }
        w.Tick();
        std::map<std::string, int> holes;
        w.world().ForEachObject([&](GameObject& o) {
            if (o.name == "Hole" && o.transform().parent())
                ++holes[o.transform().parent()->gameObject().name];
        });
        r.holesOn.push_back(holes);
        std::vector<Vector3> live;
        for (const Ref<GameObject>& b : fired)
            if (b) live.push_back(b->transform().position());
        r.positions.push_back(live);
    }
    w.world().ForEachObject([&](GameObject& o) {
        if (o.name == "Impact") r.impacts.push_back(o.transform().position());
    });
    return r;
}

TEST(BatchedSweep, StopsTheSameBulletsOnTheSameTargetsOnTheSameFrames) {
    const Record single = Burst(false);
    const Record batched = Burst(true);
    // The burst reached every target but the one bullets fly through.
    const std::map<std::string, int>& last = single.holesOn.back();
    for (const char* target : {"Wall", "Ball", "Post", "Crate", "Door"})
        EXPECT_GT(last.count(target) ? last.at(target) : 0, 0) << target;
    EXPECT_EQ(last.count("Player"), 0u);
    ASSERT_EQ(batched.holesOn.size(), single.holesOn.size());
    for (size_t f = 0; f < single.holesOn.size(); ++f) {
        EXPECT_EQ(batched.holesOn[f], single.holesOn[f]) << "frame " << f;
        EXPECT_EQ(batched.positions[f], single.positions[f]) << "frame " << f;
    }
    EXPECT_EQ(batched.impacts, single.impacts);
}

} // namespace
} // namespace vorn::test
