#include "PhysicsScene.h"

#include <algorithm>

namespace vorn::test {
namespace {

/// A 1,200 kg car of components: body collider on the root, four wheel objects under it.
struct CarScene : PhysicsScene {
    GameObject* car = nullptr;
    Rigidbody* body = nullptr;
    std::vector<WheelCollider*> wheels;
    Collider* ground = nullptr;

    explicit CarScene(float slopeDegrees) {
        GameObject& g = Box("Slope", {0, -0.5f, 0}, {40, 1, 200});
        g.transform().SetRotation(Euler(-slopeDegrees, 0, 0)); // rises towards +Z
        ground = g.GetComponent<Collider>();
        car = &Box("Car", {0, 1.2f, 0}, {1.8f, 0.6f, 4.0f});
        car->transform().SetRotation(Euler(-slopeDegrees, 0, 0));
        body = &Dynamic(*car, 1200.0f);
        const Vector3 mounts[] = {
            {-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
        for (const Vector3& m : mounts) {
            GameObject& w = world().CreateGameObject("Wheel", &car->transform());
            w.transform().SetLocalPosition(m);
            auto& wc = w.AddComponent<WheelCollider>();
            wc.radius = 0.35f;
            wheels.push_back(&wc);
        }
    }
    void Drive(float motor, float brake) {
        for (WheelCollider* w : wheels) {
            w->motorTorque = motor;
            w->brakeTorque = brake;
        }
    }
};

TEST(WheelCollider, ParkedCarStandsStillOnASlopeWithoutShaking) {
    CarScene s(10.0f);
    s.Drive(0.0f, 3000.0f);
    s.Seconds(3.0f);
    for (WheelCollider* w : s.wheels) {
        ASSERT_TRUE(w->isGrounded());
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(hit.collider, s.ground);
        EXPECT_NEAR(hit.normal.y, std::cos(glm::radians(10.0f)), 1e-3f);
        EXPECT_GT(hit.force, 1500.0f);
        // Suspension travel as gameplay reads it: the contact height in the wheel's own axes.
        const float y = w->transform().InverseTransformPoint(hit.point).y;
        const float travel = (-y - w->radius) / w->suspensionDistance;
        EXPECT_GT(travel, 0.0f);
        EXPECT_LT(travel, 1.0f);
        Vector3 p;
        Quaternion q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(glm::distance(p, hit.point), w->radius, 0.01f);
    }
    const Vector3 parked = s.car->transform().position();
    float fastest = 0.0f;
    for (int i = 0; i < 250; ++i) {
        s.Steps(1);
        fastest = std::max(fastest, s.body->speed());
    }
    EXPECT_LT(glm::distance(s.car->transform().position(), parked), 0.01f);
    EXPECT_LT(fastest, 0.01f);

    // Brake off, motor on: it climbs; the wheels turn forwards.
    s.Drive(1500.0f, 0.0f);
    s.Seconds(2.0f);
    EXPECT_GT(s.car->transform().position().z - parked.z, 2.0f);
    EXPECT_GT(s.wheels[0]->rpm(), 10.0f);
}

TEST(WheelCollider, WithoutABodyTheWheelIsNotSimulated) {
    PhysicsScene s;
    s.Ground();
    GameObject& o = s.world().CreateGameObject("Loose");
    o.transform().SetPosition({0, 1, 0});
    auto& w = o.AddComponent<WheelCollider>();
    w.steerAngle = 30.0f;
    s.Steps(3);
    EXPECT_FALSE(w.isGrounded());
    WheelHit hit;
    EXPECT_FALSE(w.GetGroundHit(hit));
    Vector3 p;
    Quaternion q;
    w.GetWorldPose(p, q);
    ExpectNear(p, {0, 1.0f - 0.15f, 0}, 1e-4f);
    EXPECT_NEAR(Angle(q, Euler(0, 30, 0)), 0.0f, 0.01f);
}

} // namespace
} // namespace vorn::test
