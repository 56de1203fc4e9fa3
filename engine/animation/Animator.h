#pragma once
// Animator: the scene component that plays a controller on a humanoid made of bone transforms.
//
// - Binding: the bones are the descendants of the animator's object named like the HumanBodyBones
//   entries ("Hips", "LeftUpperArm", ...); Rebind() (also run at Awake) finds them again and takes
//   their current local poses as the rest pose. The controller is content/anim/<controller>.json.
//   A controller that fails to load logs one error (file, state, parameter) and the animator stays
//   inert: bones keep their pose, every call is a harmless no-op.
// - Per update (AnimationModule, stage Animate; for AnimatePhysics once per fixed step):
//   1. the state machines advance and blend the pose;
//   2. root motion: OnAnimatorMove on the object's enabled behaviours that implement it; when none
//      does and applyRootMotion is set, the delta moves and turns the object's transform;
//   3. per layer with the IK pass, from the lowest: OnAnimatorIK(layer) on the object's enabled
//      behaviours, then the goals they set are solved into the pose;
//   4. the pose is written to the bone transforms;
//   5. animation events call the VORN_METHOD of that name on every live component of the object
//      that has one (switched-off behaviours too); none -> one error naming event, clip and object.
// - Switched off (set_enabled(false)): nothing advances, the bones stay where they were left.
// - Parameter names are looked up by hash: no allocation per call. Unknown names and wrong types log
//   one warning per name.
// - The character's object is assumed unscaled for IK and bone poses (root motion follows its scale).
// - IK goals, look-at and the body position are world space; they are reset to the animated pose
//   (zero weights) at the start of each IK pass, so hooks set them every pass.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorInstance.h"
#include "engine/animation/IK.h"
#include "engine/animation/Skeleton.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

/// When an animator advances.
enum class AnimatorUpdateMode {
    Normal,         ///< once per frame by the scaled frame time
    AnimatePhysics, ///< once per fixed step by the fixed step time (in step with the physics)
    UnscaledTime,   ///< once per frame by the real frame time (menus during slow motion)
};
VORN_ENUM(AnimatorUpdateMode, "Normal", "AnimatePhysics", "UnscaledTime")

class Animator : public Behaviour {
public:
    // --- settings (level fields) ---
    std::string controller;      ///< name under content/anim (without .json); empty = none
    bool applyRootMotion = true; ///< move the object by root motion when no OnAnimatorMove takes over
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    float speed = 1.0f; ///< playback rate of every layer; 0 freezes (IK still runs)

    Animator();
    ~Animator() override;

    /// FNV-1a hash of a parameter or state name; the same ids the *ById calls take.
    static int StringToHash(std::string_view name);

    // --- controller ---
    /// True when a controller is loaded and bound.
    bool hasController() const { return instance_ != nullptr; }
    /// Replaces the controller (content name) and rebinds; an empty name unloads it.
    void SetController(std::string_view name);
    /// Uses an already loaded controller (tools, tests); `controller` takes its name.
    void SetControllerAsset(std::shared_ptr<const AnimatorController> asset);
    /// Finds the bone transforms again, takes their current pose as rest and restarts the controller.
    void Rebind();
    /// Binds these bone objects (parents before children, each under the animated object or an earlier
    /// one) with this humanoid map (a bone index per HumanBodyBones, -1 = none) instead of finding
    /// bones by their humanoid names, and rebinds. An imported rig: its rest pose may differ from the
    /// demo body's, and the clips reach it through a retarget.
    void UseBones(const std::vector<Transform*>& bones, const std::array<int, kHumanBodyBoneCount>& humanoid);
    /// The runtime underneath (null while inert), for tools and tests.
    AnimatorInstance* instance() { return instance_.get(); }
    const AnimatorInstance* instance() const { return instance_.get(); }

    // --- parameters ---
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    /// Moves the parameter towards `value` like a critically damped spring over `dampTime` seconds.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    bool GetBool(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    int GetInteger(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    /// Sets a trigger; the first transition whose conditions name it consumes it.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// Whether the controller has a parameter of that name (any type).
    bool HasParameter(std::string_view name) const;
    // By hash id (StringToHash); unknown ids and wrong types are ignored (reads give 0 / false).
    float GetFloat(int id) const;
    void SetFloat(int id, float value);
    bool GetBool(int id) const;
    void SetBool(int id, bool value);
    void SetTrigger(int id);

