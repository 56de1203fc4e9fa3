#pragma once
// VornFootPlacement: rests the humanoid's feet on uneven ground in the animator's IK pass (layer
// 0) and lowers the body to the lower foot. The character sets three switches every frame:
// SmoothIKTransition, BlockBodyPositioning and EnableDynamicBodyPlacing.
//
// - Lives beside a humanoid Animator whose layer 0 has the IK pass. Set-up (Start) takes the
//   foot bones from it and creates four hidden markers: "Left/Right Foot Position" (ground point
//   and tilt under each foot) and "Left/Right Foot BASE UP" (children of the foot bones, giving
//   each foot's axes). Feet filled in before set-up, or no humanoid animator: inert.
// - The foot heights measured in the pass are those of this pass's animated pose (before any
//   goal is solved), so last frame's placement never feeds back into this frame's lift.
// - "Found ground" is the cast's own answer; a missed cast leaves an all-zero record.
// - Frame time is Time::deltaTime() of the pass (the fixed step when the animator runs in step
//   with physics).
// - Timer targets: "StartFootPlacement" (0.1 s after set-up) and "DisableBlock".

#include <string>

#include "engine/physics/Physics.h"

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

class Animator;

class VornFootPlacement : public Behaviour {
public:
    bool Started = false;
    bool BlockBodyPositioning = false; ///< set while airborne, driving, dead or rolling
    Ref<Animator> anim;
    RaycastHit LeftHitPlaceBase;
    RaycastHit RightHitPlaceBase;
    Ref<Transform> RightFootPlaceBase;
    Ref<Transform> LeftFootPlaceBase;
    Vector3 SmothedLeftFootPosition{0, 0, 0};
    Vector3 SmothedRightFootPosition{0, 0, 0};
    Quaternion SmothedLeftFootRotation{1, 0, 0, 0};
    Quaternion SmothedRightFootRotation{1, 0, 0, 0};
    bool EnableFootPlacement = true; ///< master switch
    bool AdvancedMode = false;
    LayerMask GroundLayers; ///< empty becomes "Default" at set-up
    Ref<Transform> LeftFoot;
    Ref<Transform> RightFoot;
    Ref<Transform> LeftFootBase_UP;
    Ref<Transform> RightFootBase_UP;
    float RaycastMaxDistance = 2.0f; ///< m
    float RaycastHeight = 1.0f;      ///< m
    float FootHeight = 0.08f;        ///< m; ankle above the sole
    float LeftFootHeight = 0;
    float RightFootHeight = 0;
    float MaxStepHeight = 0.6f; ///< m
    bool UseDynamicFootPlacing = true;
    std::string LeftFootHeightCurveName = "LeftFootHeight";
    std::string RightFootHeightCurveName = "RightFootHeight";
    float AnimationLeftFootPositionY = 0;
    float AnimationRightFootPositionY = 0;
    bool SmoothIKTransition = true; ///< target of the overall IK weight (1 / 0)
    float FootHeightMultiplier = 0.6f;
    float GlobalWeight = 1.0f;
    float TransitionIKtoFKWeight = 0;
    float LeftFootHeightFromGround = 0;
    float RightFootHeightFromGround = 0;
    float LeftFootRotationWeight = 0;
    float RightFootRotationWeight = 0;
    bool LeftHit = false;
    bool RightHit = false;
    float radius = 0.1f;                  ///< m; foot sphere-cast radius
    bool EnableDynamicBodyPlacing = true; ///< lower the body to the lower foot
    float UpAndDownForce = 10.0f;
    float MaxBodyCrouchHeight = 0.65f;
    bool JustCalculateBodyPosition = false;
    bool KeepCharacterOnGround = false;
    float RaycastDistanceToGround = 1.2f;
    float BodyHeightPosition = 0.01f;
    float MinBodyHeightPosition = 0.005f;
    float MaxBodyPositionHeight = 1.0f;
    float Force = 10.0f;
    bool TheresGroundBelow = false;
    float GroundCheckRadius = 0.1f;
    RaycastHit HitGroundBodyPlacement;
    float LastBodyPositionY = 0;
    Vector3 NewAnimationBodyPosition{0, 0, 0};
    float BodyPositionOffset = 0;
    float Animation_Y_BodyPosition = 0;
    float GroundAngle = 0;

    void Start() override;
    void OnAnimatorIK(int layerIndex) override;

    /// Sets Started and seats the two ground markers on the feet.
    void StartFootPlacement();
    /// The computed body position, for callers placing the body themselves (JustCalculateBodyPosition).
    Vector3 GetCalculatedAnimatorCenterOfMass() const { return NewAnimationBodyPosition; }
    /// Timer target: ends the body-placement block and re-seeds LastBodyPositionY.
    void DisableBlock();

    /// True once set-up found the feet (false: the IK pass does nothing).
    bool configured() const { return configured_; }

private:
    void GetFootPlacementDependencies();
    void FootPlacementPositions();
    void BodyPlacement();
    /// The foot bone's world position in this pass's animated pose (the bone itself outside a pass).
    Vector3 FootPosition(bool left) const;
    Transform* CreateMarker(const char* name, const Vector3& position);
    /// Sphere cast against GroundLayers; true when it found ground.
    bool Cast(const Vector3& origin, float sphereRadius, const Vector3& direction, float distance,
              RaycastHit& hit) const;

    bool configured_ = false;
    bool inPass_ = false; ///< inside this component's IK hook
};

} // namespace vorn
