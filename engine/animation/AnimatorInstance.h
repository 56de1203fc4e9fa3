#pragma once
// Runtime of one animated character: parameter values, the state of every layer, and the evaluated
// pose, root motion, events and IK goals of the last update.
//
// Per frame, the scene layer (Animator component) does:
//   1. set parameters (by name or index); 2. Update(dt);
//   3. BeginIKPass(root world pose); run the IK hooks of layers with ikPass, which edit Goals();
//      SolveIK(); 4. copy GetPose() into the bone transforms; 5. dispatch Events(); 6. apply root motion.
//
// Switching the animator off means not calling Update: state, parameters and pose are kept, and the
// next Update carries on from there (Reset() returns to the defaults). Updating in step with physics
// means calling Update once per fixed step; each call reports that step's events and root motion.
//
// Rules:
// - Update allocates nothing. Events land in a fixed buffer of kMaxEventsPerUpdate; more in one update
//   are dropped, counted, and flagged by EventsOverflowed() (with one warning in the log).
// - Transitions: any-state transitions are checked before the current state's, each list in file
//   order; the first that holds is taken. One transition per layer per update; a running cross-fade
//   is not interrupted. Triggers named by the taken transition's conditions are consumed.
// - Events fire from every clip of the current and the next state that has weight (in a blend tree
//   only from its heaviest child), for the clip time passed in this update, in time order.
// - Root motion comes from layer 0 only; deltas are in the character's own axes at the start of
//   the update (x right, z forward), the rotation is a yaw.
// - Float curves named like a float parameter write that parameter after each update; layers above
//   0 blend their curve values over the lower ones by their weight; a layer whose playing clips lack
//   the curve leaves the parameter as it was.
// - Blend trees mix their children by normalised lerp; layers and cross-fades blend by slerp. A bone
//   that no playing clip of a layer animates is left to the layers below (to rest on layer 0).
// - Unknown names and wrong parameter types are logged once per name and otherwise ignored.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/IK.h"
#include "engine/animation/Retarget.h"
#include "engine/animation/Skeleton.h"

namespace vorn {

/// What a layer plays; returned by value.
struct AnimatorStateInfo {
    int state = -1;              ///< state index in the layer, -1 = none (no next state)
    std::uint32_t nameHash = 0;  ///< AnimatorHash(name); 0 = none
    std::string_view name;       ///< points into the controller
    float normalizedTime = 0.0f; ///< integer part = completed passes
    float length = 0.0f;         ///< seconds per pass at speed 1 (blend trees: weighted by the children)
    float speed = 1.0f;          ///< state speed times its speed parameter
    bool loop = false;

    bool IsName(std::string_view n) const { return name == n; }
};

struct FiredAnimationEvent {
    const AnimationEvent* event = nullptr; ///< points into the controller's clip
    const AnimationClip* clip = nullptr;
    int layer = 0;
    float weight = 0.0f;       ///< weight of the clip when it fired (state x child x cross-fade)
    float timeInUpdate = 0.0f; ///< seconds after the start of the update
};

class AnimatorInstance {
public:
    static constexpr int kMaxEventsPerUpdate = 32;

    /// Binds a controller to a skeleton; starts every layer in its default state with default values.
    AnimatorInstance(std::shared_ptr<const AnimatorController> controller,
                     std::shared_ptr<const Skeleton> skeleton);

    const AnimatorController& Controller() const { return *controller_; }
    const Skeleton& GetSkeleton() const { return *skeleton_; }

