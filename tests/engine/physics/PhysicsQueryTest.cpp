#include "PhysicsScene.h"

namespace vorn::test {
namespace {

// A row of targets along +Z: a trigger zone, a crate on layer 9 and a wall on layer 0.
struct QueryScene : PhysicsScene {
    GameObject& zone = Box("Zone", {0, 1, 3}, {2, 2, 0.5f});
    GameObject& crate = Box("Crate", {0, 1, 6}, {1, 1, 1});
    GameObject& wall = Box("Wall", {0, 1, 10}, {4, 4, 0.2f});
    QueryScene() {
        zone.GetComponent<Collider>()->SetIsTrigger(true);
        crate.SetLayer(9);
    }
    std::string First(Vector3 from, Vector3 dir, LayerMask mask,
                      QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        RaycastHit hit;
        if (!Physics::Raycast(from, dir, hit, 100.0f, mask, qti)) return "none";
        return hit.gameObject()->name;
    }
};

TEST(PhysicsQueries, RaysLinesAndSphereCastsHonourMasksAndTriggers) {
    QueryScene s;
    const LayerMask all = LayerMask::Everything();
    const LayerMask noCrate = ~LayerMask::Of(9);
    const struct {
        LayerMask mask;
        QueryTriggerInteraction qti;
        const char* first;
    } cases[] = {
        {all, QueryTriggerInteraction::UseGlobal, "Crate"},
        {all, QueryTriggerInteraction::Ignore, "Crate"},
        {all, QueryTriggerInteraction::Collide, "Zone"},
        {noCrate, QueryTriggerInteraction::UseGlobal, "Wall"},
        {LayerMask::Of(9), QueryTriggerInteraction::Collide, "Crate"},
        {LayerMask::Nothing(), QueryTriggerInteraction::Collide, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(s.First({0, 1, 0}, {0, 0, 1}, c.mask, c.qti), c.first);
        RaycastHit hit;
        const bool line = Physics::Linecast({0, 1, 0}, {0, 1, 20}, hit, c.mask, c.qti);
        EXPECT_EQ(line ? hit.gameObject()->name : std::string("none"), c.first);
        const bool sphere = Physics::SphereCast({0, 1, 0}, 0.3f, {0, 0, 1}, hit, 100.0f, c.mask, c.qti);
        EXPECT_EQ(sphere ? hit.gameObject()->name : std::string("none"), c.first);
    }
    // UseGlobal follows the world setting.
    Physics::SetQueriesHitTriggers(true);
    EXPECT_EQ(s.First({0, 1, 0}, {0, 0, 1}, LayerMask::Everything()), "Zone");
    Physics::SetQueriesHitTriggers(false);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 2}, hit)); // direction need not be unit length
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    ExpectNear(hit.point, {0, 1, 5.5f}, 1e-3f);
    ExpectNear(hit.normal, {0, 0, -1}, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 5.0f)); // too short
    EXPECT_EQ(hit.collider, nullptr);
    ExpectNear(hit.point, {0, 0, 0}, 0.0f);
    EXPECT_FALSE(Physics::Linecast({0, 1, 0}, {0, 1, 5}));
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 0}, hit)); // no direction: a miss, not an error
    // A sphere cast reports how far its centre travelled.
    ASSERT_TRUE(Physics::SphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 0.02f);

    std::vector<RaycastHit> hits;
    EXPECT_EQ(Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, hits, 100.0f, LayerMask::Everything(),
                                  QueryTriggerInteraction::Collide),
              3);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject()->name, "Zone");
    EXPECT_EQ(hits[1].gameObject()->name, "Crate");
    EXPECT_EQ(hits[2].gameObject()->name, "Wall");
    EXPECT_EQ(Physics::RaycastAll(Ray({0, 1, 0}, {0, 0, 1}), hits), 2);
}

