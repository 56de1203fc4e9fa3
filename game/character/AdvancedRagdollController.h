#pragma once
// AdvancedRagdollController: switches the character's ragdoll bodies between kinematic and
// simulated, waits for the body to rest, turns the root to where the body lies and blends the
// bones from the rest pose into a get-up animation ("Get Up From Back" / "Get Up From Belly").
// The character writes State = Ragdolled (death, "RagdollZone") and TimeToGetUp = 900 at death.

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

class ThirdPersonController;
class Animator;
class Rigidbody;

enum class RagdollState : std::int32_t {
    Animated = 0,
    WaitStablePosition = 1,
    Ragdolled = 2,
    BlendToAnim = 3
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
    bool GetUpFromBelly = false;              ///< the body lies face down
    std::vector<Ref<Transform>> AllBones;     ///< hips first, then all its descendants
    std::vector<Ref<Rigidbody>> RagdollBones; ///< every rigid body on the hips and below
    Ref<Transform> Hips;
    Ref<Transform> HipsParent;
    Ref<Transform> Head;
    Ref<Rigidbody> HipsRigidbody;
    std::vector<BoneTransformInfo> bones; ///< one record per entry of AllBones
    float BlendAmount = 0;                ///< weight of the stored rest pose while blending, 1 -> 0
    float TimeToGetUp = 3.0f;             ///< s between the hips coming to rest and the get-up
    float BlendSpeed = 2.0f;              ///< per second; BlendAmount falls at this rate
    float RagdollDrag = 0.5f;             ///< angular damping of the ragdoll bodies with inertia
    bool RagdollWhenPressKeyG = false;    ///< debug: key G ragdolls the character
    bool ViewHumanBodyBones = false;
    bool ViewBodyPhysics = false;
    bool ViewBodyDirection = false;
};

} // namespace vorn
