#pragma once
// Camera description and the camera maths (pure functions, no GPU needed).
//
// - A camera looks along its local +Z with +Y up and +X right (left-handed); `rotation` turns those axes
//   into the world.
// - Screen points are pixels with the origin at the bottom-left of the screen; the viewport rect picks the
//   part of the screen the camera draws into (0..1 of the screen).
// - Clip space is OpenGL's (depth -1..1), built by glm's left-handed functions.

#include "engine/render/RenderTypes.h"

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace vorn {

/// What a camera does to its viewport before drawing.
enum class ClearMode {
    Sky,       ///< draw the sky, clear depth
    Color,     ///< fill with clearColor, clear depth
    DepthOnly, ///< keep colour (draw over lower-depth cameras), clear depth
    Nothing,   ///< keep colour and depth
};

struct CameraDesc {
    glm::vec3 position{0.0f};                    ///< world, metres
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world (glm takes w first)
    float fieldOfView = 60.0f;                   ///< vertical, degrees
    float nearClip = 0.3f;                       ///< metres
    float farClip = 1000.0f;                     ///< metres
    Rect viewport{0.0f, 0.0f, 1.0f, 1.0f};       ///< part of the screen, 0..1, origin bottom-left
    ClearMode clearMode = ClearMode::Sky;        ///< how the viewport starts
    Color clearColor{0.19f, 0.30f, 0.47f, 1.0f}; ///< for ClearMode::Color
    float depth = 0.0f;                          ///< cameras draw in increasing depth (ties: creation order)
    std::uint32_t cullingMask = 0xFFFFFFFFu;     ///< layers drawn: bit n for layer n
    bool enabled = true;                         ///< a disabled camera draws nothing
};

/// World to camera space (camera at the origin looking along +Z).
glm::mat4 ViewMatrix(const CameraDesc& camera);
/// Camera space to clip space for a viewport of the given width / height ratio.
glm::mat4 ProjectionMatrix(const CameraDesc& camera, float aspect);
/// The camera's viewport in pixels of a screen of `screenSize` pixels.
Rect ViewportPixels(const CameraDesc& camera, glm::vec2 screenSize);
/// Width / height of the viewport on that screen (1 for an empty one).
float ViewportAspect(const CameraDesc& camera, glm::vec2 screenSize);

/// Ray from the near plane through the screen point (pixels, origin bottom-left), unit direction.
Ray ScreenPointToRay(const CameraDesc& camera, glm::vec2 screenPoint, glm::vec2 screenSize);
/// Screen pixels (x, y) of a world point, and z = its distance in front of the camera along the view axis
/// (metres; negative behind the camera).
glm::vec3 WorldToScreenPoint(const CameraDesc& camera, glm::vec3 worldPoint, glm::vec2 screenSize);
/// Inverse of WorldToScreenPoint: screen pixels (x, y) and a distance z in front of the camera.
glm::vec3 ScreenToWorldPoint(const CameraDesc& camera, glm::vec3 screenPoint, glm::vec2 screenSize);

} // namespace vorn
