#include "PhysicsScene.h"
#include "engine/platform/Log.h"

#include <cmath>
#include <functional>

namespace vorn::test {
namespace {

TEST(Rigidbody, FallsLandsAndFollowsTheFixedStepLength) {
    // Slow motion shortens the fixed step; the fall per simulated second must not change.
    for (const float step : {0.02f, 0.005f}) {
        SCOPED_TRACE(step);
        PhysicsScene s;
        s.engine.time().fixedDeltaTime = step;
        s.Ground();
        GameObject& box = s.Box("Box", {0, 3, 0}, {1, 1, 1});
        Rigidbody& rb = s.Dynamic(box, 2.0f);
        s.Seconds(0.5f);
        // Free fall: 3 - g t^2 / 2, read from the transform the module wrote back.
        EXPECT_NEAR(box.transform().position().y, 3.0f - 0.5f * 9.81f * 0.25f, 0.06f);
        EXPECT_NEAR(rb.velocity().y, -9.81f * 0.5f, 0.1f);
        s.Seconds(2.0f);
        EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
        EXPECT_LT(rb.speed(), 0.05f);
        EXPECT_NEAR(rb.position().y, box.transform().position().y, 1e-4f);
    }
}

TEST(Rigidbody, ScriptMovesTeleportAndEarlyVelocitiesAreKept) {
    PhysicsScene s;
    GameObject& ball = s.world().CreateGameObject("Ball");
    ball.AddComponent<SphereCollider>();
    Rigidbody& rb = s.Dynamic(ball);
    rb.SetUseGravity(false);
    rb.SetVelocity({1, 0, 0});
    s.Steps(10);
    EXPECT_NEAR(ball.transform().position().x, 0.2f, 1e-3f);
    // A script sets the transform: the body continues from there with its velocity.
    ball.transform().SetPosition({5, 2, 0});
    s.Steps(5);
    ExpectNear(ball.transform().position(), {5.1f, 2, 0}, 1e-3f);

    // Fields written directly take effect before the next step.
    rb.useGravity = true;
    s.Steps(10);
    EXPECT_LT(rb.velocity().y, -1.5f);
    rb.isKinematic = true;
    const Vector3 frozen = ball.transform().position();
    s.Steps(10);
    ExpectNear(ball.transform().position(), frozen, 1e-5f);
    LogCapture log;
    rb.mass = -3.0f;
    s.Steps(1);
    EXPECT_EQ(rb.mass, 1.0f);
    EXPECT_TRUE(log.Contains("Rigidbody on 'Ball': mass -3"));

    // A body whose velocity is set before it exists (an earlier component's Awake) keeps it.
    GameObject& late = s.world().CreateGameObject("Late");
    late.SetActive(false);
    Rigidbody& lateBody = late.AddComponent<Rigidbody>();
    late.AddComponent<SphereCollider>();
    lateBody.useGravity = false;
    lateBody.SetVelocity({0, 0, 2});
    late.SetActive(true);
    s.Steps(5);
    EXPECT_NEAR(late.transform().position().z, 0.2f, 1e-3f);
}

TEST(Rigidbody, KinematicMovePositionPushesAndIgnoresGravity) {
    PhysicsScene s;
    s.Ground();
    GameObject& pusher = s.Box("Pusher", {0, 0.5f, 0}, {1, 1, 1});
    Rigidbody& kin = s.Dynamic(pusher);
    kin.SetIsKinematic(true);
    GameObject& crate = s.Box("Crate", {1.2f, 0.5f, 0}, {1, 1, 1});
    Rigidbody& crateBody = s.Dynamic(crate, 1.0f);
    s.Steps(10);
    EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-5f);
    for (int i = 1; i <= 50; ++i) {
        kin.MovePosition({0.02f * i, 0.5f, 0});
        s.Steps(1);
        ASSERT_NEAR(pusher.transform().position().x, 0.02f * i, 1e-4f);
    }
    EXPECT_GT(crate.transform().position().x, 1.0f + 0.9f); // pushed ahead of the pusher
    EXPECT_GE(crateBody.position().x - pusher.transform().position().x, 0.95f);
    kin.MoveRotation(Euler(0, 90, 0));
    s.Steps(1);
    EXPECT_NEAR(Angle(pusher.transform().rotation(), Euler(0, 90, 0)), 0.0f, 0.1f);
}

TEST(Rigidbody, FreezeConstraintsHoldTheirAxes) {
    const struct {
        int flags;
        Vector3 moves; ///< 1 where the position may change
    } cases[] = {
        {RigidbodyConstraints::None, {1, 1, 1}},
        {RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation, {0, 1, 1}},
        {RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezePositionZ, {1, 0, 0}},
        {RigidbodyConstraints::FreezeAll, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        PhysicsScene s;
        GameObject& o = s.Box("Body", {0, 5, 0}, {1, 1, 1});
        Rigidbody& rb = s.Dynamic(o);
        rb.SetConstraints(c.flags);
        rb.SetVelocity({2, 0, 2});
        rb.SetAngularVelocity({3, 3, 3});
        s.Steps(25);
        const Vector3 p = o.transform().position();
        EXPECT_EQ(std::fabs(p.x) > 0.5f, c.moves.x > 0);
        EXPECT_EQ(std::fabs(p.y - 5) > 0.5f, c.moves.y > 0);
        EXPECT_EQ(std::fabs(p.z) > 0.5f, c.moves.z > 0);
        if (c.flags & RigidbodyConstraints::FreezeRotation) {
            EXPECT_NEAR(Angle(o.transform().rotation(), QuaternionIdentity()), 0.0f, 0.01f);
        }
    }
}

TEST(Rigidbody, ChildCollidersFormOneCompoundAndLeaveWithTheirBody) {
    PhysicsScene s;
    s.Ground();
    GameObject& root = s.world().CreateGameObject("Cart");
    root.transform().SetPosition({0, 2, 0});
    Rigidbody& rb = s.Dynamic(root, 5.0f);
    GameObject& left = s.Box("Left", {-1, 2, 0}, {0.5f, 0.5f, 0.5f}, &root.transform());
    GameObject& right = s.Box("Right", {1, 2, 0}, {0.5f, 0.5f, 0.5f}, &root.transform());
    auto& leftCollider = *left.GetComponent<Collider>();
    EXPECT_EQ(leftCollider.attachedRigidbody(), &rb);
    EXPECT_EQ(leftCollider.bodyId(), rb.bodyId());
    s.Seconds(1.5f);
    // Both feet rest on the ground; the root sits between them, level.
    EXPECT_NEAR(root.transform().position().y, 0.25f, 0.03f);
    EXPECT_NEAR(right.transform().position().x - left.transform().position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(Angle(root.transform().rotation(), QuaternionIdentity()), 0.0f, 1.0f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, right.GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody(), &rb);
    EXPECT_NEAR(hit.point.y, 0.5f, 0.03f);

    // A static collider put under the cart joins its body.
    GameObject& roof = s.Box("Roof", {0, 3, 0}, {0.5f, 0.2f, 0.5f});
    s.Steps(1);
    EXPECT_EQ(roof.GetComponent<Collider>()->bodyId() == rb.bodyId(), false);
    roof.transform().SetParent(&root.transform());
    s.Steps(1);
    EXPECT_EQ(roof.GetComponent<Collider>()->bodyId(), rb.bodyId());
    s.Seconds(0.5f);
    EXPECT_NEAR(roof.transform().position().y - root.transform().position().y, 3.0f - 0.25f, 0.05f);

    // Without the body the child colliders become static and stay where they are.
    s.world().DestroyImmediate(rb);
    EXPECT_EQ(leftCollider.attachedRigidbody(), nullptr);
    ASSERT_TRUE(Physics::Raycast({-1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &leftCollider);
    EXPECT_EQ(hit.rigidbody(), nullptr);
    // Switched off, a collider is out of the world.
    leftCollider.SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({-1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject()->name, "Ground");
}

TEST(Rigidbody, MovingMeshCollidersLandConvexOrNot) {
    for (const bool convex : {true, false}) {
        SCOPED_TRACE(convex);
        PhysicsScene s;
        s.Ground();
        GameObject& o = s.world().CreateGameObject("Hull");
        o.transform().SetPosition({0, 2, 0});
        auto& mesh = o.AddComponent<MeshCollider>();
        mesh.convex = convex;
        mesh.SetMesh("Cube");
        s.Dynamic(o, 10.0f);
        s.Seconds(2.0f);
        EXPECT_NEAR(o.transform().position().y, 0.5f, 0.05f);
        ExpectNear(mesh.bounds().extents, {0.5f, 0.5f, 0.5f}, 0.02f);
    }
}

TEST(Rigidbody, ChildCollidersKeepTheirOwnLayers) {
    PhysicsScene s;
    s.physics.SetLayerCollision(0, 9, false);
    s.Ground();
    GameObject& root = s.world().CreateGameObject("Pole");
    root.transform().SetPosition({0, 2, 0});
    Rigidbody& rb = s.Dynamic(root);
    rb.SetConstraints(RigidbodyConstraints::FreezeRotation);
    GameObject& top = s.Box("Top", {0, 2, 0}, {1, 0.2f, 1}, &root.transform());
    GameObject& ghost = s.Box("Ghost", {0, 1, 0}, {0.5f, 2, 0.5f}, &root.transform());
    ghost.SetLayer(9);
    s.Seconds(1.5f);
    // The ghost on layer 9 passes into the ground; the top (the body's layer) rests on it.
    EXPECT_NEAR(top.transform().position().y, 0.1f, 0.03f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 100.0f, ~LayerMask::Of(0)));
    EXPECT_EQ(hit.gameObject(), &ghost);
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 100.0f, ~LayerMask::Of(9)));
    EXPECT_EQ(hit.gameObject(), &top);
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 100.0f, LayerMask::Of(9)));
    // Back on the body's layer, the ghost is found as one of the body's layer-0 shapes.
    ghost.SetLayer(0);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 100.0f, LayerMask::Of(9)));
    // A child keeps its own layer when the body's object changes layer.
    root.SetLayer(9);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 100.0f, LayerMask::Of(9)));
}

