// Animator: one update -- state machines, root motion, IK passes, the pose onto the bones, events.

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/animation/internal/HookOverrides.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Hooks.h"
#include "engine/scene/Transform.h"

namespace vorn {

namespace {

// Carries one animator update from the instance into the scene, and gives scripts access to root
// motion and IK goals. Evaluate advances the instance, turns its root motion into world space,
// runs the IK hooks layer by layer, writes the pose to the bones and finally dispatches events.
// Hooks and event methods are foreign code that may destroy the component or drop instance_, so
// both are checked again after such calls. The IK setters reach the goals only while inIKPass_ is
// set, which IKPass does just around the hooks.
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Enabled behaviours of `object` other than `self` whose class overrides the chosen hook.
template <class F> void ForEachHooked(GameObject& object, const Component& self, bool ik, F&& f) {
    const auto& components = object.components();
    // Index loop: a hook may add components.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        // Tested on every turn, because a hook called earlier in this loop may have destroyed a
        // component further on.
        if (c == &self || !c->IsAlive()) continue;
        auto* b = dynamic_cast<Behaviour*>(c);
        if (!b || !b->enabled()) continue;
        const anim::HookOverrides h = anim::OverriddenHooks(*b);
        if (ik ? h.animatorIK : h.animatorMove) f(*b);
    }
}

} // namespace

void Animator::Evaluate(float dt) {
    // A controller name changed by script since the last bind takes effect here.
    if (controller != loadedName_) Rebind();
    // Rebinding may leave no instance, and then there is nothing to advance or write.
    if (!instance_) return;
    if (!(dt >= 0.0f) || !std::isfinite(dt)) dt = 0.0f;
    // A negative speed holds the animation instead of playing it backwards. At rate 0 the instance
    // still updates with a step of 0, so changed parameters can take effect.
    const float rate = std::isfinite(speed) ? std::max(0.0f, speed) : 0.0f;
    instance_->Update(dt * rate);
    // Gets the unscaled dt, so that velocity_ is per second of scene time. At speed 2 and dt 0.1,
    // a clip moving 1 m/s covers 0.2 m and the velocity is 2 m/s.
    RootMotionPass(dt);
    if (!IsAlive() || !instance_) return;
    IKPass();
    if (!IsAlive() || !instance_) return;
    // The bones are written before the events go out, so event methods see the pose that belongs
    // to this update.
    WritePose();
    DispatchEvents();
}

void Animator::RootMotionPass(float dt) {
    Transform& t = transform();
    const Quaternion rotation = t.rotation();
    const Vector3 scale = t.lossyScale();
    // The scale applies in the character's own axes, so it has to be multiplied in before the
    // rotation. At scale 2, half a metre forward becomes one metre.
    deltaPosition_ = rotation * (instance_->DeltaPosition() * scale);
    // The instance reports the turn in the character's axes; in world axes it is conjugated.
    deltaRotation_ = Normalize(rotation * instance_->DeltaRotation() * Inverse(rotation));
    // Position and rotation are discarded together if either is not finite, which keeps a NaN from
    // being added to the root transform.
    if (!Finite(deltaPosition_) || !Finite(deltaRotation_)) {
        deltaPosition_ = Vector3(0.0f);
        deltaRotation_ = QuaternionIdentity();
    }
    // A step of 0 gives zero velocity instead of a division by zero.
    velocity_ = dt > 0.0f ? deltaPosition_ / dt : Vector3(0.0f);
    // The targets are stored before the hooks run, so OnAnimatorMove can read them through
    // rootPosition and rootRotation.
    rootPosition_ = t.position() + deltaPosition_;
    // With the conjugated delta, this equals the old rotation followed by the turn in the
    // character's own axes.
    rootRotation_ = Normalize(deltaRotation_ * rotation);

    bool takenOver = false;
    // A single enabled behaviour with this hook takes over the movement, even when applyRootMotion
    // is set. The transform then moves only as far as the hooks move it.
    ForEachHooked(gameObject(), *this, false, [&](Behaviour& b) {
        takenOver = true;
        CallHook(b, "OnAnimatorMove", [&] { b.OnAnimatorMove(); });
    });
    if (!takenOver && applyRootMotion && IsAlive()) t.SetPositionAndRotation(rootPosition_, rootRotation_);
}

