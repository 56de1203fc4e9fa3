// Camera component: screen/world conversions against hand-computed numbers, the camera list and main.

#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn {
namespace {

using test::RenderWorld;

// Each component is checked against the same absolute tolerance, so callers choose it for the unit
// in hand: pixels, metres or a unit direction.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Half the picture height at a distance of 1 for the 60 degree vertical field of view, about
// 0.577, so the top edge at 10 m is 5.77 m above the axis.
const float kTan30 = std::tan(30.0f * kDeg2Rad);

TEST(CameraComponent, WorldToScreenPointTable) {
    RenderWorld w; // 1280 x 720, 60 degrees vertical
    struct Case {
        const char* what;
        Vector3 cameraPosition, cameraEuler, world, screen;
    };
    const float halfWidth = kTan30 * 16.0f / 9.0f * 10.0f; // metres to the right edge at 10 m
    // Screen y grows upward, so the top edge is 720, and z is the depth along the view axis, not
    // the distance to the point. In the pitch case the point lies 10 m out and 30 degrees down: y
    // = -10 * sin 30 = -5, z = 10 * cos 30 = 8.66.
    const Case cases[] = {
        {"straight ahead is the centre", {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {640, 360, 10}},
        {"top edge", {0, 0, 0}, {0, 0, 0}, {0, kTan30 * 10, 10}, {640, 720, 10}},
        {"right edge", {0, 0, 0}, {0, 0, 0}, {halfWidth, 0, 10}, {1280, 360, 10}},
        {"behind the camera has negative depth", {0, 0, 0}, {0, 0, 0}, {0, 0, -5}, {640, 360, -5}},
        {"camera moved", {3, 2, -4}, {0, 0, 0}, {3, 2, 6}, {640, 360, 10}},
        {"yaw 90 looks along +X", {0, 0, 0}, {0, 90, 0}, {10, 0, 0}, {640, 360, 10}},
        {"yaw 90: right is -Z", {0, 0, 0}, {0, 90, 0}, {10, 0, -halfWidth}, {1280, 360, 10}},
        {"positive pitch looks down",
         {0, 0, 0},
         {30, 0, 0},
         {0, -5, 10 * std::cos(30 * kDeg2Rad)},
         {640, 360, 10}},
    };
    for (const Case& c : cases) {
        GameObject& go = w.MakeCamera(c.what, c.cameraPosition, c.cameraEuler);
        const Camera& cam = *go.GetComponent<Camera>();
        const Vector3 screen = cam.WorldToScreenPoint(c.world);
        ExpectNear(screen, c.screen, 0.05f, c.what);
        // The way back starts from the computed screen point, not the rounded table value, which
        // allows a tolerance of a millimetre. The point behind the camera is left out.
        if (c.screen.z > 0) ExpectNear(cam.ScreenToWorldPoint(screen), c.world, 1e-3f, c.what);
        // Each case removes its camera before the next one is made, so no two of them exist
        // together; `cam` must not be used after this.
        w.world().DestroyImmediate(go);
    }
}

TEST(CameraComponent, ScreenAndViewportRaysStartOnTheNearPlane) {
    RenderWorld w;
    GameObject& go = w.MakeCamera("Cam", {1, 2, 3}, {0, 90, 0});
    Camera& cam = *go.GetComponent<Camera>();
    struct Case {
        Vector2 screen;
        Vector3 direction; // world, before normalising
    };
    // The camera looks along +X with its right side at -Z. Each direction has x = 1, one metre
    // along the view axis, so y and z are the edge offsets at that depth.
    const Case cases[] = {
        {{640, 360}, {1, 0, 0}},
        {{640, 720}, {1, kTan30, 0}},
        {{640, 0}, {1, -kTan30, 0}},
        {{1280, 360}, {1, 0, -kTan30 * 16 / 9}},
    };
    for (const Case& c : cases) {
        const Ray ray = cam.ScreenPointToRay(c.screen);
        // After normalising, x is the cosine between the ray and the view axis. For the top edge
        // it is 0.866, so the ray meets the near plane after 0.3 / 0.866 = 0.346 m.
        const Vector3 expected = glm::normalize(c.direction);
        ExpectNear(ray.direction, expected, 1e-4f, "direction");
        // The origin is where the direction crosses the near plane (0.3 m along the view axis).
        ExpectNear(ray.origin, Vector3(1, 2, 3) + expected * (0.3f / expected.x), 1e-4f, "origin");
    }
    const Ray viaViewport = cam.ViewportPointToRay(Vector2(0.5f, 1.0f));
    ExpectNear(viaViewport.direction, cam.ScreenPointToRay(Vector2(640, 720)).direction, 1e-5f, "viewport");
}

TEST(CameraComponent, ConversionsFollowTheScreenResolutionAndTheCameraRect) {
    RenderWorld w;
    Camera& cam = *w.MakeCamera("Cam").GetComponent<Camera>();
    EXPECT_EQ(cam.pixelWidth(), 1280);
    EXPECT_NEAR(cam.aspect(), 16.0f / 9.0f, 1e-5f);

    Screen::SetResolution(640, 360, false);
    ExpectNear(cam.WorldToScreenPoint({0, 0, 10}), {320, 180, 10}, 1e-3f, "render scale");
    EXPECT_EQ(cam.pixelHeight(), 360);

    // The rect applies to the 640 x 360 set above: it covers x from 320 to 640, which puts its
    // centre at 480. Viewport coordinates are relative to the rect and stay at 0.5.
    cam.rect = Rect{0.5f, 0.0f, 0.5f, 1.0f}; // right half: 320 x 360
    EXPECT_EQ(cam.pixelWidth(), 320);
    EXPECT_NEAR(cam.aspect(), 320.0f / 360.0f, 1e-5f);
    ExpectNear(cam.WorldToScreenPoint({0, 0, 10}), {480, 180, 10}, 1e-3f, "rect centre");
    ExpectNear(cam.WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10}, 1e-4f, "viewport");
}

TEST(CameraComponent, MainIsTheFirstTaggedEnabledCameraInCreationOrder) {
    RenderWorld w;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& a = *w.MakeCamera("A").GetComponent<Camera>();
    Camera& b = *w.MakeCamera("B").GetComponent<Camera>();
    Camera& c = *w.MakeCamera("C").GetComponent<Camera>();
    EXPECT_EQ(Camera::main(), &a) << "no tag: the first camera";
    c.gameObject().tag = "MainCamera";
    b.gameObject().tag = "MainCamera";
    EXPECT_EQ(Camera::main(), &b) << "the first tagged one by creation, not by tagging";

    b.set_enabled(false);
    EXPECT_EQ(Camera::main(), &c);
    // An inactive object takes its camera off the list just as disabling the component does, so
    // with `b` back the count of 2 stands for `b` and `c`.
    a.gameObject().SetActive(false);
    b.set_enabled(true);
    ASSERT_EQ(Camera::allCamerasCount(), 2);
    a.gameObject().SetActive(true);
    // Re-enabled cameras go back to their creation place.
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&a, &b, &c}));
    w.world().DestroyImmediate(b.gameObject());
    EXPECT_EQ(Camera::main(), &c);
    EXPECT_EQ(Camera::allCamerasCount(), 2);
}

} // namespace
} // namespace vorn