TEST(Rigidbody, SurfacesUseTheLowerFrictionAndTheMeanBounciness) {
    // A crate slid at 5 m/s stops after v^2 / (2 g mu), mu the lower of its and the ground's (0.6).
    for (const float friction : {0.6f, 0.3f, 1.0f}) {
        SCOPED_TRACE(friction);
        PhysicsScene s;
        s.Ground();
        GameObject& crate = s.Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
        crate.GetComponent<Collider>()->SetFriction(friction);
        Rigidbody& rb = s.Dynamic(crate);
        s.Steps(5);
        rb.SetVelocity({5, 0, 0});
        s.Seconds(3.0f);
        const float mu = std::min(friction, 0.6f);
        EXPECT_NEAR(crate.transform().position().x, 25.0f / (2.0f * 9.81f * mu), 0.15f);
    }
    {
        // A friction-free crate keeps sliding at its speed.
        PhysicsScene s;
        s.Ground();
        GameObject& crate = s.Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
        crate.GetComponent<Collider>()->SetFriction(0.0f);
        Rigidbody& rb = s.Dynamic(crate);
        s.Steps(5);
        rb.SetVelocity({5, 0, 0});
        s.Seconds(1.0f);
        EXPECT_NEAR(rb.velocity().x, 5.0f, 0.05f);
    }
    // A ball of bounciness 1 on a ground of 0 bounces back to about a quarter of its drop height.
    PhysicsScene s;
    s.Ground();
    GameObject& ball = s.world().CreateGameObject("Ball");
    ball.transform().SetPosition({0, 2.5f, 0});
    ball.AddComponent<SphereCollider>().SetBounciness(1.0f);
    s.Dynamic(ball);
    float peak = 0.0f;
    bool landed = false;
    for (int i = 0; i < 150; ++i) {
        s.Steps(1);
        const float y = ball.transform().position().y;
        landed = landed || y < 0.55f;
        if (landed) peak = std::max(peak, y);
    }
    EXPECT_NEAR(peak - 0.5f, 0.25f * 2.0f, 0.15f);
}

