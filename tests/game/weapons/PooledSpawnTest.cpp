// Spawn pools with the Hub's own templates: a copy rebuilt from a released one behaves exactly as a
// fresh copy (same poses frame by frame, same effects left behind, same end), and nothing that
// pointed at the released copy sees the new one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Random.h"
#include "tests/game/weapons/WeaponsFixture.h"

namespace vorn::test {
namespace {

/// Spoils a copy's shape (one component more than its template), so its pool cannot take it back.
class Spoiler final : public Component {};

struct Sample {
    std::vector<Vector3> positions;
    std::vector<Quaternion> rotations;
    std::vector<bool> active;
    size_t objects = 0;
};

void Collect(const GameObject& object, Sample& s) {
    s.positions.push_back(object.transform().position());
    s.rotations.push_back(object.transform().rotation());
    s.active.push_back(object.activeInHierarchy());
    for (const Transform* child : object.transform().children())
        Collect(child->gameObject(), s);
}

/// Spawns the template the way the game does (a bullet is fired at the wall with its aim point,
/// anything else appears in front of it) after one earlier copy was spawned, played and destroyed
/// (with all it left behind still around), and records the new copy for `frames` frames. With `reuse` the
/// earlier copy goes back to the pool and is rebuilt; without, it is freed and the new copy is cloned.
std::vector<Sample> Play(const std::string& name, bool reuse, bool& reused, int frames = 90) {
    WeaponsWorld w(0.02f);
    w.Wall("Floor", Vector3(0, -0.5f, 5), Vector3(20, 1, 20));
    w.Wall("Wall", Vector3(0, 1, 10), Vector3(8, 4, 0.5f));
    GameObject* source = nullptr;
    auto error = w.engine.levels().LoadTemplate(name, source);
    EXPECT_FALSE(error) << error->ToString();
    if (!source) return {};
    const bool isBullet = source->GetComponent<Bullet>() != nullptr;
    auto spawn = [&]() -> GameObject& {
        if (isBullet) {
            const Vector3 from(0, 1, 0), aim(0.2f, 1.1f, 9.75f);
            return w.FireBullet(*source, from, aim - from, aim, Vector3(0, 0, -1)).gameObject();
        }
        return w.world().Instantiate(*source, Vector3(0, 1.5f, 5), Euler(Vector3(0, 30, 0)));
    };

    GameObject& earlier = spawn();
    const Ref<GameObject> stale = &earlier; // taken while alive: `earlier` is not touched once gone
    if (!reuse) earlier.AddComponent<Spoiler>();
    w.Tick(5);
    if (stale) w.world().DestroyImmediate(*stale);
    w.Seconds(2.5f); // within the pool's idle time

    Random::InitState(7);
    const size_t pooled = w.world().pooledCount();
    GameObject& copy = spawn();
    reused = w.world().pooledCount() < pooled;
    EXPECT_FALSE(stale) << "a reused copy is a new object";
    const Ref<GameObject> root = &copy;
    std::vector<Sample> samples;
    for (int i = 0; i < frames; ++i) {
        Sample s;
        if (root) Collect(*root, s);
        s.objects = w.world().objectCount();
        samples.push_back(std::move(s));
        w.Tick();
    }
    return samples;
}

TEST(PooledSpawns, EverySpawnedTemplateOfTheHubBehavesAsAFreshCopyWhenReused) {
    const char* const templates[] = {"BulletCalculated",
                                     "BulletTeleport",
                                     "BulletPellet",
                                     "BulletPhysics",
                                     "MuzzleFlash",
                                     "ImpactEffect",
                                     "BulletHole",
                                     "CasingPistol",
                                     "CasingRifle",
                                     "CasingShell",
                                     "DestructibleCrateFragments"};
    for (const char* name : templates) {
        SCOPED_TRACE(name);
        bool freshReused = true, pooledReused = false;
        const std::vector<Sample> fresh = Play(name, false, freshReused);
        const std::vector<Sample> pooled = Play(name, true, pooledReused);
        EXPECT_FALSE(freshReused);
        EXPECT_TRUE(pooledReused) << "the released copy was taken from the pool";
        ASSERT_EQ(fresh.size(), pooled.size());
        for (size_t f = 0; f < fresh.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const Sample& a = fresh[f];
            const Sample& b = pooled[f];
            ASSERT_EQ(a.positions.size(), b.positions.size()) << "alive and whole in both or in neither";
            EXPECT_EQ(a.objects, b.objects) << "the same effects left behind";
            EXPECT_EQ(a.active, b.active);
            for (size_t i = 0; i < a.positions.size(); ++i) {
                EXPECT_LT(Distance(a.positions[i], b.positions[i]), 1e-4f) << "object " << i;
                EXPECT_GT(std::abs(glm::dot(a.rotations[i], b.rotations[i])), 1 - 1e-5f) << "object " << i;
            }
        }
    }
}

} // namespace
} // namespace vorn::test
