#pragma once
// Value checks shared by the audio front end. Internal to engine/audio.

#include <glm/vec3.hpp>

#include <cmath>

namespace vorn::audio {

inline bool Finite(float v) {
    return std::isfinite(v);
}
inline bool Finite(const glm::vec3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

constexpr float kMinPitch = 0.01f;
constexpr float kMaxPitch = 10.0f;
constexpr float kMinDistance = 0.01f; ///< metres

} // namespace vorn::audio
