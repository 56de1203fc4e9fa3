// VornFootPlacement: set-up, the foot casts and targets, the IK goals and the body placement.

#include "game/character/VornFootPlacement.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/core/Time.h"
#include "engine/scene/FieldTraits.h" // the field operations its registration instantiates
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace vorn {

namespace {

// Keeps a humanoid's feet and body fitted to the ground below them. Set-up finds the foot bones,
// creates the markers and seeds the smoothed values. Each IK pass then casts for ground under both
// feet, eases foot heights, tilts and weights toward it, shifts the body, and last hands the
// animator its foot goals. The steps share state through member fields, and several of those carry
// over from one pass to the next, so the order inside a pass matters. Body placement relies on the
// foot hits and lifts computed just before it.
constexpr const char* kDisableBlock = "DisableBlock";

/// Ground tilt: the turn taking world up onto the normal, scaled; identity for a zero normal.
Quaternion Tilt(const Vector3& normal, float weight) {
    const Vector3 up(0, 1, 0);
    // With a normal 20 degrees off vertical and weight 0.5, this turns 10 degrees about the
    // horizontal axis perpendicular to the slope.
    return AngleAxis(Angle(up, normal) * weight, Cross(up, normal));
}

} // namespace

bool VornFootPlacement::Cast(const Vector3& origin, float sphereRadius, const Vector3& direction,
                             float distance, RaycastHit& hit) const {
    // The cast's own answer decides, not a zero hit point: ground right under the world origin
    // is ground too. A miss leaves the record all zero.
    hit = RaycastHit{};
    if (Physics::SphereCast(origin, sphereRadius, direction, hit, distance, GroundLayers)) return true;
    // Whatever a failed cast wrote is cleared again, because the tilt step reads the normal
    // without checking for a hit.
    hit = RaycastHit{};
    return false;
}

void VornFootPlacement::Start() {
    // By the time this fires, set-up below has run. If set-up gave up, the markers are null and
    // the target's own checks skip them.
    Invoke("StartFootPlacement", 0.1f);
    GetFootPlacementDependencies();
}

Transform* VornFootPlacement::CreateMarker(const char* name, const Vector3& position) {
    GameObject& marker = gameObject().world().CreateGameObject(name);
    marker.hideInHierarchy = true;
    marker.transform().SetPosition(position);
    return &marker.transform();
}

void VornFootPlacement::GetFootPlacementDependencies() {
    // Stays false through every early return and turns true only at the end, so the IK pass can
    // use the animator, feet and markers without testing them.
    configured_ = false;
    if (GroundLayers.value == 0) GroundLayers = LayerMask::GetMask({"Default"});
    if (LeftFoot || RightFoot) return;
    anim = GetComponent<Animator>();
    const Animator* a = anim.get();
    if (!a || !a->isHuman()) return;
    Transform* left = a->GetBoneTransform(HumanBodyBones::LeftFoot);
    Transform* right = a->GetBoneTransform(HumanBodyBones::RightFoot);
    if (!left || !right) return;
    LeftFoot = left;
    RightFoot = right;

    const Transform& root = transform();
    // Seeds the smoothing near the real feet, 0.1 m behind them; otherwise the first passes would
    // ease in from the world origin.
    SmothedLeftFootPosition = left->position() - root.forward() * 0.1f;
    SmothedRightFootPosition = right->position() - root.forward() * 0.1f;
    SmothedLeftFootRotation = left->rotation();
    SmothedRightFootRotation = right->rotation();

    LeftFootPlaceBase = CreateMarker("Left Foot Position", left->position());
    RightFootPlaceBase = CreateMarker("Right Foot Position", right->position());
    Transform* leftUp = CreateMarker("Left Foot BASE UP", left->position());
    Transform* rightUp = CreateMarker("Right Foot BASE UP", right->position());
    // These two follow the foot bones from here on, while the two ground markers stay unparented
    // and are moved in world space by each pass.
    leftUp->SetParent(left, true);
    rightUp->SetParent(right, true);
    LeftFootBase_UP = leftUp;
    RightFootBase_UP = rightUp;
    configured_ = true;
}

void VornFootPlacement::StartFootPlacement() {
    Started = true;
    if (LeftFootPlaceBase && LeftFoot) LeftFootPlaceBase->SetPosition(LeftFoot->position());
    if (RightFootPlaceBase && RightFoot) RightFootPlaceBase->SetPosition(RightFoot->position());
}

// Runs 0.5 s after BodyPlacement queues it; the IsInvoking test there stops later passes from
// queuing it again while it waits. Re-seeding from the animated height, which is refreshed even
// while blocked, lets smoothing resume from the current pose and not from the height held before
// the block.
void VornFootPlacement::DisableBlock() {
    BlockBodyPositioning = false;
    LastBodyPositionY = Animation_Y_BodyPosition;
}

Vector3 VornFootPlacement::FootPosition(bool left) const {
    // Inside the pass the bones still hold last frame's solved pose; the animated one is wanted.
    if (const AnimatorInstance* instance = anim ? anim->instance() : nullptr; instance && inPass_)
        return instance->BoneWorld(left ? HumanBodyBones::LeftFoot : HumanBodyBones::RightFoot).position;
    return (left ? LeftFoot : RightFoot)->position();
}

void VornFootPlacement::OnAnimatorIK(int layerIndex) {
    // Running for other layers too would advance the smoothing more than once per frame.
    if (layerIndex != 0 || !configured_) return;
    inPass_ = true;
    // Clears the flag on every way out, including the early return below. It has to be set before
    // FootPlacementPositions, which reads the feet through FootPosition.
    struct PassEnd {
        bool& flag;
        ~PassEnd() { flag = false; }
    } passEnd{inPass_};

    Animator& a = *anim;
    FootPlacementPositions();
    Animation_Y_BodyPosition = a.bodyPosition().y;
    // Casts, smoothing and the blend weight have already advanced, so the weight can climb past
    // this limit while no goals are set. From 0 with a 0.01 s frame it goes 0.05, 0.0975, 0.143,
    // and placement starts on the third pass.
    if (TransitionIKtoFKWeight < 0.1f || GlobalWeight < 0.01f || !RightHit || !EnableFootPlacement) return;

    const Transform& root = transform();
    // Taken before BodyPlacement, which may move the root; the height checks on the goals below
    // use this earlier value.
    const float rootY = root.position().y;
    const Vector3 left = FootPosition(true), right = FootPosition(false);
    // With the root at 0, an animated ankle at 0.28 and FootHeight 0.08 the lift is 0.2.
    // FootPlacementPositions has already run, so it uses this value on the next pass.
    AnimationLeftFootPositionY = std::min(std::abs(rootY - (left.y - FootHeight)), 1.0f);
    AnimationRightFootPositionY = std::min(std::abs(rootY - (right.y - FootHeight)), 1.0f);

    BodyPlacement();

    const float weight = TransitionIKtoFKWeight * GlobalWeight;
    if (LeftHit && LeftHitPlaceBase.point.y < rootY + RaycastHeight) {
        // Only the height comes from the smoothed target. X and Z stay with the animation, so
        // easing never drags the foot sideways behind the stride.
        a.SetIKPosition(AvatarIKGoal::LeftFoot, Vector3(left.x, SmothedLeftFootPosition.y, left.z));
        a.SetIKPositionWeight(AvatarIKGoal::LeftFoot, weight);
        a.SetIKRotationWeight(AvatarIKGoal::LeftFoot, LeftFootRotationWeight * weight);
        // The ground tilt multiplies from the left, so it turns the animated foot rotation about
        // world axes and keeps the foot's own heading and pitch underneath.
        a.SetIKRotation(AvatarIKGoal::LeftFoot,
                        SmothedLeftFootRotation * a.GetIKRotation(AvatarIKGoal::LeftFoot));
    }
    if (RightHit && RightHitPlaceBase.point.y < rootY + RaycastHeight) {
        a.SetIKPosition(AvatarIKGoal::RightFoot, Vector3(right.x, SmothedRightFootPosition.y, right.z));
        a.SetIKPositionWeight(AvatarIKGoal::RightFoot, weight);
        a.SetIKRotationWeight(AvatarIKGoal::RightFoot, RightFootRotationWeight * weight);
        a.SetIKRotation(AvatarIKGoal::RightFoot,
                        SmothedRightFootRotation * a.GetIKRotation(AvatarIKGoal::RightFoot));
    }
}

void VornFootPlacement::FootPlacementPositions() {
    const float dt = Time::deltaTime();
    const Animator& a = *anim;
    const Transform& root = transform();
    const Vector3 rootPosition = root.position();
    const Vector3 up = root.up();

    // 1. the animated foot lift
    if (UseDynamicFootPlacing) {
        LeftFootHeightFromGround = AnimationLeftFootPositionY * FootHeightMultiplier;
        RightFootHeightFromGround = AnimationRightFootPositionY * FootHeightMultiplier;
    } else {
        // The curve route eases toward half the curve value, so a curve at 1 means a lift of 0.5
        // m.
        LeftFootHeightFromGround =
            Lerp(LeftFootHeightFromGround, 0.5f * a.GetFloat(LeftFootHeightCurveName), 20 * dt);
        RightFootHeightFromGround =
            Lerp(RightFootHeightFromGround, 0.5f * a.GetFloat(RightFootHeightCurveName), 20 * dt);
    }

    // 2-3. the ground under each foot
    const Vector3 left = FootPosition(true), right = FootPosition(false);
    // Starts RaycastHeight above the animated foot and 0.12 m along its marker's forward axis.
    // With the defaults of 1 m up and 2 m of travel, the sphere's centre ends 1 m below the foot.
    LeftHit = Cast(left + up * RaycastHeight + LeftFootBase_UP->forward() * 0.12f, radius, -up,
                   RaycastMaxDistance, LeftHitPlaceBase);
    RightHit = Cast(right + up * RaycastHeight + RightFootBase_UP->forward() * 0.12f, radius, -up,
                    RaycastMaxDistance, RightHitPlaceBase);
    LeftFootPlaceBase->SetPosition(LeftHit ? LeftHitPlaceBase.point : left);
    RightFootPlaceBase->SetPosition(RightHit ? RightHitPlaceBase.point : right);

    // 4. ankle heights adjusted for the feet's pitch
    const Vector3 side = root.right();
    // Each 25 degrees of pitch shifts the ankle by 0.05 m: a signed angle of -25 turns 0.08 into
    // 0.13. The clamp limits steep poses to 0.2 m either way.
    LeftFootHeight =
        std::clamp(FootHeight - SignedAngle(LeftFootBase_UP->up(), up, side) / 500.0f, -0.2f, 0.2f);
    RightFootHeight =
        std::clamp(FootHeight - SignedAngle(RightFootBase_UP->up(), up, side) / 500.0f, -0.2f, 0.2f);

    // 5-6. smoothed foot targets (left 15, right 20 per second)
    auto target = [&](const RaycastHit& hit, const Transform& placeBase, float ankle, float lift) {
        // Ground above the step limit is ignored. With the root at 0 and a limit of 0.6, flat
        // ground at 0.3 with ankle 0.08 and lift 0.12 gives 0.5; ground at 0.7 falls back to root
        // level, giving 0.2.
        if (hit.point.y < rootPosition.y + MaxStepHeight)
            return placeBase.position() + hit.normal * ankle + up * lift;
        return rootPosition + up * FootHeight + up * lift;
    };
    // A miss snaps to the animated foot without easing, so the next hit eases from there. At 0.02
    // s per frame a hit closes 30% of the gap.
    SmothedLeftFootPosition =
        LeftHit ? Lerp(SmothedLeftFootPosition,
                       target(LeftHitPlaceBase, *LeftFootPlaceBase, LeftFootHeight, LeftFootHeightFromGround),
                       15 * dt)
                : left;
    SmothedRightFootPosition =
        RightHit
            ? Lerp(SmothedRightFootPosition,
                   target(RightHitPlaceBase, *RightFootPlaceBase, RightFootHeight, RightFootHeightFromGround),
                   20 * dt)
            : right;

    // 7. ground tilt
    LeftFootPlaceBase->SetRotation(Tilt(LeftHitPlaceBase.normal, GlobalWeight));
    // After a miss the zero normal makes the marker level, so the foot eases back to level and
    // does not keep the last slope.
    SmothedLeftFootRotation = Lerp(SmothedLeftFootRotation, LeftFootPlaceBase->rotation(), 20 * dt);
    RightFootPlaceBase->SetRotation(Tilt(RightHitPlaceBase.normal, GlobalWeight));
    SmothedRightFootRotation = Lerp(SmothedRightFootRotation, RightFootPlaceBase->rotation(), 20 * dt);

    // 8. tilt weights: on for a planted foot, slowly off for a lifted one
    auto tiltWeight = [dt](float current, float lift) {
        // At 0.02 s per frame a weight of 0.5 rises to 0.58 for a planted foot but drops only to
        // 0.49 for a lifted one.
        return lift < 0.3f ? Lerp(current, 1.0f, 8 * dt) : Lerp(current, 0.0f, dt);
    };
    LeftFootRotationWeight = tiltWeight(LeftFootRotationWeight, LeftFootHeightFromGround);
    RightFootRotationWeight = tiltWeight(RightFootRotationWeight, RightFootHeightFromGround);

    // 9. the overall weight
    TransitionIKtoFKWeight = Lerp(TransitionIKtoFKWeight, SmoothIKTransition ? 1.0f : 0.0f, 5 * dt);
}

// Needs this pass's foot hits and lifts. The ground cast starts RaycastDistanceToGround above the
// root and its centre travels 0.2 m past it. While blocked, the ground pull can still act, but the
// body and LastBodyPositionY are left alone.
void VornFootPlacement::BodyPlacement() {
    const float dt = Time::deltaTime();
    Animator& a = *anim;
    Transform& root = transform();
    const Vector3 up = root.up();

    // 1. the ground under the body
    TheresGroundBelow = Cast(root.position() + up * RaycastDistanceToGround, GroundCheckRadius, -up,
                             RaycastDistanceToGround + 0.2f, HitGroundBodyPlacement);
    GroundAngle = Angle(Vector3(0, 1, 0), HitGroundBodyPlacement.normal);

    // 2. the root pulled onto the ground
    if (KeepCharacterOnGround) {
        BodyHeightPosition = std::clamp(BodyHeightPosition, MinBodyHeightPosition, MaxBodyPositionHeight);
        if (TheresGroundBelow) {
            Vector3 p = root.position();
            // Only the height moves, toward a point BodyHeightPosition below the contact. With
            // Force 10 and a fixed step of 0.02 s, each pass closes a fifth of the gap.
            p.y = Lerp(p.y, HitGroundBodyPlacement.point.y - BodyHeightPosition,
                       Force * Time::fixedDeltaTime());
            root.SetPosition(p);
        }
    }

    // 3. a block ends 0.5 s after the body finds ground again
    if (TheresGroundBelow && BlockBodyPositioning && !IsInvoking(kDisableBlock)) Invoke(kDisableBlock, 0.5f);

    // Read again because the pull above may have moved the root, and the hit points below are
    // world heights.
    const float rootY = root.position().y;
    if (EnableDynamicBodyPlacing && !BlockBodyPositioning) {
        // 4. lower the body to the lower foot
        if (!LeftHit || !RightHit || LastBodyPositionY == 0) {
            // A missing foot hit, or a height still at its initial 0, restarts smoothing from the
            // animated pose and leaves the body untouched this pass.
            BodyPositionOffset = 0;
            LastBodyPositionY = Animation_Y_BodyPosition;
            NewAnimationBodyPosition = a.bodyPosition();
            return;
        }
        // Each side takes the other foot's lift.
        const float left = LeftHitPlaceBase.point.y - rootY - 0.5f * RightFootHeightFromGround;
        const float right = RightHitPlaceBase.point.y - rootY - 0.5f * LeftFootHeightFromGround;
        // The lower side wins: ground at -0.3 and 0 relative to the root, with no lift, gives
        // -0.3. The upper bound of 0 means the offset never raises the body.
        BodyPositionOffset = std::clamp(std::min(left, right), -MaxBodyCrouchHeight, 0.0f);
        // Steeper ground is followed faster: a 30 degree slope adds 1.5 to the default 10.
        const float rate = UpAndDownForce + GroundAngle / 20;
        Vector3 body = a.bodyPosition() + up * BodyPositionOffset;
        body.y = Lerp(LastBodyPositionY, body.y, rate * dt);
        NewAnimationBodyPosition = body;
        // A jump of a metre or more (a teleport) is not smoothed over: the body stays as animated.
        if (!JustCalculateBodyPosition && std::abs(Animation_Y_BodyPosition - LastBodyPositionY) < 1.0f)
            a.SetBodyPosition(NewAnimationBodyPosition);
        // When a jump left the body as animated, this stores the new height, so the next pass
        // smooths from the new place.
        LastBodyPositionY = a.bodyPosition().y;
    } else if (TheresGroundBelow && !BlockBodyPositioning) {
        // 5. back to the animation's own height
        Vector3 body = a.bodyPosition() + up * BodyPositionOffset;
        // The offset's vertical part is overwritten here. From 0.7 toward an animated 1.0, at rate
        // 10 and 0.02 s, the body reaches 0.76.
        body.y = Lerp(LastBodyPositionY, Animation_Y_BodyPosition, UpAndDownForce * dt);
        NewAnimationBodyPosition = body;
        a.SetBodyPosition(body);
        LastBodyPositionY = a.bodyPosition().y;
    }
}

// The two VORN_METHOD names are the same strings the timers are started with, so a rename has to
// change both. Per-pass state such as hits, smoothed values and weights is not registered.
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
               VORN_METHOD(StartFootPlacement), VORN_METHOD(DisableBlock));

} // namespace vorn
