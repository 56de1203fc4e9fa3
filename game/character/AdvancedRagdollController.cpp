// AdvancedRagdollController: set-up, the state machine, the get-up and the blend into the animation.

#include "game/character/AdvancedRagdollController.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "game/character/RagdollPart.h"
#include "game/character/ThirdPersonController.h"
#include "game/vehicles/Vehicle.h"

namespace vorn {

namespace {

constexpr const char* kRestTimer = "SetWaitStablePositionInvoked";
/// m/s above which a ragdoll part sweeps its move (0.1 m a step: less than a limb's thickness).
constexpr float kSweepSpeed = 5.0f;

/// Spherical interpolation of vectors: direction and length are interpolated separately.
Vector3 SlerpVector(const Vector3& a, const Vector3& b, float t) {
    t = Clamp01(t);
    const float la = Magnitude(a), lb = Magnitude(b);
    if (la < 1e-6f || lb < 1e-6f) return Lerp(a, b, t);
    const Vector3 da = a / la, db = b / lb;
    const float cosine = std::clamp(Dot(da, db), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    Vector3 direction;
    if (angle < 1e-4f) {
        direction = Normalized(Lerp(da, db, t));
    } else {
        // Opposite directions turn about an axis perpendicular to the first.
        const Quaternion turn = FromToRotation(da, db);
        direction = Slerp(QuaternionIdentity(), turn, t) * da;
    }
    return direction * (la + (lb - la) * t);
}

/// Depth-first, parent before children: the order AllBones and bones keep.
void CollectTree(Transform& t, std::vector<Ref<Transform>>& out) {
    out.emplace_back(&t);
    for (Transform* child : t.children())
        CollectTree(*child, out);
}

/// The humanoid's bones in the builder's order. The chest body sits on the upper chest (the
/// shoulders' parent), so the spine body spans the lower chest and the head keeps a head's size.
RagdollBuilder::Bones RigBones(const Animator& a) {
    using H = HumanBodyBones;
    using R = RagdollBone;
    RagdollBuilder::Bones b{};
    auto put = [&](R r, H h) { b[static_cast<std::size_t>(r)] = a.GetBoneTransform(h); };
    put(R::Hips, H::Hips);
    put(R::Spine, H::Spine);
    put(R::Chest, H::UpperChest);
    if (!b[static_cast<std::size_t>(R::Chest)]) put(R::Chest, H::Chest);
    put(R::Head, H::Head);
    put(R::LeftUpperArm, H::LeftUpperArm);
    put(R::LeftLowerArm, H::LeftLowerArm);
    put(R::RightUpperArm, H::RightUpperArm);
    put(R::RightLowerArm, H::RightLowerArm);
    put(R::LeftUpperLeg, H::LeftUpperLeg);
    put(R::LeftLowerLeg, H::LeftLowerLeg);
    put(R::RightUpperLeg, H::RightUpperLeg);
    put(R::RightLowerLeg, H::RightLowerLeg);
    return b;
}

/// A body lying on its arms presses them into the trunk; left touching, they jitter and never
/// come to rest.
void IgnoreArmsAgainstTrunk(const Ragdoll& rig) {
    using R = RagdollBone;
    auto collider = [&](R b) { return rig.colliders[static_cast<std::size_t>(b)]; };
    for (R arm : {R::LeftUpperArm, R::LeftLowerArm, R::RightUpperArm, R::RightLowerArm})
        for (R trunk : {R::Hips, R::Spine, R::Chest, R::Head})
            if (collider(arm) && collider(trunk)) Physics::IgnoreCollision(*collider(arm), *collider(trunk));
}

} // namespace

void AdvancedRagdollController::StartAdvancedRagdollController() {
    configured_ = false;
    player = GetComponent<ThirdPersonController>();
    animator = GetComponent<Animator>();
    rigidBody = GetComponent<Rigidbody>();
    if (!animator || !player) return;

    Animator& a = *animator;
    Transform* hips = a.GetBoneTransform(HumanBodyBones::Hips);
    Transform* head = a.GetBoneTransform(HumanBodyBones::Head);
    if (!hips || !head) return;
    if (!hips->gameObject().GetComponent<Rigidbody>()) {
        RagdollSettings settings;
        settings.kinematic = true;
        settings.layer = LayerMask::NameToLayer("Ragdoll");
        Ragdoll rig;
        if (!RagdollBuilder::Build(RigBones(a), rig, settings)) return; // the builder said why
        IgnoreArmsAgainstTrunk(rig);
    }
    groundLayers_ = LayerMask::GetMask({"Default", "Terrain", "Walls"});
    Hips = hips;
    HipsParent = hips->parent();
    HipsRigidbody = hips->gameObject().GetComponent<Rigidbody>();
    Head = head;

    std::vector<Rigidbody*> bodies;
    hips->GetComponentsInChildren<Rigidbody>(bodies, true);
    RagdollBones.assign(bodies.begin(), bodies.end());
    // Every part hears the zones it falls into, not only the character's own body.
    for (Rigidbody* body : bodies) {
        auto* part = body->GetComponent<RagdollPart>();
        if (!part) part = &body->gameObject().AddComponent<RagdollPart>();
        part->Character = player;
    }
    ragdollColliders_.clear();
    std::vector<Collider*> colliders;
    hips->GetComponentsInChildren<Collider>(colliders, true);
    for (Collider* c : colliders)
        if (c->GetComponent<Rigidbody>()) ragdollColliders_.emplace_back(c);

    AllBones.clear();
    CollectTree(*hips, AllBones);
    bones.clear();
    bones.reserve(AllBones.size());
    for (const Ref<Transform>& bone : AllBones)
        bones.emplace_back(bone.get());

    configured_ = true;
    SetActiveRagdoll(false, false);
}

void AdvancedRagdollController::Update() {
    if (!configured_) return;
    if (RagdollWhenPressKeyG && Input::GetKeyDown(KeyCode::G)) State = RagdollState::Ragdolled;
    RagdollStatesController();
}

void AdvancedRagdollController::RagdollStatesController() {
    if (!configured_) return;
    Animator& a = *animator;
    ThirdPersonController& p = *player;

    if (State == RagdollState::Animated && !a.enabled()) {
        a.set_enabled(true);
        RagdollEnabled = false;
        SetActiveRagdoll(false, false);
        if (p.DisableAllMove) p.DisableAllMove = false;
    }

    if (State == RagdollState::Ragdolled) {
        if (!RagdollEnabled) {
            SetActiveRagdoll(true, true);
            Hips->SetParent(nullptr, true);
        }
        SweepFastParts();
        if (HipsRigidbody->speed() < 0.01f && !IsInvoking(kRestTimer)) Invoke(kRestTimer, TimeToGetUp);
        if (!Hips->parent()) SetTransformRotationToBodyDirection();
        transform().SetPosition(Hips->position());
    }

    if (State == RagdollState::WaitStablePosition) {
        Hips->SetParent(HipsParent.get(), true);
        for (BoneTransformInfo& b : bones) {
            if (const Transform* t = b.Transform.get()) {
                b.StoredPosition = t->localPosition();
                b.StoredRotation = t->localRotation();
            }
        }
        GetUp();
        State = RagdollState::BlendToAnim;
    }

    GetUpFromBelly = Physics::Raycast(Hips->position(), Hips->forward(), 0.5f, groundLayers_);
}

void AdvancedRagdollController::SetActiveRagdoll(bool Enabled, bool Inertia) {
    if (!configured_) return;
    // Colliders come on before the bodies move and go off after they stop.
    if (Enabled)
        for (const Ref<Collider>& c : ragdollColliders_)
            if (Collider* collider = c.get()) collider->SetEnabled(true);
    for (const Ref<Rigidbody>& rb : RagdollBones)
        if (Rigidbody* body = rb.get()) body->SetIsKinematic(!Enabled);
    if (!Enabled)
        for (const Ref<Collider>& c : ragdollColliders_)
            if (Collider* collider = c.get()) collider->SetEnabled(false);

    RagdollEnabled = Enabled;
    animator->set_enabled(!Enabled);

    Rigidbody* main = rigidBody.get();
    if (Inertia) {
        const Vector3 velocity = main ? main->velocity() : Vector3(0.0f);
        for (const Ref<Rigidbody>& rb : RagdollBones) {
            Rigidbody* body = rb.get();
            if (!body) continue;
            body->SetVelocity(velocity);
            body->SetAngularVelocity(Vector3(0.0f));
            body->SetAngularDrag(RagdollDrag);
        }
    }

    ThirdPersonController& p = *player;
    if (Enabled) {
        p.DisableLocomotion();
        // Thrown out of a vehicle: the rider's trigger body without gravity would, once the body is
        // up again, sink through the ground before the get-up hands control back.
        p.IsDriving = false;
        p.SetBodySolid(true);
        if (Vehicle* vehicle = p.VehicleInArea.get()) vehicle->IsOn = false;
        if (main) main->SetIsKinematic(true);
    } else if (main) {
        main->SetIsKinematic(false);
    }
    if (main) main->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousSpeculative);
    // The capsule follows this component's own switch, not the ragdoll's.
    if (auto* capsule = p.GetComponent<CapsuleCollider>()) capsule->SetEnabled(enabled());
}

void AdvancedRagdollController::SweepFastParts() {
    // Thrown at the speed of a crash (a driver keeps the vehicle's speed) a part moves more than a
    // wall's thickness in a step: fast parts sweep their moves; slow ones settle as before.
    for (const Ref<Rigidbody>& rb : RagdollBones) {
        Rigidbody* body = rb.get();
        if (!body) continue;
        const auto mode = body->speed() > kSweepSpeed ? CollisionDetectionMode::Continuous
                                                      : CollisionDetectionMode::Discrete;
        if (body->collisionDetectionMode != mode) body->SetCollisionDetectionMode(mode);
    }
}

void AdvancedRagdollController::GetUp() {
    SetTransformRotationToBodyDirection();
    SetActiveRagdoll(false, false);
    BlendAmount = 1;
    animator->Play(GetUpFromBelly ? "Get Up From Belly" : "Get Up From Back", 0, 0.0f);
}

Vector3 AdvancedRagdollController::BodyDirection() {
    Vector3 d = Hips->position() - Head->position();
    d.y = 0;
    d = Normalized(d);
    return GetUpFromBelly ? -d : d;
}

void AdvancedRagdollController::SetTransformRotationToBodyDirection() {
    Transform& root = transform();
    root.SetRotation(FromToRotation(root.forward(), BodyDirection()) * root.rotation());
    // Hanging under the root the hips turned along: turn them back. Lying free they did not turn,
    // and the rotation is (nearly) the identity: leave the simulated body untouched then.
    const Quaternion back = FromToRotation(BodyDirection(), root.forward());
    if (std::abs(back.w) < 1.0f - 1e-7f) Hips->SetRotation(back * Hips->rotation());
    root.SetRotation(FromToRotation(root.up(), Vector3(0, 1, 0)) * root.rotation());
}

void AdvancedRagdollController::BlendRagdollToAnimator() {
    if (!configured_ || State != RagdollState::BlendToAnim) return;
    for (const BoneTransformInfo& b : bones) {
        Transform* t = b.Transform.get();
        if (!t) continue;
        t->SetLocalPositionAndRotation(SlerpVector(t->localPosition(), b.StoredPosition, BlendAmount),
                                       Slerp(t->localRotation(), b.StoredRotation, BlendAmount));
    }
    BlendAmount = MoveTowards(BlendAmount, 0.0f, BlendSpeed * Time::deltaTime());
    if (BlendAmount <= 0) State = RagdollState::Animated;
}

void AdvancedRagdollController::SetWaitStablePositionInvoked() {
    State = RagdollState::WaitStablePosition;
}

VORN_COMPONENT(AdvancedRagdollController, VORN_FIELD(player), VORN_FIELD(animator), VORN_FIELD(rigidBody),
               VORN_FIELD(RagdollEnabled), VORN_FIELD(State), VORN_FIELD(GetUpFromBelly),
               VORN_FIELD(BlendAmount), VORN_FIELD(TimeToGetUp), VORN_FIELD(BlendSpeed),
               VORN_FIELD(RagdollDrag), VORN_FIELD(RagdollWhenPressKeyG), VORN_FIELD(ViewHumanBodyBones),
               VORN_FIELD(ViewBodyPhysics), VORN_FIELD(ViewBodyDirection),
               VORN_METHOD(SetWaitStablePositionInvoked));

} // namespace vorn