TEST(Rigidbody, LayerChangesRefilterContacts) {
    PhysicsScene s;
    s.physics.SetLayerCollision(0, 9, false);
    s.Ground();
    GameObject& box = s.Box("Box", {0, 1, 0}, {1, 1, 1});
    box.SetLayer(9);
    s.Dynamic(box);
    s.Seconds(0.5f);
    EXPECT_LT(box.transform().position().y, 0.0f); // fell through the ground
    box.transform().SetPosition({0, 1, 0});
    box.GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
    box.SetLayer(0);
    s.Seconds(1.0f);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
}

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

// Values beyond float range in a level become infinite; scripts may compute NaN. Either is refused
// with an error naming the object or the call, and the rest of the world carries on.
TEST(Rigidbody, NonFiniteValuesFromContentAndScriptsAreRefusedWithAnError) {
    PhysicsScene s;
    LogCapture log;
    ASSERT_FALSE(s.engine.levels().LoadLevelText(R"({ "objects": [
      { "name": "Ground", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [40, 1, 40] } ] },
      { "name": "Far", "position": [0, 1e39, 0],
        "components": [ { "type": "Rigidbody" }, { "type": "BoxCollider" } ] },
      { "name": "Huge", "position": [3, 1, 0], "components": [ { "type": "BoxCollider", "size": [1, 1e39, 1] } ] },
      { "name": "Heavy", "position": [6, 1, 0],
        "components": [ { "type": "Rigidbody", "mass": 1e39 }, { "type": "BoxCollider" } ] },
      { "name": "Box", "position": [-3, 2, 0], "components": [ { "type": "Rigidbody" }, { "type": "BoxCollider" } ] }
    ] })",
                                                 "bad.json", "Bad"));
    for (const char* name : {"'Far'", "'Huge'", "'Heavy'"})
        EXPECT_GE(log.Count(name), 1) << name;
    EXPECT_EQ(log.Count("PhysicsWorld::CreateBody: position (0, inf, 0) is not finite"), 1);
    EXPECT_EQ(log.Count("box half extents (0.5, inf, 0.5) is not finite"), 1);
    GameObject& box = *s.world().Find("Box");
    Rigidbody& rb = *box.GetComponent<Rigidbody>();
    Rigidbody& heavy = *s.world().Find("Heavy")->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(heavy.mass, 1.0f);
    s.Seconds(1.0f);

    const float nan = NAN, inf = INFINITY;
    const struct {
        const char* message;
        std::function<void()> call;
    } cases[] = {
        {"SetLinearVelocity: velocity (nan, 0, 0) is not finite",
         [&] {
             rb.SetVelocity({nan, 0, 0});
         }},
        {"SetAngularVelocity: angular velocity (0, inf, 0) is not finite",
         [&] {
             rb.SetAngularVelocity({0, inf, 0});
         }},
        {"AddForce: force (0, nan, 0) is not finite",
         [&] {
             rb.AddForce({0, nan, 0}, ForceMode::Impulse);
         }},
        {"AddForceAtPosition: point (inf, 0, 0)",
         [&] {
             rb.AddForceAtPosition({0, 1, 0}, {inf, 0, 0});
         }},
        {"SetPose: position (nan, 0, 0) is not finite",
         [&] {
             box.transform().SetPosition({nan, 0, 0});
         }},
        {"Rigidbody::SetMass on 'Box': nan is not a positive number", [&] { rb.SetMass(nan); }},
        {"Rigidbody on 'Box': mass inf is not a positive number", [&] { rb.mass = inf; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        LogCapture one;
        c.call();
        s.Steps(1); // transform moves and written fields reach the world in the step
        ASSERT_EQ(one.Records().size(), 1u);
        EXPECT_EQ(one.Records()[0].level, LogLevel::Error);
        EXPECT_NE(one.Records()[0].message.find(c.message), std::string::npos) << one.Records()[0].message;
        const Vector3 p = box.transform().position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_FLOAT_EQ(rb.mass, 1.0f);
    }
    s.Seconds(2.0f);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f); // resting on the ground, unharmed
    EXPECT_NEAR(box.transform().position().x, -3.0f, 0.02f);
}

TEST(Rigidbody, ABodyLaunchedPastTheWorldsLimitsIsNamedByItsObjectOnce) {
    PhysicsScene s;
    GameObject& yard = s.world().CreateGameObject("Yard");
    GameObject& crate = s.Box("Crate", {0, 2, 0}, {1, 1, 1}, &yard.transform());
    Rigidbody& rb = s.Dynamic(crate);
    s.Steps(1);
    LogCapture log;
    rb.AddForce({0, 1e11f, 0}, ForceMode::Impulse); // accepted, but 1e11 m/s
    s.Steps(5);
    EXPECT_FALSE(s.physics.world().IsEnabled(rb.bodyId()));
    // Switched on again and launched again, it leaves again: the error is not repeated.
    s.physics.world().SetEnabled(rb.bodyId(), true);
    s.Steps(1);
    rb.AddForce({0, 1e11f, 0}, ForceMode::Impulse);
    s.Steps(5);
    ASSERT_EQ(log.Count("left the world's limits"), 1);
    EXPECT_EQ(log.Count("PhysicsWorld::Step: the body of 'Yard/Crate' left the world's limits"), 1);
    EXPECT_FALSE(s.physics.world().IsEnabled(rb.bodyId()));
}

} // namespace
} // namespace vorn::test