    // --- Parameters ------------------------------------------------------------------------------
    /// Index of the parameter with this name, -1 when none.
    int ParameterIndex(std::string_view name) const;
    float GetFloat(std::string_view name) const {
        return GetFloat(Lookup(name, AnimatorParameterType::Float));
    }
    void SetFloat(std::string_view name, float v) { SetFloat(Lookup(name, AnimatorParameterType::Float), v); }
    bool GetBool(std::string_view name) const { return GetBool(Lookup(name, AnimatorParameterType::Bool)); }
    void SetBool(std::string_view name, bool v) { SetBool(Lookup(name, AnimatorParameterType::Bool), v); }
    int GetInteger(std::string_view name) const {
        return GetInteger(Lookup(name, AnimatorParameterType::Int));
    }
    void SetInteger(std::string_view name, int v) { SetInteger(Lookup(name, AnimatorParameterType::Int), v); }
    void SetTrigger(std::string_view name) { SetTrigger(Lookup(name, AnimatorParameterType::Trigger)); }
    void ResetTrigger(std::string_view name) { ResetTrigger(Lookup(name, AnimatorParameterType::Trigger)); }
    /// True while the trigger is set and not yet consumed.
    bool IsTriggerSet(std::string_view name) const {
        return IsTriggerSet(Lookup(name, AnimatorParameterType::Trigger));
    }
    // By index (-1 is ignored; reads give 0 / false).
    float GetFloat(int index) const;
    void SetFloat(int index, float value);
    bool GetBool(int index) const;
    void SetBool(int index, bool value);
    int GetInteger(int index) const;
    void SetInteger(int index, int value);
    void SetTrigger(int index);
    void ResetTrigger(int index);
    bool IsTriggerSet(int index) const;

    // --- Layers ----------------------------------------------------------------------------------
    int LayerCount() const { return static_cast<int>(layers_.size()); }
    /// Index of the layer with this name, -1 when none.
    int LayerIndex(std::string_view name) const { return controller_->FindLayer(name); }
    /// 0..1; layer 0 always reads 1.
    float GetLayerWeight(int layer) const;
    /// Clamped to 0..1; ignored for layer 0 and for unknown layers.
    void SetLayerWeight(int layer, float weight);

    // --- States ----------------------------------------------------------------------------------
    /// Jumps to a state at once (cancelling a cross-fade). `layer` -1 = the first layer that has the
    /// state. Returns false (and logs) for an unknown state or layer.
    bool Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
    /// Cross-fades from the current state to `state` over `durationSeconds`.
    bool CrossFade(std::string_view state, float durationSeconds, int layer = -1,
                   float normalizedTime = 0.0f);
    AnimatorStateInfo GetCurrentStateInfo(int layer) const;
    /// The state being faded in; `state` is -1 when the layer is not in a transition.
    AnimatorStateInfo GetNextStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    /// Every layer back to its default state, parameters and layer weights to their defaults.
    void Reset();

    // --- Evaluation ------------------------------------------------------------------------------
    /// Advances by `dt` seconds (0 re-evaluates), runs transitions, samples and blends the pose.
    void Update(float dt);
    /// Local pose of every bone after the last Update (and SolveIK). Bones no clip animates keep rest.
    const SkeletonPose& GetPose() const { return pose_; }
    /// Root displacement of the last update, metres, in the character's axes at the update's start.
    glm::vec3 DeltaPosition() const { return deltaPosition_; }
    /// Root turn of the last update (a yaw).
    glm::quat DeltaRotation() const { return deltaRotation_; }
    /// Events of the last update in time order.
    std::span<const FiredAnimationEvent> Events() const { return {events_.data(), eventCount_}; }
    /// True when the last update had more events than kMaxEventsPerUpdate.
    bool EventsOverflowed() const { return eventsDropped_ > 0; }

