// Camera component: the live list, main camera and the screen/world conversions.

#include "engine/render/Camera.h"

#include "engine/render/Screen.h"
#include "engine/render/detail/SceneRegistry.h"
#include "engine/scene/GameObject.h"

#include <algorithm>

namespace vorn {

namespace detail {
// The increment comes before the return, so the first caller gets 1 and the numbers are never
// reused.
std::uint64_t NextCreationOrder() {
    static std::uint64_t next = 0;
    return ++next;
}

// A function-local static is built on first use, so a camera created during static initialisation
// still finds a constructed registry.
SceneRegistry& Registry() {
    static SceneRegistry registry;
    return registry;
}
} // namespace detail

Camera::Camera() : creationOrder_(detail::NextCreationOrder()) {
    receivesFrameHooks_ = false;
}
// Removes the camera again in case it dies without its disable or destroy hook having run, which
// would leave a dangling pointer in the list. A camera that was never enabled also passes through
// here, so Remove has to accept one that is not listed.
Camera::~Camera() {
    detail::Registry().cameras.Remove(this);
}

void Camera::OnEnable() {
    detail::Registry().cameras.Add(this);
}
void Camera::OnDisable() {
    detail::Registry().cameras.Remove(this);
}
void Camera::OnDestroy() {
    detail::Registry().cameras.Remove(this);
}

const std::vector<Camera*>& Camera::allCameras() {
    return detail::Registry().cameras.items();
}

Camera* Camera::main() {
    const auto& all = allCameras();
    // List order decides between several tagged cameras. With an untagged A before a tagged B the
    // result is B; if neither is tagged it is A.
    for (Camera* c : all)
        if (c->CompareTag("MainCamera")) return c;
    return all.empty() ? nullptr : all.front();
}

Vector2 Camera::ScreenSize() {
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// Built afresh on each call, so the conversions below pick up changes to the transform or the
// public fields without any cache to invalidate.
CameraDesc Camera::Describe() const {
    CameraDesc d;
    const Transform& t = transform();
    d.position = t.position();
    d.rotation = t.rotation();
    d.fieldOfView = fieldOfView;
    d.nearClip = nearClipPlane;
    d.farClip = farClipPlane;
    d.viewport = rect;
    d.depth = depth;
    d.clearColor = backgroundColor;
    d.cullingMask = cullingMask.value;
    d.enabled = enabled();
    // An enumerator added without a case here would leave clearMode at its default, Sky.
    switch (clearFlags) {
    case CameraClearFlags::Skybox:
        d.clearMode = ClearMode::Sky;
        break;
    case CameraClearFlags::SolidColor:
        d.clearMode = ClearMode::Color;
        break;
    case CameraClearFlags::Depth:
        d.clearMode = ClearMode::DepthOnly;
        break;
    case CameraClearFlags::Nothing:
        d.clearMode = ClearMode::Nothing;
        break;
    }
    return d;
}

int Camera::pixelWidth() const {
    // Rounds instead of truncating: half of a 1921 pixel wide screen is 960.5 and gives 961.
    return static_cast<int>(std::lround(ViewportPixels(Describe(), ScreenSize()).width));
}
int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(ViewportPixels(Describe(), ScreenSize()).height));
}
float Camera::aspect() const {
    // Uses the unrounded pixel sizes, so it can differ slightly from pixelWidth() / pixelHeight().
    return ViewportAspect(Describe(), ScreenSize());
}

Ray Camera::ScreenPointToRay(Vector2 screenPoint) const {
    // The vorn:: qualifier is required, because the member of the same name hides the free
    // function.
    return vorn::ScreenPointToRay(Describe(), screenPoint, ScreenSize());
}

namespace {
/// Viewport point (0..1 of the camera's rect) to screen pixels.
Vector2 ViewportToScreen(const CameraDesc& d, Vector2 v) {
    const Rect px = ViewportPixels(d, Camera::ScreenSize());
    // For a rect covering the right half of a 1000 pixel wide screen, px.x and px.width are both
    // 500, so v.x = 0.5 gives 750.
    return {px.x + v.x * px.width, px.y + v.y * px.height};
}
} // namespace

Ray Camera::ViewportPointToRay(Vector2 viewportPoint) const {
    // One description serves both steps, so the pixel conversion and the ray use the same rect and
    // pose.
    const CameraDesc d = Describe();
    return vorn::ScreenPointToRay(d, ViewportToScreen(d, viewportPoint), ScreenSize());
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    return vorn::WorldToScreenPoint(Describe(), worldPoint, ScreenSize());
}

Vector3 Camera::WorldToViewportPoint(Vector3 worldPoint) const {
    const CameraDesc d = Describe();
    const Vector3 s = vorn::WorldToScreenPoint(d, worldPoint, ScreenSize());
    const Rect px = ViewportPixels(d, ScreenSize());
    // Reverses ViewportToScreen: in that right-half rect, pixel 750 gives (750 - 500) / 500 = 0.5.
    // An empty rect yields 0 instead of dividing by zero.
    return {px.width > 0 ? (s.x - px.x) / px.width : 0.0f, px.height > 0 ? (s.y - px.y) / px.height : 0.0f,
            s.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screenPoint) const {
    return vorn::ScreenToWorldPoint(Describe(), screenPoint, ScreenSize());
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewportPoint) const {
    const CameraDesc d = Describe();
    const Vector2 s = ViewportToScreen(d, Vector2(viewportPoint));
    // z passes through unchanged, as a depth along the view axis and not a length along the ray.
    return vorn::ScreenToWorldPoint(d, Vector3(s, viewportPoint.z), ScreenSize());
}

} // namespace vorn
