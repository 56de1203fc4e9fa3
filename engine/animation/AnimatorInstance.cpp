// AnimatorInstance: parameters, layers, state control and the update loop. Sampling, blending,
// events and root motion are in AnimatorSampling.cpp.

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimatorInstance.h"
#include "engine/animation/internal/AnimMath.h"
#include "engine/platform/Log.h"

namespace vorn {

namespace {

// Binds a controller's clips to a skeleton once, then keeps the parameter values and the playback
// of each layer and moves them on with time. Parameters and Play or CrossFade requests change the
// stored state between updates. Update then runs in fixed steps: every layer advances and may take
// a transition, every layer is sampled, the layers are composed into one pose, and curve-driven
// parameters are written last. Both constructor inputs pass through OrEmpty, so the rest of the
// code can dereference controller_ and skeleton_ without null checks.
std::shared_ptr<const AnimatorController> OrEmpty(std::shared_ptr<const AnimatorController> c) {
    if (c) return c;
    Log::Error("animator created without a controller; it will stay in the rest pose");
    return std::make_shared<AnimatorController>();
}

// A skeleton whose Validate reports a problem is replaced as a whole, just like a null one. Bone
// lookups then run against an empty skeleton instead of a broken hierarchy.
std::shared_ptr<const Skeleton> OrEmpty(std::shared_ptr<const Skeleton> s) {
    if (s) {
        const std::string problem = s->Validate();
        if (problem.empty()) return s;
        Log::Error("animator skeleton is broken (" + problem + "); using an empty skeleton");
    } else {
        Log::Error("animator created without a skeleton; nothing will be animated");
    }
    return std::make_shared<Skeleton>();
}

} // namespace

// Resolves bones and parameters per clip up front, so that playback works with indices instead of
// names. It also sizes the per-layer buffers that Update reuses.
AnimatorInstance::AnimatorInstance(std::shared_ptr<const AnimatorController> controller,
                                   std::shared_ptr<const Skeleton> skeleton)
    : controller_(OrEmpty(std::move(controller))), skeleton_(OrEmpty(std::move(skeleton))) {
    const AnimatorController& c = *controller_;
    const Skeleton& s = *skeleton_;

    clips_.resize(c.clips.size());
    for (std::size_t i = 0; i < c.clips.size(); ++i) {
        const AnimationClip& clip = *c.clips[i];
        ClipBinding& b = clips_[i];
        // The binding holds a raw pointer into the controller. It stays valid because controller_
        // shares ownership for the life of the instance.
        b.clip = &clip;
        for (const auto& track : clip.rotations)
            b.trackBones.push_back(s.Bone(track.bone) >= 0 ? static_cast<int>(track.bone) : -1);
        for (const auto& track : clip.floats) {
            // A float curve drives a parameter only if the name matches and the type is Float; a
            // Bool, Int or Trigger of the same name is left alone and the track gets -1.
            const int p = c.FindParameter(track.name);
            const bool drives = p >= 0 && c.parameters[p].type == AnimatorParameterType::Float;
            b.trackParams.push_back(drives ? p : -1);
            // Several clips may drive the same parameter, but it is listed once. A duplicate would
            // make Update blend it twice: from 0 towards a curve value of 1 at weight 0.5 it would
            // reach 0.75 instead of 0.5.
            if (drives && std::find(drivenParams_.begin(), drivenParams_.end(), p) == drivenParams_.end())
                drivenParams_.push_back(p);
        }
        b.hipsRotation = clip.RotationOf(HumanBodyBones::Hips);
        b.startYaw = b.hipsRotation ? anim::YawOf(b.hipsRotation->Sample(0.0f)) : 0.0f;
        const int hips = s.Bone(HumanBodyBones::Hips);
        // Falls back from the clip's first hips key to the skeleton's rest position, and to the
        // origin when the skeleton has no hips bone.
        b.startHips = !clip.hipsPosition.Empty() ? clip.hipsPosition.Sample(0.0f)
                                                 : (hips >= 0 ? s.rest[hips].position : glm::vec3(0.0f));
    }

    params_.resize(c.parameters.size());
    layers_.resize(c.layers.size());
    for (std::size_t l = 0; l < c.layers.size(); ++l) {
        // Starts at 1 so that a state without blend children still has one weight slot. Both
        // playbacks get room for the largest state of the layer, because current and next trade
        // places when a fade ends.
        std::size_t most = 1;
        for (const auto& st : c.layers[l].states)
            most = std::max(most, st.motion.children.size());
        layers_[l].current.weights.assign(most, 0.0f);
        layers_[l].next.weights.assign(most, 0.0f);
    }
    // One row per layer: parameter p of layer l sits at l * parameter count + p, the same index
    // that Update computes.
    curveValue_.assign(c.layers.size() * c.parameters.size(), 0.0f);
    curveSeen_.assign(c.layers.size() * c.parameters.size(), 0);
    world_.resize(s.BoneCount());
    // Must come last, because Reset walks params_ and layers_ at their final sizes.
    Reset();
}

// Restores values without resizing anything. The list of warnings already given is kept, so a
// reset does not log the same content errors again.
void AnimatorInstance::Reset() {
    const AnimatorController& c = *controller_;
    for (std::size_t i = 0; i < params_.size(); ++i) {
        params_[i].f = c.parameters[i].defaultFloat;
        params_[i].i = c.parameters[i].defaultInt;
        // A trigger starts unset even if the controller gives it a true default; otherwise a
        // transition could fire without anyone setting it.
        params_[i].b =
            c.parameters[i].type == AnimatorParameterType::Trigger ? false : c.parameters[i].defaultBool;
    }
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        LayerState& L = layers_[l];
        L.weight = l == 0 ? 1.0f : c.layers[l].defaultWeight;
        L.inTransition = false;
        L.elapsed = 0.0f;
        L.duration = 0.0f;
        StartPlayback(L.current, c.layers[l].defaultState, 0.0f);
        L.next.state = -1;
    }
    pose_.SetToRest(*skeleton_);
    eventCount_ = 0;
    eventsDropped_ = 0;
    deltaPosition_ = glm::vec3(0.0f);
    deltaYaw_ = 0.0f;
    deltaRotation_ = anim::Identity();
}

