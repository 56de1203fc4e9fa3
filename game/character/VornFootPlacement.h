#pragma once
// VornFootPlacement: rests the humanoid's feet on uneven ground in the animator's IK pass (layer
// 0) and lowers the body to the lower foot. The character sets three switches every frame:
// SmoothIKTransition, BlockBodyPositioning and EnableDynamicBodyPlacing.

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

    void StartFootPlacement();
    Vector3 GetCalculatedAnimatorCenterOfMass() const { return NewAnimationBodyPosition; }
};

} // namespace vorn
