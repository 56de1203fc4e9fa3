#include "game/character/VornFootPlacement.h"

#include "engine/animation/Animator.h"

namespace vorn {

void VornFootPlacement::StartFootPlacement() {
    Started = true;
    if (LeftFootPlaceBase && LeftFoot) LeftFootPlaceBase->SetPosition(LeftFoot->position());
    if (RightFootPlaceBase && RightFoot) RightFootPlaceBase->SetPosition(RightFoot->position());
}

VORN_COMPONENT(VornFootPlacement, VORN_FIELD(BlockBodyPositioning), VORN_FIELD(EnableFootPlacement),
               VORN_FIELD(AdvancedMode), VORN_FIELD(GroundLayers), VORN_FIELD(LeftFoot),
               VORN_FIELD(RightFoot), VORN_FIELD(RaycastMaxDistance), VORN_FIELD(RaycastHeight),
               VORN_FIELD(FootHeight), VORN_FIELD(MaxStepHeight), VORN_FIELD(UseDynamicFootPlacing),
               VORN_FIELD(LeftFootHeightCurveName), VORN_FIELD(RightFootHeightCurveName),
               VORN_FIELD(SmoothIKTransition), VORN_FIELD(FootHeightMultiplier), VORN_FIELD(GlobalWeight),
               VORN_FIELD(radius), VORN_FIELD(EnableDynamicBodyPlacing), VORN_FIELD(UpAndDownForce),
               VORN_FIELD(MaxBodyCrouchHeight), VORN_FIELD(JustCalculateBodyPosition),
               VORN_FIELD(KeepCharacterOnGround), VORN_FIELD(RaycastDistanceToGround),
               VORN_FIELD(BodyHeightPosition), VORN_FIELD(MinBodyHeightPosition),
               VORN_FIELD(MaxBodyPositionHeight), VORN_FIELD(Force), VORN_FIELD(GroundCheckRadius),
               VORN_METHOD(StartFootPlacement));

} // namespace vorn