// --- Parameters ---------------------------------------------------------------------------------

int AnimatorInstance::ParameterIndex(std::string_view name) const {
    const std::uint32_t h = AnimatorHash(name);
    const auto& ps = controller_->parameters;
    // The hash comparison rejects most names cheaply and the string comparison settles collisions.
    // With duplicate names the first one wins.
    for (std::size_t i = 0; i < ps.size(); ++i)
        if (ps[i].nameHash == h && ps[i].name == name) return static_cast<int>(i);
    return -1;
}

// The key alone decides whether a message is new, so callers mix a different constant into the
// name hash for each kind of problem. It can run from const getters because warned_ is mutable.
void AnimatorInstance::WarnOnce(std::uint32_t hash, std::string_view what) const {
    if (std::find(warned_.begin(), warned_.end(), hash) != warned_.end()) return;
    warned_.push_back(hash);
    Log::Warning("animator '" + controller_->name + "': " + std::string(what));
}

// Returns -1 for a missing name and for a wrong type. The index overloads ignore that value, so a
// failed lookup by name turns into a harmless read or a skipped write.
int AnimatorInstance::Lookup(std::string_view name, AnimatorParameterType type) const {
    const int i = ParameterIndex(name);
    if (i < 0) {
        WarnOnce(AnimatorHash(name), "no parameter '" + std::string(name) + "'");
        return -1;
    }
    const AnimatorParameterType actual = controller_->parameters[i].type;
    if (actual != type) {
        // The key depends on the requested type, so using one parameter wrongly as two types gives
        // two warnings. Adding 1 keeps a type with value 0 from leaving the name hash unchanged.
        WarnOnce(AnimatorHash(name) ^ (0x9e3779b9u * (static_cast<unsigned>(type) + 1u)),
                 "parameter '" + std::string(name) + "' is " + ParameterTypeWord(actual) + ", used as " +
                     ParameterTypeWord(type));
        return -1;
    }
    return i;
}

namespace {
// The range test must come before the element access, since -1 from Lookup arrives here.
bool Is(const AnimatorController& c, int i, AnimatorParameterType t) {
    return i >= 0 && i < static_cast<int>(c.parameters.size()) && c.parameters[i].type == t;
}
} // namespace

