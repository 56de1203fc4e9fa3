#pragma once
// Animator controllers: the asset side (parameters, layers, state machines, blend trees, clips).
//
// - Loaded from JSON (content/anim/NAME.json). Clips are inline under "clips" or, when not inline,
//   read from clips/NAME.json beside the controller file. An inline clip may come from a rigged model:
//   { "import": "Mannequin.glb#walk", "loop": true, "rootMotion": true, "curves": {...} } takes the
//   bones and hips (and length) of that file's animation and the rest from the controller.
// - { "base": "Character", "clips": { ... } } is the controller Character.json beside it with those
//   clips replaced (a body that plays its own file's clips in the same state machine).
// - Everything is checked at load: unknown fields, unknown parameters, states or clips, wrong types,
//   conditions that do not fit their parameter's type. One error names the file, layer, state and
//   parameter; a broken file loads nothing.
// - Layer 0 is the base layer: its weight is always 1. Higher layers override the layers below them,
//   within their body mask, by their weight.
// - Transition durations are in seconds (a cross-fade of fixed time, whatever the clip length);
//   exit times and offsets are normalised state times (1 = one pass of the state's motion).
//
// File layout:
//   { "parameters": [ { "name": "velocity", "type": "float|int|bool|trigger", "default": 0 } ],
//     "clips": { "idle": { ...clip, see AnimationClip.h... } },
//     "layers": [ { "name": "Base", "weight": 1, "mask": "fullBody|upperBody", "blending": "override",
//                   "ikPass": true, "defaultState": "Locomotion",
//                   "states": [ { "name": "Locomotion", "speed": 1, "speedParameter": "p",
//                                 "clip": "idle"  |  "blend1d": { "parameter": "velocity",
//                                    "children": [ { "clip": "idle", "threshold": 0 } ] }
//                                 |  "blend2d": { "type": "freeform|simpleDirectional",
//                                    "parameters": ["horizontal", "vertical"],
//                                    "children": [ { "clip": "fwd", "position": [0, 1] } ] },
//                                 "transitions": [ TRANSITION ] } ],
//                   "anyState": [ TRANSITION ] } ] }
//   TRANSITION: { "to": "Run", "duration": 0.25, "exitTime": 0.9, "offset": 0, "canTransitionToSelf": false,
//                 "conditions": [ { "parameter": "velocity", "greater": 0.1 }  // or "less"
//                                 { "parameter": "armed", "is": true }         // bool
//                                 { "parameter": "weapon", "equals": 2 }       // or "notEquals"; int
//                                 { "parameter": "roll" } ] }                  // trigger

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/animation/AnimationClip.h"

namespace vorn {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

/// The type with its article ("a float", "an int"), for messages.
const char* ParameterTypeWord(AnimatorParameterType type);

struct AnimatorParameter {
    std::string name;
    std::uint32_t nameHash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false; ///< also the initial state of a trigger (always false)
};

enum class ConditionMode {
    Greater,   ///< float or int parameter > threshold
    Less,      ///< float or int parameter < threshold
    Equals,    ///< int parameter == value
    NotEquals, ///< int parameter != value
    IsTrue,    ///< bool parameter set
    IsFalse,   ///< bool parameter clear
    Trigger,   ///< trigger set; consumed when the transition is taken
};

struct TransitionCondition {
    int parameter = -1; ///< index into AnimatorController::parameters
    ConditionMode mode = ConditionMode::Trigger;
    float threshold = 0.0f; ///< Greater / Less
    int value = 0;          ///< Equals / NotEquals
};

struct AnimatorTransition {
    int destination = -1;                        ///< state index in the same layer
    std::vector<TransitionCondition> conditions; ///< all must hold
    bool hasExitTime = false;
    float exitTime = 1.0f;            ///< normalised source time at which the transition may start
    float duration = 0.0f;            ///< cross-fade, seconds; 0 = cut
    float offset = 0.0f;              ///< normalised start time in the destination
    bool canTransitionToSelf = false; ///< any-state transitions only
};

enum class MotionKind {
    Clip,
    Blend1D,           ///< children by threshold on one float parameter
    SimpleDirectional, ///< 2D: one child per direction, optionally one at the centre
    Freeform,          ///< 2D: children anywhere (gradient band interpolation)
};

struct BlendChild {
    int clip = -1;            ///< index into AnimatorController::clips
    float threshold = 0.0f;   ///< Blend1D
    glm::vec2 position{0.0f}; ///< 2D blends: (first parameter, second parameter)
};

struct Motion {
    MotionKind kind = MotionKind::Clip;
    int clip = -1;                    ///< MotionKind::Clip
    int parameterX = -1;              ///< blend parameter (Blend1D and the first of a 2D blend)
    int parameterY = -1;              ///< second 2D blend parameter
    std::vector<BlendChild> children; ///< Blend1D sorted by threshold
};

struct AnimatorStateDef {
    std::string name;
    std::uint32_t nameHash = 0;
    Motion motion;
    float speed = 1.0f;                          ///< playback rate
    int speedParameter = -1;                     ///< float parameter multiplying `speed`, -1 = none
    std::vector<AnimatorTransition> transitions; ///< checked in file order
};

enum class BodyMask {
    FullBody,
    UpperBody, ///< spine, chest, neck, head, shoulders, arms, hands (see IsUpperBodyBone)
};

enum class LayerBlending { Override };

struct AnimatorLayerDef {
    std::string name;
    float defaultWeight = 1.0f; ///< 0..1; ignored for layer 0
    BodyMask mask = BodyMask::FullBody;
    LayerBlending blending = LayerBlending::Override;
    bool ikPass = false; ///< the scene layer runs the IK hook for this layer
    int defaultState = 0;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransition> anyStateTransitions; ///< checked before the current state's
};

struct AnimatorController {
    std::string name;   ///< file stem
    std::string source; ///< file path, for messages
    std::vector<AnimatorParameter> parameters;
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    std::vector<AnimatorLayerDef> layers;

    /// Index of the parameter, -1 when none.
    int FindParameter(std::string_view name) const;
    /// Index of the layer, -1 when none.
    int FindLayer(std::string_view name) const;
    /// Index of the state in `layer`, -1 when none.
    int FindState(int layer, std::string_view name) const;
    /// Index of the clip, -1 when none.
    int FindClip(std::string_view name) const;
};

/// Result of loading; on failure `controller` is empty and `error` says what and where.
struct ControllerLoadResult {
    std::shared_ptr<const AnimatorController> controller;
    std::string error;
    explicit operator bool() const { return controller != nullptr; }
};

/// Loads a controller file. Errors are also written to the log.
ControllerLoadResult LoadAnimatorController(const std::filesystem::path& file);
/// Parses controller JSON text; `file` names it in messages and locates the clips/ folder.
ControllerLoadResult ParseAnimatorController(std::string_view json, const std::filesystem::path& file);

} // namespace vorn
