#include "engine/render/CameraMath.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vorn {
namespace {

void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

/// Rotation by `degrees` about a unit axis, as quaternion (w first for glm).
glm::quat AxisAngle(float degrees, glm::vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), axis);
}

TEST(CameraMath, RaysThroughCentreAndEdgesOfAnIdentityCamera) {
    CameraDesc cam;
    cam.fieldOfView = 90.0f;
    const glm::vec2 screen(200, 100); // aspect 2: horizontal half-angle atan(2)
    Ray centre = ScreenPointToRay(cam, {100, 50}, screen);
    ExpectNear(centre.direction, {0, 0, 1});
    ExpectNear(centre.origin, {0, 0, cam.nearClip}); // starts on the near plane
    ExpectNear(ScreenPointToRay(cam, {100, 100}, screen).direction, glm::normalize(glm::vec3(0, 1, 1)));
    ExpectNear(ScreenPointToRay(cam, {100, 0}, screen).direction, glm::normalize(glm::vec3(0, -1, 1)));
    // Screen x grows to the right, which is +X for an unrotated camera (left-handed).
    ExpectNear(ScreenPointToRay(cam, {200, 50}, screen).direction, glm::normalize(glm::vec3(2, 0, 1)));
    ExpectNear(ScreenPointToRay(cam, {0, 100}, screen).direction, glm::normalize(glm::vec3(-2, 1, 1)));
}

TEST(CameraMath, RotatedAndMovedCameraFollowsTheConventions) {
    CameraDesc cam;
    cam.position = {10, 2, -5};
    // Yaw +90 about Y turns +Z forward into +X; pitch +30 about X turns the view downward.
    cam.rotation = AxisAngle(90.0f, {0, 1, 0}) * AxisAngle(30.0f, {1, 0, 0});
    const glm::vec2 screen(640, 480);
    const Ray r = ScreenPointToRay(cam, {320, 240}, screen);
    ExpectNear(r.direction, {std::cos(glm::radians(30.0f)), -0.5f, 0.0f});
    // A point straight ahead lands mid-screen at its distance along the view axis.
    const glm::vec3 ahead = cam.position + r.direction * 25.0f;
    const glm::vec3 s = WorldToScreenPoint(cam, ahead, screen);
    EXPECT_NEAR(s.x, 320.0f, 1e-2f);
    EXPECT_NEAR(s.y, 240.0f, 1e-2f);
    EXPECT_NEAR(s.z, 25.0f, 1e-3f);
    // A point behind the camera has negative depth.
    EXPECT_LT(WorldToScreenPoint(cam, cam.position - r.direction, screen).z, 0.0f);
}

TEST(CameraMath, ScreenAndWorldRoundTripInsideViewports) {
    const Rect viewports[] = {{0, 0, 1, 1}, {0.5f, 0, 0.5f, 1}, {0.1f, 0.2f, 0.3f, 0.4f}};
    const glm::vec2 screen(1280, 720);
    for (const Rect& vp : viewports) {
        CameraDesc cam;
        cam.viewport = vp;
        cam.fieldOfView = 55.0f;
        cam.position = {3, 4, 5};
        cam.rotation = AxisAngle(-40.0f, glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f)));
        for (glm::vec3 p :
             {glm::vec3(0.3f, 0.5f, 12.0f), glm::vec3(0.9f, 0.1f, 2.0f), glm::vec3(0.5f, 0.5f, 800.0f)}) {
            // p: viewport-relative x, y and a depth.
            const glm::vec3 screenPt(vp.x * screen.x + p.x * vp.width * screen.x,
                                     vp.y * screen.y + p.y * vp.height * screen.y, p.z);
            const glm::vec3 world = ScreenToWorldPoint(cam, screenPt, screen);
            const glm::vec3 back = WorldToScreenPoint(cam, world, screen);
            EXPECT_NEAR(back.x, screenPt.x, 0.05f);
            EXPECT_NEAR(back.y, screenPt.y, 0.05f);
            EXPECT_NEAR(back.z, screenPt.z, screenPt.z * 1e-4f);
            // The ray through that pixel passes through the world point.
            const Ray ray = ScreenPointToRay(cam, glm::vec2(screenPt), screen);
            const glm::vec3 toPoint = world - ray.origin;
            EXPECT_NEAR(glm::length(glm::cross(ray.direction, glm::normalize(toPoint))), 0.0f, 1e-4f);
            EXPECT_GT(glm::dot(ray.direction, toPoint), 0.0f);
        }
    }
}

TEST(CameraMath, ViewportPixelsClipToTheScreen) {
    CameraDesc cam;
    cam.viewport = {0.5f, -0.5f, 1.0f, 1.0f};
    const Rect px = ViewportPixels(cam, {100, 50});
    EXPECT_EQ(px, (Rect{50, 0, 50, 25}));
    EXPECT_FLOAT_EQ(ViewportAspect(cam, {100, 50}), 2.0f);
    cam.viewport = {0, 0, 0, 0};
    EXPECT_FLOAT_EQ(ViewportAspect(cam, {100, 50}), 1.0f);
}

TEST(CameraMath, ProjectionMapsNearAndFarToClipDepth) {
    CameraDesc cam;
    cam.nearClip = 0.5f;
    cam.farClip = 100.0f;
    const glm::mat4 vp = ProjectionMatrix(cam, 1.5f) * ViewMatrix(cam);
    const glm::vec4 n = vp * glm::vec4(0, 0, 0.5f, 1);
    const glm::vec4 f = vp * glm::vec4(0, 0, 100.0f, 1);
    EXPECT_NEAR(n.z / n.w, -1.0f, 1e-5f);
    EXPECT_NEAR(f.z / f.w, 1.0f, 1e-5f);
}

} // namespace
} // namespace vorn