float AnimatorInstance::GetFloat(int i) const {
    return Is(*controller_, i, AnimatorParameterType::Float) ? params_[i].f : 0.0f;
}
void AnimatorInstance::SetFloat(int i, float v) {
    // A NaN or infinite value is dropped and the old value stays, so it can't reach the transition
    // comparisons.
    if (Is(*controller_, i, AnimatorParameterType::Float) && std::isfinite(v)) params_[i].f = v;
}
bool AnimatorInstance::GetBool(int i) const {
    return Is(*controller_, i, AnimatorParameterType::Bool) && params_[i].b;
}
void AnimatorInstance::SetBool(int i, bool v) {
    if (Is(*controller_, i, AnimatorParameterType::Bool)) params_[i].b = v;
}
int AnimatorInstance::GetInteger(int i) const {
    return Is(*controller_, i, AnimatorParameterType::Int) ? params_[i].i : 0;
}
void AnimatorInstance::SetInteger(int i, int v) {
    if (Is(*controller_, i, AnimatorParameterType::Int)) params_[i].i = v;
}
// The trigger is stored in the bool slot and stays set until a taken transition consumes it, or
// until ResetTrigger or Reset. Setting it twice before that counts once.
void AnimatorInstance::SetTrigger(int i) {
    if (Is(*controller_, i, AnimatorParameterType::Trigger)) params_[i].b = true;
}
void AnimatorInstance::ResetTrigger(int i) {
    if (Is(*controller_, i, AnimatorParameterType::Trigger)) params_[i].b = false;
}
bool AnimatorInstance::IsTriggerSet(int i) const {
    return Is(*controller_, i, AnimatorParameterType::Trigger) && params_[i].b;
}

// --- Layers and states --------------------------------------------------------------------------

float AnimatorInstance::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return 0.0f;
    return layer == 0 ? 1.0f : layers_[layer].weight;
}

void AnimatorInstance::SetLayerWeight(int layer, float weight) {
    // Layer 0 is rejected together with negative indices, which keeps its weight at 1. A
    // non-finite weight leaves the old one in place.
    if (layer <= 0 || layer >= LayerCount() || !std::isfinite(weight)) return;
    layers_[layer].weight = anim::Clamp01(weight);
}

// Making prevTime equal to time means no passage of time is recorded before the first advance.
// Start times above 1 are kept, so 2.25 means a quarter into the third pass, while negative and
// non-finite ones become 0.
void AnimatorInstance::StartPlayback(Playback& p, int state, float normalizedTime) const {
    p.state = state;
    p.time = std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) : 0.0f;
    p.prevTime = p.time;
    p.fresh = true;
}

// layer is both input and output: a negative value asks for a search and is replaced by the layer
// found. On failure neither reference is written.
bool AnimatorInstance::ResolveState(std::string_view state, int& layer, int& index) const {
    if (layer >= LayerCount()) {
        WarnOnce(AnimatorHash(state) ^ 0x51u,
                 "no layer " + std::to_string(layer) + " to play '" + std::string(state) + "' on");
        return false;
    }
    // With three layers, -1 visits 0, 1 and 2, while 2 visits only layer 2. The lowest layer
    // holding the state wins.
    for (int l = layer < 0 ? 0 : layer; l < (layer < 0 ? LayerCount() : layer + 1); ++l) {
        const int s = controller_->FindState(l, state);
        if (s >= 0) {
            layer = l;
            index = s;
            return true;
        }
    }
    // The key leaves out the layer number, so the same missing state name is reported once even if
    // it is then requested on other layers.
    WarnOnce(AnimatorHash(state) ^ 0x53u,
             "no state '" + std::string(state) + "'" +
                 (layer >= 0 ? " in layer " + std::to_string(layer) : std::string()));
    return false;
}

// An unknown state returns before anything is touched, so the running playback and any fade go on.
bool AnimatorInstance::Play(std::string_view state, int layer, float normalizedTime) {
    int index = -1;
    if (!ResolveState(state, layer, index)) return false;
    LayerState& L = layers_[layer];
    L.inTransition = false;
    L.next.state = -1;
    StartPlayback(L.current, index, normalizedTime);
    return true;
}

bool AnimatorInstance::CrossFade(std::string_view state, float durationSeconds, int layer,
                                 float normalizedTime) {
    int index = -1;
    if (!ResolveState(state, layer, index)) return false;
    // A non-finite duration becomes 0, which StartTransition treats as an immediate cut.
    StartTransition(layer, index, std::isfinite(durationSeconds) ? durationSeconds : 0.0f, normalizedTime);
    return true;
}

