#pragma once
// Keyframed clips.
//
// - A clip animates humanoid bones by local rotation curves, the hips by a position curve (model
//   space, metres), named float curves (they drive controller float parameters of the same name) and
//   carries events at times. Times are seconds from the clip start.
// - Curves interpolate linearly (slerp for rotations) or by cubic Hermite with Catmull-Rom tangents;
//   on a looping clip whose curve spans 0..length the tangents wrap around the seam.
// - Sampling allocates nothing.
// - Root motion: with `rootMotion` set, the ground-plane travel of the hips (x, z) and their yaw are
//   taken out of the pose and reported as root motion instead (see AnimatorInstance). With
//   `rootRotation` false only the travel is: the hips' yaw sway stays in the pose and the root
//   keeps its heading (travel is then in the clip's own axes).
//
// Clip file (content/anim/clips/NAME.json, or inline in a controller under "clips"):
//   { "length": 1.0, "loop": true, "rootMotion": false, "rootRotation": true, "interpolation": "hermite",
//     "hips":   [[t, x, y, z], ...],                    // or {"interpolation": ..., "keys": [...]}
//     "bones":  { "LeftUpperLeg": [[t, ex, ey, ez], ...] },  // Euler degrees, Z then X then Y
//                 // or {"format": "quaternion", "keys": [[t, x, y, z, w], ...]}
//     "curves": { "LeftFootHeight": [[t, value], ...] },
//     "events": [ { "time": 0.4, "function": "roll", "float": 1.0 | "int": 2 | "string": "s" } ] }

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/animation/Skeleton.h"

namespace vorn {

enum class CurveInterpolation {
    Linear,  ///< straight line between keys (slerp for rotations)
    Hermite, ///< cubic Hermite with Catmull-Rom tangents
};

/// Keys sorted by time with one value type: float, glm::vec3 or glm::quat.
template <class T> struct Curve {
    std::vector<float> times; ///< seconds, strictly increasing
    std::vector<T> values;    ///< one per time (quaternions kept in one hemisphere key to key)
    CurveInterpolation interpolation = CurveInterpolation::Linear;
    bool cyclic = false; ///< tangents wrap around `period` (set for looping clips)
    float period = 0.0f; ///< seconds; the clip length when cyclic

    bool Empty() const { return times.empty(); }
    /// Value at `time` seconds, held constant before the first and after the last key.
    T Sample(float time) const;
};

using FloatCurve = Curve<float>;
using PositionCurve = Curve<glm::vec3>;
using RotationCurve = Curve<glm::quat>;

/// Which optional argument an event carries.
enum class EventArgument { None, Float, Int, String };

/// A named call at a time in a clip; the scene layer calls the component method of that name.
struct AnimationEvent {
    float time = 0.0f;    ///< seconds from the clip start
    std::string function; ///< method name, e.g. "rollout"
    EventArgument argument = EventArgument::None;
    float floatValue = 0.0f;
    int intValue = 0;
    std::string stringValue;
};

struct BoneRotationTrack {
    HumanBodyBones bone = HumanBodyBones::Hips;
    RotationCurve curve; ///< local rotation of the bone
};

struct FloatTrack {
    std::string name; ///< also the float parameter it drives
    std::uint32_t nameHash = 0;
    FloatCurve curve;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f; ///< seconds, > 0
    bool loop = false;
    bool rootMotion = false;  ///< hips ground travel and yaw become root motion (see file comment)
    bool rootRotation = true; ///< with rootMotion: false keeps the hips yaw in the pose (a swaying walk)
    std::vector<BoneRotationTrack> rotations; ///< at most one per humanoid bone
    PositionCurve hipsPosition;               ///< empty = hips keep the skeleton rest position
    std::vector<FloatTrack> floats;
    std::vector<AnimationEvent> events; ///< sorted by time

    /// The rotation track of `bone`, or nullptr.
    const RotationCurve* RotationOf(HumanBodyBones bone) const;
    /// The float track with this name, or nullptr.
    const FloatCurve* FloatOf(std::string_view name) const;
};

/// Result of loading; on failure `clip` is empty and `error` names the file and the field.
struct ClipLoadResult {
    std::shared_ptr<const AnimationClip> clip;
    std::string error;
    explicit operator bool() const { return clip != nullptr; }
};

/// Loads a clip file; the clip is named after the file stem. Errors are also logged.
ClipLoadResult LoadAnimationClip(const std::filesystem::path& file);
/// Parses clip JSON text as if read from `file` (which names it in messages and gives its name).
ClipLoadResult ParseAnimationClip(std::string_view json, const std::filesystem::path& file);

/// 32-bit FNV-1a of a name: state and parameter name hashes.
std::uint32_t AnimatorHash(std::string_view name);

} // namespace vorn