TEST(PhysicsQueries, OverlapsFindEachColliderOnceWithinTheMask) {
    QueryScene s;
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::OverlapBox({0, 1, 4.5f}, {1, 1, 2}, QuaternionIdentity(), found), 1);
    EXPECT_EQ(found[0]->gameObject().name, "Crate");
    EXPECT_EQ(Physics::OverlapBox({0, 1, 4.5f}, {1, 1, 2}, QuaternionIdentity(), found,
                                  LayerMask::Everything(), QueryTriggerInteraction::Collide),
              2);
    EXPECT_EQ(Physics::OverlapBox({0, 1, 4.5f}, {1, 1, 2}, QuaternionIdentity(), found, ~LayerMask::Of(9)),
              0);
    // Reaching along X the box touches the wall's edge; turned 90 degrees about Y it reaches along Z.
    EXPECT_EQ(Physics::OverlapBox({3, 1, 10}, {3, 0.5f, 0.5f}, QuaternionIdentity(), found), 1);
    EXPECT_EQ(found[0]->gameObject().name, "Wall");
    EXPECT_EQ(Physics::OverlapBox({3, 1, 10}, {3, 0.5f, 0.5f}, Euler(0, 90, 0), found), 0);
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 7.4f}, 1.0f, found), 1);
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 8.2f}, 1.0f, found), 0);

    // Degenerate queries are answered quietly: a point-sized box, a zero radius, no reach.
    LogCapture log;
    EXPECT_EQ(Physics::OverlapBox({0, 1, 6}, {0, 0, 0}, QuaternionIdentity(), found), 1);
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 6}, 0.0f, found), 1);
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 0.0f));
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, -1.0f));
    EXPECT_TRUE(log.Records().empty());

    Collider* buffer[1] = {nullptr};
    EXPECT_EQ(Physics::OverlapBoxNonAlloc({0, 1, 5}, {5, 5, 6}, buffer, 1), 1); // capped at the buffer
    EXPECT_NE(buffer[0], nullptr);

    // The own collider is found like any other; a destroyed one is gone at once.
    s.world().DestroyImmediate(s.crate);
    EXPECT_EQ(Physics::OverlapBox({0, 1, 4.5f}, {1, 1, 2}, QuaternionIdentity(), found), 0);
    EXPECT_EQ(s.First({0, 1, 0}, {0, 0, 1}, LayerMask::Everything()), "Wall");
}

TEST(PhysicsQueries, RaysHitPrimitivesExactly) {
    PhysicsScene s;
    GameObject& c = s.world().CreateGameObject("Capsule");
    c.AddComponent<CapsuleCollider>(); // radius 0.5, height 2, along Y
    GameObject& lying = s.world().CreateGameObject("Lying");
    lying.transform().SetPosition({0, 0, 10});
    lying.transform().SetRotation(Euler(0, 0, 90)); // its Y axis now along -X
    lying.AddComponent<CapsuleCollider>();
    GameObject& ball = s.world().CreateGameObject("Ball");
    ball.transform().SetPosition({0, 0, -10});
    ball.AddComponent<SphereCollider>().SetRadius(2);
    const struct {
        Vector3 from, dir, point, normal;
    } cases[] = {
        {{5, 0, 0}, {-1, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}},             // side
        {{0, 5, 0}, {0, -1, 0}, {0, 1, 0}, {0, 1, 0}},                // top cap
        {{5, 0.8f, 0}, {-1, 0, 0}, {0.4f, 0.8f, 0}, {0.8f, 0.6f, 0}}, // cap off its axis
        {{5, 0, 10}, {-1, 0, 0}, {1, 0, 10}, {1, 0, 0}},              // turned capsule, end on
        {{0.3f, 5, 10}, {0, -1, 0}, {0.3f, 0.5f, 10}, {0, 1, 0}},     // turned capsule, side
        {{0, 5, -9}, {0, -1, 0}, {0, std::sqrt(3.0f), -9}, {0, std::sqrt(3.0f) / 2, 0.5f}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.from.x + t.from.y * 10 + t.from.z * 100);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(t.from, t.dir, hit));
        ExpectNear(hit.point, t.point, 1e-4f);
        ExpectNear(hit.normal, t.normal, 1e-4f);
        EXPECT_NEAR(hit.distance, glm::distance(t.from, t.point), 1e-4f);
    }
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0.6f, 5, 0}, {0, -1, 0}, hit)); // just beside it
}