// Shared by CrossFade and EvaluateTransitions. If CrossFade arrives during a running fade, the new
// destination replaces next and the clock restarts, while current keeps its place.
void AnimatorInstance::StartTransition(int layer, int destination, float duration, float offset) {
    LayerState& L = layers_[layer];
    // A cut goes straight into current, so the layer never enters a fade with zero length.
    if (duration <= 0.0f) {
        L.inTransition = false;
        L.next.state = -1;
        StartPlayback(L.current, destination, offset);
        return;
    }
    StartPlayback(L.next, destination, offset);
    L.inTransition = true;
    L.elapsed = 0.0f;
    L.duration = duration;
}

AnimatorStateInfo AnimatorInstance::GetCurrentStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= LayerCount()) return info;
    const Playback& p = layers_[layer].current;
    const AnimatorStateDef& def = controller_->layers[layer].states[p.state];
    info.state = p.state;
    info.nameHash = def.nameHash;
    info.name = def.name;
    info.normalizedTime = p.time;
    info.length = MotionLength(def, p.weights);
    info.speed = StateSpeed(def);
    info.loop = MotionLoops(def);
    return info;
}

AnimatorStateInfo AnimatorInstance::GetNextStateInfo(int layer) const {
    AnimatorStateInfo info;
    // Also covers bad layer indices. next.state is a valid index only while inTransition is set,
    // so this test has to precede the lookup below.
    if (!IsInTransition(layer)) return info;
    const Playback& p = layers_[layer].next;
    const AnimatorStateDef& def = controller_->layers[layer].states[p.state];
    info.state = p.state;
    info.nameHash = def.nameHash;
    info.name = def.name;
    info.normalizedTime = p.time;
    info.length = MotionLength(def, p.weights);
    info.speed = StateSpeed(def);
    info.loop = MotionLoops(def);
    return info;
}

bool AnimatorInstance::IsInTransition(int layer) const {
    return layer >= 0 && layer < LayerCount() && layers_[layer].inTransition;
}

// --- Transitions --------------------------------------------------------------------------------

bool AnimatorInstance::ConditionsHold(const AnimatorTransition& t) const {
    // All conditions must hold. An empty list passes, which leaves the exit time, if there is one,
    // as the only gate.
    for (const TransitionCondition& c : t.conditions) {
        const ParamValue& v = params_[c.parameter];
        // Greater and Less compare an Int as a float against threshold, whereas Equals and
        // NotEquals compare integers exactly against value.
        const bool isInt = controller_->parameters[c.parameter].type == AnimatorParameterType::Int;
        bool ok = false;
        switch (c.mode) {
        case ConditionMode::Greater:
            ok = isInt ? static_cast<float>(v.i) > c.threshold : v.f > c.threshold;
            break;
        case ConditionMode::Less:
            ok = isInt ? static_cast<float>(v.i) < c.threshold : v.f < c.threshold;
            break;
        case ConditionMode::Equals:
            ok = v.i == c.value;
            break;
        case ConditionMode::NotEquals:
            ok = v.i != c.value;
            break;
        case ConditionMode::IsTrue:
            ok = v.b;
            break;
        case ConditionMode::IsFalse:
            ok = !v.b;
            break;
        case ConditionMode::Trigger:
            // The trigger is only read here. If another condition of the same transition fails, it
            // stays set for a later update.
            ok = v.b;
            break;
        }
        if (!ok) return false;
    }
    return true;
}

// Called only when the layer is not fading. At most one transition is taken per call, and
// any-state transitions get the first choice.
void AnimatorInstance::EvaluateTransitions(int layer) {
    const AnimatorLayerDef& def = controller_->layers[layer];
    LayerState& L = layers_[layer];
    const int current = L.current.state;
    const AnimatorStateDef& state = def.states[current];
    const bool loops = MotionLoops(state);
    auto ready = [&](const AnimatorTransition& t) {
        if (!ConditionsHold(t)) return false;
        if (!t.hasExitTime) return true;
        const float e = t.exitTime;
        // A looping state below exit time 1 may leave at every pass: when e + k was crossed.
        if (loops && e < 1.0f) return std::floor(L.current.time - e) > std::floor(L.current.prevTime - e);
        // Here the exit time is a threshold that stays passed, so conditions may become true at
        // any later time.
        return L.current.time >= e;
    };
    const AnimatorTransition* taken = nullptr;
    for (const AnimatorTransition& t : def.anyStateTransitions) {
        // Without this test, a condition that stays true would restart the current state over and
        // over.
        if (t.destination == current && !t.canTransitionToSelf) continue;
        if (ready(t)) {
            taken = &t;
            break;
        }
    }
    if (!taken)
        for (const AnimatorTransition& t : state.transitions)
            if (ready(t)) {
                taken = &t;
                break;
            }
    if (!taken) return;
    // Only the taken transition's triggers are cleared. Parameters are shared and layers run in
    // order, so a trigger consumed by layer 0 is already gone when layer 1 is evaluated in the
    // same update.
    for (const TransitionCondition& c : taken->conditions)
        if (c.mode == ConditionMode::Trigger) params_[c.parameter].b = false;
    StartTransition(layer, taken->destination, taken->duration, taken->offset);
}