// Layers with ikPass are solved one after another, and each solve changes the instance's pose. A
// later layer therefore starts from the result of the earlier ones.
void Animator::IKPass() {
    const AnimatorController& c = *controllerAsset_;
    for (int layer = 0; layer < static_cast<int>(c.layers.size()); ++layer) {
        if (!c.layers[layer].ikPass) continue;
        bool hooked = false;
        // A dry run that only looks for a behaviour with the IK hook.
        ForEachHooked(gameObject(), *this, true, [&](Behaviour&) { hooked = true; });
        // Goals start at the animated pose with zero weights: without a hook there is nothing to solve.
        if (!hooked) continue;
        const Transform& t = transform();
        // The transform is read after RootMotionPass and again for each layer, so goals are
        // relative to where the character now stands.
        instance_->BeginIKPass({t.position(), t.rotation()});
        inIKPass_ = true;
        ForEachHooked(gameObject(), *this, true,
                      [&](Behaviour& b) { CallHook(b, "OnAnimatorIK", [&] { b.OnAnimatorIK(layer); }); });
        // Cleared before the early return below, so the flag can't stay set when a hook destroys
        // the component.
        inIKPass_ = false;
        if (!IsAlive() || !instance_) return;
        instance_->SolveIK();
    }
}

void Animator::WritePose() {
    const SkeletonPose& pose = instance_->GetPose();
    const int count = static_cast<int>(boneTransforms_.size());
    // The pose and the bound bones must match one to one, since both are indexed by i; otherwise
    // nothing is written.
    if (static_cast<int>(pose.local.size()) != count) return;
    bool moved = false; // a bone left its bind-time parent (a ragdoll detaches the hips)
    for (int i = 0; i < count; ++i) {
        const Transform* bone = boneTransforms_[i].get();
        // One changed parent switches the whole skeleton to world-space writing, because a local
        // pose only makes sense under the parent it was made for. Null entries are passed over
        // here and in the write loop.
        if (bone && bone->parent() != expectedParents_[i]) moved = true;
    }
    if (moved) {
        const Transform& t = transform();
        ComputeWorldPose(*skeleton_, pose, {t.position(), t.rotation()}, modelScratch_);
    }
    for (int i = 0; i < count; ++i) {
        Transform* bone = boneTransforms_[i].get();
        if (!bone) continue;
        if (moved)
            bone->SetPositionAndRotation(modelScratch_[i].position, modelScratch_[i].rotation);
        else
            bone->SetLocalPositionAndRotation(pose.local[i].position, pose.local[i].rotation);
    }
}

// Sends each fired event to the components of this object that have a method with its name. If
// none has one, an error is logged.
void Animator::DispatchEvents() {
    for (const FiredAnimationEvent& fired : instance_->Events()) {
        // The method called for the previous event may have destroyed this component or dropped
        // the instance.
        if (!IsAlive() || !instance_) return;
        if (!(fired.weight > 0.0f) || !fired.event) continue;
        const AnimationEvent& e = *fired.event;
        switch (e.argument) {
        case EventArgument::None:
            eventArg_.kind = MethodArgument::Kind::None;
            break;
        case EventArgument::Float:
            eventArg_.kind = MethodArgument::Kind::Float;
            break;
        case EventArgument::Int:
            eventArg_.kind = MethodArgument::Kind::Int;
            break;
        case EventArgument::String:
            eventArg_.kind = MethodArgument::Kind::String;
            break;
        }
        // All three values are copied whatever the kind is, and kind tells the receiver which one
        // counts. eventArg_ is reused between events, so its content lasts only until the next
        // one.
        eventArg_.floatValue = e.floatValue;
        eventArg_.intValue = e.intValue;
        eventArg_.stringValue.assign(e.stringValue);

        bool found = false;
        const auto& components = gameObject().components();
        // Every living component with the method is called, not just the first, and the enabled
        // flag is not consulted here.
        for (std::size_t i = 0; i < components.size(); ++i) {
            Component* c = components[i].get();
            if (!c->IsAlive()) continue;
            const ComponentType* type = c->type();
            const MethodInfo* m = type ? type->FindMethod(e.function) : nullptr;
            if (!m) continue;
            found = true;
            CallHook(*c, "animation event", [&] { m->call(*c, eventArg_); });
            if (!IsAlive()) return;
        }
        if (found) continue;
        // The clip name hash fills the upper 32 bits and the function name hash the lower 32. A
        // missing method is thus logged once per clip and function, not each time the event fires.
        const std::uint64_t key =
            (static_cast<std::uint64_t>(AnimatorHash(fired.clip->name)) << 32) | AnimatorHash(e.function);
        if (std::find(eventErrors_.begin(), eventErrors_.end(), key) != eventErrors_.end()) continue;
        eventErrors_.push_back(key);
        Log::Error("animation event '" + e.function + "' of clip '" + fired.clip->name + "' on '" +
                   gameObject().name + "': no component there has a method of that name");
    }
}

// --- IK goals -----------------------------------------------------------------------------------

