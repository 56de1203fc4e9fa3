// A batch of rays answers each ray as Raycast does, with one walk of the world for all of them.

#include "PhysicsScene.h"

#include <map>
#include <random>
#include <string>

namespace vorn::test {
namespace {

// Shapes of every kind the rays meet: primitives, a compound body, a mesh, a convex hull, a trigger,
// a moving body, and one on a layer the rays' mask leaves out.
struct Targets : PhysicsScene {
    Targets() {
        Ground();
        Box("Crate", {0, 0.5f, 4}, {1, 1, 1});
        Box("Wall", {0, 1, 12}, {8, 3, 0.2f}).transform().SetRotation(Euler(0, 20, 0));
        world().CreateGameObject("Ball").AddComponent<SphereCollider>().SetRadius(0.6f);
        world().Find("Ball")->transform().SetPosition({-2, 1, 6});
        GameObject& post = world().CreateGameObject("Post");
        post.transform().SetPosition({2, 1, 6});
        post.AddComponent<CapsuleCollider>();
        GameObject& cart = world().CreateGameObject("Cart"); // a body of two shapes
        cart.transform().SetPosition({-3, 0.6f, 9});
        Dynamic(cart, 5);
        cart.AddComponent<BoxCollider>().SetSize({1.5f, 0.4f, 1});
        Box("Cart Top", {-3, 1.1f, 9}, {0.4f, 0.6f, 0.4f}, &cart.transform());
        GameObject& ramp = world().CreateGameObject("Ramp");
        ramp.transform().SetPosition({3, 0, 9});
        ramp.AddComponent<MeshCollider>().SetMesh("Ramp");
        GameObject& hull = world().CreateGameObject("Hull");
        hull.transform().SetPosition({0, 1.5f, 8});
        auto& h = hull.AddComponent<MeshCollider>();
        h.SetMesh("Cylinder");
        h.SetConvex(true);
        Box("Zone", {0, 1, 2}, {3, 2, 0.3f}).GetComponent<Collider>()->SetIsTrigger(true);
        Box("Hidden", {1, 1, 3}, {0.5f, 2, 0.5f}).SetLayer(9);
        Seconds(0.5f); // the cart settles and sleeps or not: either way the world has moved on
    }
};

bool PassesThroughPosts(const void*, const Collider& c) {
    return c.gameObject().name == "Post";
}

std::string Describe(const RaycastHit& hit) {
    if (!hit.collider) return "none";
    return hit.gameObject()->name + " " + std::to_string(hit.point.x) + " " + std::to_string(hit.point.y) +
           " " + std::to_string(hit.point.z) + " n " + std::to_string(hit.normal.x) + " " +
           std::to_string(hit.normal.y) + " " + std::to_string(hit.normal.z) + " d " +
           std::to_string(hit.distance);
}

TEST(RaycastBatch, AnswersEachRayAsRaycastDoes) {
    Targets s;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-1, 1);
    const LayerMask mask{~(1u << 9)};
    std::vector<RayQuery> rays;
    for (int i = 0; i < 300; ++i) {
        const Vector3 origin(4 * spread(random), 1 + spread(random), -1 + spread(random));
        const Vector3 direction(0.4f * spread(random), 0.2f * spread(random), 1);
        rays.push_back({origin, direction, 3 + 12 * (spread(random) + 1), mask, nullptr});
    }
    rays.push_back({{0, 1, 0}, {0, 0, 0}, 10, mask, nullptr});    // no direction
    rays.push_back({{0, 1, 0}, {0, 0, 1}, 0, mask, nullptr});     // no reach
    rays.push_back({{0, 0.5f, 4}, {0, 0, 1}, 10, mask, nullptr}); // from inside the crate
    rays.push_back({{0, 8, 9}, {0, -1, 0}, 20, mask, nullptr});
    rays.push_back({{-3, 5, 9}, {0, -1, 0}, 10, mask, nullptr}); // onto the cart's upper shape
    rays.push_back(
        {{0, 5, 4}, {0, -1, 0}, 10, mask, nullptr}); // down onto the crate            // down onto the hull
    rays.push_back({{1, 1, 0}, {0, 0, 1}, 20, LayerMask::Of(9), nullptr}); // only the hidden box

    for (const QueryTriggerInteraction triggers :
         {QueryTriggerInteraction::Ignore, QueryTriggerInteraction::Collide}) {
        SCOPED_TRACE(triggers == QueryTriggerInteraction::Ignore ? "triggers ignored" : "triggers hit");
        std::vector<RaycastHit> batch(rays.size());
        const int found = Physics::RaycastBatch(rays, batch, nullptr, triggers);
        int expected = 0;
        std::map<std::string, int> names;
        for (size_t i = 0; i < rays.size(); ++i) {
            RaycastHit single;
            const bool hit = Physics::Raycast(rays[i].origin, rays[i].direction, single, rays[i].maxDistance,
                                              rays[i].mask, triggers);
            expected += hit ? 1 : 0;
            EXPECT_EQ(Describe(batch[i]), Describe(single)) << "ray " << i;
            if (hit) ++names[single.gameObject()->name];
        }
        EXPECT_EQ(found, expected);
        // The rays met every kind of shape, so the table shows what it claims to.
        for (const char* name :
             {"Crate", "Wall", "Ball", "Post", "Cart", "Cart Top", "Ramp", "Hull", "Hidden"})
            EXPECT_GT(names[name], 0) << name;
        EXPECT_EQ(names["Zone"] > 0, triggers == QueryTriggerInteraction::Collide);
    }

    // Passed-through colliders are as good as absent: the batch finds what lies behind them.
    std::vector<RaycastHit> batch(rays.size());
    Physics::RaycastBatch(rays, batch, PassesThroughPosts, QueryTriggerInteraction::Ignore);
    GameObject& post = *s.world().Find("Post");
    post.GetComponent<Collider>()->set_enabled(false);
    for (size_t i = 0; i < rays.size(); ++i) {
        RaycastHit single;
        Physics::Raycast(rays[i].origin, rays[i].direction, single, rays[i].maxDistance, rays[i].mask,
                         QueryTriggerInteraction::Ignore);
        EXPECT_EQ(Describe(batch[i]), Describe(single)) << "ray " << i;
    }
}

} // namespace
} // namespace vorn::test
