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
        GameObject& g = Box("Slope", {0, -0.5f, 0}, {400, 1, 400});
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
    void Drive(float motor, float brake, float steer = 0.0f) {
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            wheels[i]->motorTorque = motor;
            wheels[i]->brakeTorque = brake;
            wheels[i]->steerAngle = i < 2 ? steer : 0.0f; // the front pair steers
        }
    }
    Vector3 Forward() const { return car->transform().rotation() * Vector3(0, 0, 1); }
};

TEST(WheelCollider, CarAcceleratesBrakesToAStopAndDrivesACircle) {
    CarScene s(0.0f);
    s.Seconds(1.0f); // settled on its springs
    const Vector3 start = s.car->transform().position();
    s.Drive(2000.0f, 0.0f);
    s.Seconds(3.0f);
    const float speed = s.body->speed();
    EXPECT_GT(speed, 15.0f); // 8,000 N m over 0.35 m wheels on 1,200 kg: ~1.9 g of thrust, grip-limited
    EXPECT_GT(s.body->velocity().z, 0.99f * speed); // straight ahead
    EXPECT_LT(std::fabs(s.car->transform().position().x - start.x), 0.05f);
    for (WheelCollider* w : s.wheels)
        EXPECT_NEAR(w->rpm(), speed / (2.0f * 3.14159265f * w->radius) * 60.0f, 0.1f * w->rpm()); // rolling

    // Locked wheels slide: the default forward curve falls to half the grip.
    s.Drive(0.0f, 8000.0f);
    const float brakeStart = s.car->transform().position().z;
    s.Seconds(8.0f);
    EXPECT_LT(s.body->speed(), 0.02f);
    const float stopped = s.car->transform().position().z;
    EXPECT_GT(stopped - brakeStart, speed * speed / (2.0f * 9.81f) * 0.9f);        // no better than full grip
    EXPECT_LT(stopped - brakeStart, speed * speed / (2.0f * 0.5f * 9.81f) * 1.1f); // as the sliding grip says
    s.Seconds(1.0f);
    EXPECT_NEAR(s.car->transform().position().z, stopped, 1e-3f); // and stays stopped

    // Brakes off, fronts at 20 degrees, about 5 m/s: a steady circle to the right.
    std::vector<Vector3> path;
    float turned = 0.0f;
    Vector3 lastForward = s.Forward();
    for (int i = 0; i < 50 * 40 && turned < 720.0f; ++i) {
        s.Drive(s.body->speed() < 5.0f ? 600.0f : 0.0f, 0.0f, 20.0f);
        s.Steps(1);
        const Vector3 forward = s.Forward();
        turned += glm::degrees(std::asin(std::clamp(glm::cross(lastForward, forward).y, -1.0f, 1.0f)));
        lastForward = forward;
        if (turned > 360.0f) path.push_back(s.car->transform().position());
    }
    ASSERT_GT(turned, 720.0f);
    Vector3 centre(0.0f);
    for (const Vector3& p : path)
        centre += p;
    centre /= float(path.size());
    float lo = 1e9f, hi = 0.0f;
    for (const Vector3& p : path) {
        const float r = glm::length(glm::vec2(p.x - centre.x, p.z - centre.z));
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_GT(lo, 5.0f); // about wheelbase / tan(steer) = 7.1 m
    EXPECT_LT(hi, 10.0f);
    EXPECT_LT(hi - lo, 0.5f);
}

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