namespace {
// Indexed by the numeric value of AvatarIKGoal, so the order here must match that enum.
constexpr HumanBodyBones kGoalBone[kIKGoalCount] = {HumanBodyBones::LeftFoot, HumanBodyBones::RightFoot,
                                                    HumanBodyBones::LeftHand, HumanBodyBones::RightHand};
// An enum can hold a value outside its enumerators after a cast; this check protects the array
// access and the goal lookups.
bool ValidGoal(AvatarIKGoal g) {
    const int i = static_cast<int>(g);
    return i >= 0 && i < kIKGoalCount;
}
} // namespace

// The target computed by the last RootMotionPass. It can differ from the transform when a hook
// took over or root motion is not applied.
Vector3 Animator::rootPosition() const {
    return rootPosition_;
}
Quaternion Animator::rootRotation() const {
    return rootRotation_;
}

// During an IK pass this is the goal being edited; otherwise it is the hips transform, or the
// object's own position when there is no hips bone.
Vector3 Animator::bodyPosition() const {
    if (inIKPass_) return instance_->Goals().bodyPosition;
    if (const Transform* hips = GetBoneTransform(HumanBodyBones::Hips)) return hips->position();
    return transform().position();
}

void Animator::SetBodyPosition(const Vector3& position) {
    if (inIKPass_ && Finite(position)) instance_->Goals().bodyPosition = position;
}

Quaternion Animator::bodyRotation() const {
    // Unlike the position, this comes from the computed world pose and not from the goals.
    if (inIKPass_) return instance_->BoneWorld(HumanBodyBones::Hips).rotation;
    if (const Transform* hips = GetBoneTransform(HumanBodyBones::Hips)) return hips->rotation();
    return transform().rotation();
}

// Outside a pass it reports where the bone is now, falling back to the object's position. An
// invalid goal gives the origin.
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const {
    if (!ValidGoal(goal)) return Vector3(0.0f);
    if (inIKPass_) return instance_->Goals()[goal].position;
    const Transform* bone = GetBoneTransform(kGoalBone[static_cast<int>(goal)]);
    return bone ? bone->position() : transform().position();
}

Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const {
    if (!ValidGoal(goal)) return QuaternionIdentity();
    if (inIKPass_) return instance_->Goals()[goal].rotation;
    const Transform* bone = GetBoneTransform(kGoalBone[static_cast<int>(goal)]);
    return bone ? bone->rotation() : transform().rotation();
}

float Animator::GetIKPositionWeight(AvatarIKGoal goal) const {
    return inIKPass_ && ValidGoal(goal) ? instance_->Goals()[goal].positionWeight : 0.0f;
}
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const {
    return inIKPass_ && ValidGoal(goal) ? instance_->Goals()[goal].rotationWeight : 0.0f;
}

// Like the other IK setters, this does nothing outside a pass, for an invalid goal or for
// non-finite input; the goal keeps its previous value.
void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& position) {
    if (inIKPass_ && ValidGoal(goal) && Finite(position)) instance_->Goals()[goal].position = position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation) {
    if (inIKPass_ && ValidGoal(goal) && Finite(rotation))
        instance_->Goals()[goal].rotation = Normalize(rotation);
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    if (inIKPass_ && ValidGoal(goal) && std::isfinite(weight))
        instance_->Goals()[goal].positionWeight = Clamp01(weight);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    if (inIKPass_ && ValidGoal(goal) && std::isfinite(weight))
        instance_->Goals()[goal].rotationWeight = Clamp01(weight);
}
void Animator::SetIKHintPosition(AvatarIKGoal goal, const Vector3& position) {
    if (inIKPass_ && ValidGoal(goal) && Finite(position)) instance_->Goals()[goal].hintPosition = position;
}
void Animator::SetIKHintPositionWeight(AvatarIKGoal goal, float weight) {
    if (inIKPass_ && ValidGoal(goal) && std::isfinite(weight))
        instance_->Goals()[goal].hintWeight = Clamp01(weight);
}

void Animator::SetLookAtPosition(const Vector3& position) {
    if (inIKPass_ && Finite(position)) instance_->Goals().lookAt.position = position;
}

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight,
                               float clampWeight) {
    if (!inIKPass_) return;
    // Non-finite input is replaced by a fallback here, not ignored as in the other setters. Each
    // call overwrites all five weights, so a NaN head weight becomes 1 whatever was set before.
    auto clean = [](float v, float fallback) { return std::isfinite(v) ? Clamp01(v) : fallback; };
    LookAtSettings& l = instance_->Goals().lookAt;
    l.weight = clean(weight, 0.0f);
    l.bodyWeight = clean(bodyWeight, 0.0f);
    l.headWeight = clean(headWeight, 1.0f);
    l.eyesWeight = clean(eyesWeight, 0.0f);
    l.clampWeight = clean(clampWeight, 0.5f);
}

} // namespace vorn