    // --- layers and states ---
    int layerCount() const;
    /// Index of the layer with this name, -1 when none.
    int GetLayerIndex(std::string_view name) const;
    float GetLayerWeight(int layer) const;
    /// 0..1; layer 0 always has weight 1.
    void SetLayerWeight(int layer, float weight);
    /// Jumps to `stateName` on `layer` (-1 = the first layer that has it) at `normalizedTime`;
    /// -infinity starts it from 0 unless it is already playing (then it carries on).
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = -kInfinity);
    /// Cross-fades to `stateName` over `duration` seconds.
    void CrossFade(std::string_view stateName, float duration, int layer = -1,
                   float normalizedTime = -kInfinity);
    /// The playing state (its name, normalised time, length); a default record when inert.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    /// The state being faded in; `state` -1 when the layer is not in a transition.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // --- skeleton ---
    /// The bone transform of a humanoid bone, null when absent.
    Transform* GetBoneTransform(HumanBodyBones bone) const;
    /// True when bound to a skeleton with hips.
    bool isHuman() const;
    /// Height of the bound skeleton's hips at rest divided by 0.95 m (the factory's default hips height).
    float humanScale() const;

    // --- root motion (of the last update) ---
    /// World displacement of the root, metres.
    Vector3 deltaPosition() const { return deltaPosition_; }
    /// World turn of the root (a yaw), applied on the left: new = deltaRotation * old.
    Quaternion deltaRotation() const { return deltaRotation_; }
    /// deltaPosition / update time, m/s.
    Vector3 velocity() const { return velocity_; }
    /// The object's pose with this update's root motion applied (what applyRootMotion would set).
    Vector3 rootPosition() const;
    Quaternion rootRotation() const;

    // --- IK (inside OnAnimatorIK; world space) ---
    /// World position of the hips in the pass; setting it moves the whole body.
    Vector3 bodyPosition() const;
    void SetBodyPosition(const Vector3& position);
    Quaternion bodyRotation() const;
    Vector3 GetIKPosition(AvatarIKGoal goal) const;
    Quaternion GetIKRotation(AvatarIKGoal goal) const;
    float GetIKPositionWeight(AvatarIKGoal goal) const;
    float GetIKRotationWeight(AvatarIKGoal goal) const;
    void SetIKPosition(AvatarIKGoal goal, const Vector3& position);
    void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    /// Point the elbow or knee bends towards, with its weight.
    void SetIKHintPosition(AvatarIKGoal goal, const Vector3& position);
    void SetIKHintPositionWeight(AvatarIKGoal goal, float weight);
    void SetLookAtPosition(const Vector3& position);
    void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f,
                         float eyesWeight = 0.0f, float clampWeight = 0.5f);

    // --- driving the update (AnimationModule; tests may call it directly) ---
    /// One full update of `dt` seconds: state machines, root motion, IK, pose, events.
    void Evaluate(float dt);

    void Awake() override;
    void OnDestroy() override;

private:
    int Param(std::string_view name, AnimatorParameterType type) const;
    int ParamById(int id, AnimatorParameterType type) const;
    void Load();
    void Bind();
    void RootMotionPass(float dt);
    void IKPass();
    void WritePose();
    void BindGivenBones();
    void FinishBind(std::shared_ptr<Skeleton> skeleton);
    void DispatchEvents();
    void WarnUnknown(std::string_view name, std::string_view what) const;
    bool ResolveState(std::string_view name, int& layer, int& state) const;

    std::shared_ptr<const AnimatorController> controllerAsset_;
    std::shared_ptr<Skeleton> skeleton_;
    std::unique_ptr<AnimatorInstance> instance_;
    std::array<Ref<Transform>, kHumanBodyBoneCount> humanBones_{};
    std::vector<Ref<Transform>> boneTransforms_; ///< per skeleton bone
    std::vector<Ref<Transform>> givenBones_;     ///< set by UseBones; empty = find by humanoid names
    std::array<int, kHumanBodyBoneCount> givenHumanoid_{};
    std::vector<Transform*> expectedParents_;  ///< parent transform each bone had at bind time
    std::vector<std::uint32_t> paramHashes_;   ///< per controller parameter
    std::vector<float> dampVelocity_;          ///< per controller parameter, for damped SetFloat
    std::vector<RigidTransform> modelScratch_; ///< world poses when a bone left its bind-time parent
    mutable std::vector<std::uint32_t> warned_;
    std::string loadedName_; ///< controller name the instance was built from
    bool loadFailed_ = false;
    bool inIKPass_ = false;
    float hipsRestHeight_ = 0.0f;
    Vector3 deltaPosition_{0.0f};
    Quaternion deltaRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 velocity_{0.0f};
    Vector3 rootPosition_{0.0f};
    Quaternion rootRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    MethodArgument eventArg_;                ///< scratch, kept between updates
    std::vector<std::uint64_t> eventErrors_; ///< (clip, event) pairs already reported
    friend class AnimationModule;
};

} // namespace vorn