    // --- IK --------------------------------------------------------------------------------------
    /// Computes the world pose under `root` and resets Goals() to it (zero weights).
    void BeginIKPass(const RigidTransform& root);
    /// Goals for this pass; the IK hooks read and write them between BeginIKPass and SolveIK.
    IKGoals& Goals() { return goals_; }
    const IKGoals& Goals() const { return goals_; }
    /// World pose of a humanoid bone as of BeginIKPass or SolveIK; the root pose when the bone is absent.
    RigidTransform BoneWorld(HumanBodyBones bone) const;
    /// Solves Goals() into the pose.
    void SolveIK();

private:
    struct ParamValue {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    struct Playback {
        int state = -1;
        float time = 0.0f;          ///< normalised
        float prevTime = 0.0f;      ///< normalised, at the start of the last advance
        bool fresh = true;          ///< the next advance includes its start time (events at the start fire)
        std::vector<float> weights; ///< per blend child
    };
    struct BoneAccum {
        std::array<glm::quat, kHumanBodyBoneCount> rotation;
        std::array<float, kHumanBodyBoneCount> rotationWeight;
        glm::vec3 hips{0.0f};
        float hipsWeight = 0.0f;
        void Clear();
    };
    struct LayerState {
        Playback current;
        Playback next;
        bool inTransition = false;
        float elapsed = 0.0f;  ///< seconds into the cross-fade
        float duration = 0.0f; ///< seconds
        float weight = 1.0f;
        BoneAccum accum;
    };
    struct ClipBinding {
        const AnimationClip* clip = nullptr;
        std::vector<int> trackBones;  ///< humanoid index per rotation track, -1 = skeleton lacks it
        std::vector<int> trackParams; ///< driven float parameter per float track, -1 = none
        const RotationCurve* hipsRotation = nullptr;
        float startYaw = 0.0f; ///< radians
        glm::vec3 startHips{0.0f};
    };

    int Lookup(std::string_view name, AnimatorParameterType type) const;
    void WarnOnce(std::uint32_t hash, std::string_view what) const;
    bool ResolveState(std::string_view state, int& layer, int& index) const;
    void StartPlayback(Playback& p, int state, float normalizedTime) const;

    void ComputeWeights(const AnimatorStateDef& state, std::vector<float>& weights) const;
    float MotionLength(const AnimatorStateDef& state, const std::vector<float>& weights) const;
    bool MotionLoops(const AnimatorStateDef& state) const;
    float StateSpeed(const AnimatorStateDef& state) const;
    void Advance(int layer, Playback& p, float dt, float weight);
    bool ConditionsHold(const AnimatorTransition& t) const;
    void EvaluateTransitions(int layer);
    void StartTransition(int layer, int destination, float duration, float offset);

    void CollectEvents(int layer, const ClipBinding& clip, float from, float to, bool includeStart, float dt,
                       float weight);
    void AccumulateRootMotion(const ClipBinding& clip, float from, float to, float weight);
    void SampleState(int layer, Playback& p, float weight);
    void SampleClip(LayerState& layer, int layerIndex, const ClipBinding& clip, float normalizedTime,
                    float weight);
    void Compose();

    std::shared_ptr<const AnimatorController> controller_;
    std::shared_ptr<const Skeleton> skeleton_;
    std::vector<ClipBinding> clips_;
    std::vector<ParamValue> params_;
    std::vector<LayerState> layers_;
    SkeletonPose pose_;
    CanonicalPose canonical_;                   // layer blend target on retargeted skeletons
    std::vector<RigidTransform> retargetWorld_; // scratch of the retarget

    // Float-curve parameters: per layer x parameter, the weighted value and whether any clip had it.
    std::vector<float> curveValue_;
    std::vector<unsigned char> curveSeen_;
    std::vector<int> drivenParams_; ///< parameters some clip curve drives

    glm::vec3 deltaPosition_{0.0f};
    float deltaYaw_ = 0.0f;
    glm::quat deltaRotation_{1.0f, 0.0f, 0.0f, 0.0f};

    std::array<FiredAnimationEvent, kMaxEventsPerUpdate> events_{};
    std::size_t eventCount_ = 0;
    int eventsDropped_ = 0;

    RigidTransform root_;
    std::vector<RigidTransform> world_;
    IKGoals goals_;

    mutable std::vector<std::uint32_t> warned_; ///< names already reported (grows only on content errors)
};

} // namespace vorn