TEST(PhysicsQueries, ColliderShapesBoundsClosestPointsAndOwnRays) {
    PhysicsScene s;
    GameObject& o = s.world().CreateGameObject("Shapes");
    o.transform().SetPosition({10, 0, 0});
    o.transform().SetLocalScale({2, 2, 2});
    auto& box = o.AddComponent<BoxCollider>();
    box.SetSize({1, 2, 1});
    box.SetCenter({0, 1, 0});
    const Bounds b = box.bounds();
    ExpectNear(b.center, {10, 2, 0}, 1e-4f);
    ExpectNear(b.extents, {1, 2, 1}, 1e-4f);
    ExpectNear(box.ClosestPoint({10, 10, 0}), {10, 4, 0}, 1e-4f);
    ExpectNear(box.ClosestPoint({10.5f, 1, 0}), {10.5f, 1, 0}, 1e-4f); // inside

    GameObject& c = s.world().CreateGameObject("Capsule");
    auto& capsule = c.AddComponent<CapsuleCollider>();
    capsule.SetDirection(0);
    capsule.SetHeight(3);
    capsule.SetRadius(0.5f);
    ExpectNear(capsule.bounds().extents, {1.5f, 0.5f, 0.5f}, 1e-4f);
    ExpectNear(capsule.ClosestPoint({5, 0, 0}), {1.5f, 0, 0}, 1e-4f);
    ExpectNear(capsule.ClosestPoint({0, 3, 0}), {0, 0.5f, 0}, 1e-4f);

    // A collider's own ray ignores everything else (here the box in front of it).
    GameObject& sphere = s.world().CreateGameObject("Sphere");
    sphere.transform().SetPosition({10, 2, 5});
    auto& sc = sphere.AddComponent<SphereCollider>();
    RaycastHit hit;
    ASSERT_TRUE(sc.Raycast(Ray({10, 2, -5}, {0, 0, 1}), hit, 100.0f));
    EXPECT_EQ(hit.collider, &sc);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_FALSE(sc.Raycast(Ray({10, 2, -5}, {0, 0, 1}), hit, 5.0f));

    // A mesh collider: a ramp primitive (its slope faces up and back) and a convex cube.
    GameObject& ramp = s.world().CreateGameObject("Ramp");
    ramp.transform().SetPosition({-10, 0, 0});
    auto& mesh = ramp.AddComponent<MeshCollider>();
    mesh.SetMesh("Ramp");
    ASSERT_TRUE(Physics::Raycast({-10, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &mesh);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, std::sqrt(0.5f), 1e-3f);
    LogCapture log;
    GameObject& broken = s.world().CreateGameObject("Broken");
    broken.AddComponent<MeshCollider>().SetMesh("NoSuchMesh");
    EXPECT_TRUE(log.Contains("MeshCollider on 'Broken': unknown mesh 'NoSuchMesh'"));

    // A static collider moved by a script: seen by the next frame's queries, or at once after a sync.
    EXPECT_TRUE(Physics::Raycast({10, 10, 0}, {0, -1, 0}));
    o.transform().SetPosition({20, 0, 0});
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast({10, 10, 0}, {0, -1, 0}));
    EXPECT_TRUE(Physics::Raycast({20, 10, 0}, {0, -1, 0}));
    o.transform().SetPosition({30, 0, 0});
    s.engine.Tick(0.001f); // a frame without a fixed step
    EXPECT_TRUE(Physics::Raycast({30, 10, 0}, {0, -1, 0}));
}

} // namespace
} // namespace vorn::test
