#pragma once
// Camera: the scene component that views the world (see CameraMath.h for the maths underneath).
//
// - A camera looks along its transform's forward (+Z), up +Y. Its pose is its object's world pose.
// - Screen points are pixels of the Screen (Screen::width() x Screen::height()), origin bottom-left;
//   viewport points are 0..1 of the camera's rect.
// - allCameras() holds the enabled cameras of active objects, in creation order; main() is the first
//   of them tagged "MainCamera", else the first.
// - Image effects: after the camera has drawn, OnRenderImage(source, destination) runs on the
//   enabled behaviours of the camera's object in component order, each destination becoming the
//   next source; the last destination reaches the screen.

#include <vector>

#include "engine/core/Layers.h"
#include <cstdint>

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/render/CameraMath.h"
#include "engine/scene/Component.h"

namespace vorn {

/// What a camera does to its rect before drawing.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
VORN_ENUM(CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing")

class Camera : public Behaviour {
public:
    Camera();
    ~Camera() override;

    float fieldOfView = 60.0f;    ///< vertical, degrees
    float nearClipPlane = 0.3f;   ///< metres
    float farClipPlane = 1000.0f; ///< metres
    float depth = 0.0f;           ///< cameras draw in increasing depth (ties: creation order)
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1}; ///< for SolidColor
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};               ///< part of the screen drawn, 0..1, origin bottom-left
    LayerMask cullingMask = LayerMask::Everything(); ///< layers drawn

    void SetFieldOfView(float degrees) { fieldOfView = degrees; }
    void SetNearClipPlane(float metres) { nearClipPlane = metres; }
    void SetFarClipPlane(float metres) { farClipPlane = metres; }
    void SetDepth(float d) { depth = d; }
    void SetBackgroundColor(Color c) { backgroundColor = c; }
    void SetClearFlags(CameraClearFlags flags) { clearFlags = flags; }

    /// First enabled camera tagged "MainCamera", else the first enabled camera; null when none.
    static Camera* main();
    /// Enabled cameras of active objects, in creation order.
    static const std::vector<Camera*>& allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

    /// Pixels of the camera's rect on the Screen.
    int pixelWidth() const;
    int pixelHeight() const;
    /// Width / height of the camera's rect (1 when empty).
    float aspect() const;

    /// Ray from the near plane through a screen pixel (origin bottom-left); z of a Vector3 is ignored.
    Ray ScreenPointToRay(Vector2 screenPoint) const;
    Ray ScreenPointToRay(Vector3 screenPoint) const { return ScreenPointToRay(Vector2(screenPoint)); }
    /// Ray through a viewport point (0..1 of the camera's rect).
    Ray ViewportPointToRay(Vector2 viewportPoint) const;
    Ray ViewportPointToRay(Vector3 viewportPoint) const { return ViewportPointToRay(Vector2(viewportPoint)); }
    /// Screen pixels (x, y) and z = metres in front of the camera (negative behind it).
    Vector3 WorldToScreenPoint(Vector3 worldPoint) const;
    /// Viewport (0..1 of the rect) and z = metres in front of the camera.
    Vector3 WorldToViewportPoint(Vector3 worldPoint) const;
    /// Screen pixels (x, y) and a distance z in front of the camera, to a world point.
    Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
    Vector3 ViewportToWorldPoint(Vector3 viewportPoint) const;

    /// The camera as the renderer sees it (world pose and settings) right now.
    CameraDesc Describe() const;
    /// The Screen size as a vector (pixels).
    static Vector2 ScreenSize();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Order of construction (creation order of the object's components), for stable lists.
    std::uint64_t creationOrder() const { return creationOrder_; }

private:
    std::uint64_t creationOrder_;
};

} // namespace vorn