// --- Update -------------------------------------------------------------------------------------

void AnimatorInstance::Update(float dt) {
    // Written as a negated comparison so that NaN fails it too; a bad step becomes 0 and the pose
    // is still evaluated.
    if (!(dt >= 0.0f) || !std::isfinite(dt)) dt = 0.0f;
    eventCount_ = 0;
    const int droppedBefore = eventsDropped_;
    eventsDropped_ = 0;
    deltaPosition_ = glm::vec3(0.0f);
    deltaYaw_ = 0.0f;

    for (int l = 0; l < LayerCount(); ++l) {
        LayerState& L = layers_[l];
        const float lw = GetLayerWeight(l);
        float alpha = 0.0f;
        if (L.inTransition) {
            // The clock moves before alpha is taken, so the weights belong to the end of this
            // step. With duration 0.4, elapsed 0.1 and dt 0.1, alpha is 0.5 and each state gets
            // half of the layer weight.
            L.elapsed += dt;
            alpha = L.duration > 0.0f ? anim::Clamp01(L.elapsed / L.duration) : 1.0f;
        }
        Advance(l, L.current, dt, lw * (1.0f - alpha));
        if (L.inTransition) Advance(l, L.next, dt, lw * alpha);
        // Tested after both states have advanced, so the outgoing state still plays its last
        // interval. The swap also trades the weight buffers, which avoids an allocation.
        if (L.inTransition && L.elapsed >= L.duration) {
            std::swap(L.current, L.next);
            L.next.state = -1;
            L.inTransition = false;
        }
        // A fade that has just ended can be followed by a new transition in the same update. That
        // one starts with elapsed 0, so its destination is sampled at weight 0 this time.
        if (!L.inTransition) EvaluateTransitions(l);
    }

    const std::size_t paramCount = params_.size();
    std::fill(curveValue_.begin(), curveValue_.end(), 0.0f);
    std::fill(curveSeen_.begin(), curveSeen_.end(), 0);
    for (int l = 0; l < LayerCount(); ++l) {
        LayerState& L = layers_[l];
        L.accum.Clear();
        // Worked out again because the loop above may have ended a fade or started one.
        const float alpha =
            L.inTransition && L.duration > 0.0f ? anim::Clamp01(L.elapsed / L.duration) : 0.0f;
        SampleState(l, L.current, 1.0f - alpha);
        if (L.inTransition) SampleState(l, L.next, alpha);
    }
    Compose();

    for (const int p : drivenParams_) {
        // Layers blend upward from the stored value: from 0.2, a base curve of 0.6 at weight 1
        // gives 0.6, then a curve of 1.0 on a layer at weight 0.5 gives 0.8. Transitions have
        // already run, so their conditions see the result in the next update.
        float value = params_[p].f;
        for (int l = 0; l < LayerCount(); ++l) {
            const float w = GetLayerWeight(l);
            const std::size_t k = static_cast<std::size_t>(l) * paramCount + static_cast<std::size_t>(p);
            if (w > 0.0f && curveSeen_[k]) value += (curveValue_[k] - value) * w;
        }
        params_[p].f = value;
    }

    deltaRotation_ = anim::YawRotation(deltaYaw_);
    // The message is built only on the first of a run of overflowing updates, and WarnOnce limits
    // it to one per instance.
    if (eventsDropped_ > 0 && droppedBefore == 0)
        WarnOnce(0xE7E7E7E7u, "more than " + std::to_string(kMaxEventsPerUpdate) +
                                  " animation events in one update; the rest were dropped");
}

} // namespace vorn
