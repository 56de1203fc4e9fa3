#pragma once
// AdvancedRagdollController: switches the character's ragdoll bodies between kinematic and
// simulated, waits for the body to rest, turns the root to where the body lies and blends the
// bones from the rest pose into a get-up animation ("Get Up From Back" / "Get Up From Belly").
// The character writes State = Ragdolled (death, "RagdollZone") and TimeToGetUp = 900 at death.
//
// - Lives beside ThirdPersonController, its Animator (humanoid) and the main Rigidbody. Without
//   the Animator or the controller it stays inert.
// - The rig: when the hips bone carries no Rigidbody at start, RagdollBuilder puts bodies,
//   colliders and joints on the humanoid's bones (layer "Ragdoll"). A rig from the scene is used
//   as it is; a failed build (a skeleton without hips or head) logs one error and leaves the
//   component inert.
// - While animated the bodies are kinematic and their colliders are off, so swinging limbs never
//   shove crates or a car the character sits in, and the character's own bullets pass them; the
//   colliders come on with the simulation.
// - Frame order: Update runs the state machine (and the debug key G), LateUpdate blends the
//   animator's pose of this frame towards the stored rest pose.
// - Timer target "SetWaitStablePositionInvoked" (the rest timer).

#include <cstdint>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

class ThirdPersonController;
class Animator;
class Rigidbody;
class Collider;

enum class RagdollState : std::int32_t {
    Animated = 0,           ///< the animator drives the skeleton; ragdoll bodies kinematic
    WaitStablePosition = 1, ///< the rest timer fired; the get-up starts in the next step
    Ragdolled = 2,          ///< the bodies are simulated; the animator is off
    BlendToAnim = 3         ///< the get-up plays while the bones blend from the rest pose into it
};
VORN_ENUM(RagdollState, "Animated", "WaitStablePosition", "Ragdolled", "BlendToAnim")

using BoneTransform = Transform;

/// One bone and its local pose captured when the get-up starts.
struct BoneTransformInfo {
    explicit BoneTransformInfo(BoneTransform* bone) : Transform(bone) {}
    Ref<BoneTransform> Transform;
    Vector3 StoredPosition{0, 0, 0};
    Quaternion StoredRotation{1, 0, 0, 0};
};

class AdvancedRagdollController : public Behaviour {
public:
    Ref<ThirdPersonController> player; ///< the character controller on this object
    Ref<Animator> animator;            ///< the humanoid animator on this object
    Ref<Rigidbody> rigidBody;          ///< the character's main body
    bool RagdollEnabled = false;       ///< the ragdoll bodies are simulated
    RagdollState State = RagdollState::Animated;
    bool GetUpFromBelly = false;              ///< the body lies face down (recomputed every frame)
    std::vector<Ref<Transform>> AllBones;     ///< hips first, then all its descendants
    std::vector<Ref<Rigidbody>> RagdollBones; ///< every rigid body on the hips and below
    Ref<Transform> Hips;
    Ref<Transform> HipsParent; ///< the hips' parent at set-up; re-attached after a ragdoll
    Ref<Transform> Head;
    Ref<Rigidbody> HipsRigidbody;         ///< its speed decides when the body rests
    std::vector<BoneTransformInfo> bones; ///< one record per entry of AllBones
    float BlendAmount = 0;                ///< weight of the stored rest pose while blending, 1 -> 0
    float TimeToGetUp = 3.0f;             ///< s between the hips coming to rest and the get-up
    float BlendSpeed = 2.0f;              ///< per second; BlendAmount falls at this rate
    float RagdollDrag = 0.5f;             ///< angular damping of the ragdoll bodies with inertia
    bool RagdollWhenPressKeyG = false;    ///< debug: key G ragdolls the character
    bool ViewHumanBodyBones = false;      ///< editor view only
    bool ViewBodyPhysics = false;         ///< editor view only
    bool ViewBodyDirection = false;       ///< editor view only

    void Start() override { StartAdvancedRagdollController(); }
    void Update() override;
    void LateUpdate() override { BlendRagdollToAnimator(); }

    /// Set-up: finds the parts, builds the rig when absent, leaves the bodies kinematic.
    void StartAdvancedRagdollController();
    /// One step of the state machine.
    void RagdollStatesController();
    /// One step of the blend from the stored rest pose into the animation (BlendToAnim only).
    void BlendRagdollToAnimator();
    /// Bodies simulated (true) or kinematic; with Inertia they take the main body's velocity.
    void SetActiveRagdoll(bool Enabled, bool Inertia);
    /// Turns the root to the body, switches the bodies off and plays the get-up state.
    void GetUp();
    /// Turns the root to BodyDirection() and stands it upright; the hanging hips keep their pose.
    void SetTransformRotationToBodyDirection();
    /// Horizontal unit direction the body lies in: head to hips on the back, hips to head on the
    /// belly; zero when the two are (nearly) above each other.
    Vector3 BodyDirection();

    /// Rest-timer target: State = WaitStablePosition.
    void SetWaitStablePositionInvoked();
    /// While ragdolled: continuous collision detection for the parts moving fast, discrete for the rest.
    void SweepFastParts();

    /// True once set-up found its parts (false: every step does nothing).
    bool configured() const { return configured_; }

private:
    std::vector<Ref<Collider>> ragdollColliders_; ///< the colliders of RagdollBones, switched with them
    LayerMask groundLayers_; ///< what a face-down body lies on: "Default", "Terrain", "Walls"
    bool configured_ = false;
};

} // namespace vorn
