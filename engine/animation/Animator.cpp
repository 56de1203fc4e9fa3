// Animator: binding to the bone transforms, parameters, layers and states. The per-update passes
// (root motion, IK, pose, events) are in AnimatorPasses.cpp.

#include "engine/animation/Animator.h"
#include "engine/animation/HumanoidNames.h"
#include "engine/animation/Retarget.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationModule.h"
#include "engine/platform/Log.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace vorn {

// Ties a controller asset to a tree of bone transforms and passes parameter and state calls on to
// the AnimatorInstance that runs it. Binding runs in a fixed order: Load fetches the asset by
// name, Bind collects the bones and measures their rest poses, FinishBind creates the instance. A
// rebind destroys the old instance, so parameters and states start over. instance_ stays null
// without a loaded controller or when a given bone is gone, and the calls below then do nothing or
// return defaults. Parameter calls turn a name or hash into an index that is shared by the
// controller's parameters, paramHashes_ and dampVelocity_.
VORN_COMPONENT(Animator, VORN_FIELD(controller), VORN_FIELD(applyRootMotion), VORN_FIELD(updateMode),
               VORN_FIELD(speed));

namespace {

constexpr float kDefaultHipsHeight = 0.95f; // HumanoidFactory's hips at the default 1.8 m

// Takes only position and rotation, so scale on a transform is not part of the rest pose.
RigidTransform WorldOf(const Transform& t) {
    return {t.position(), t.rotation()};
}

} // namespace

Animator::Animator() {
    receivesFrameHooks_ = false;
}

// Unregisters here as well as in OnDestroy, so Unregister has to accept an animator that is
// already off the list.
Animator::~Animator() {
    AnimationModule::Unregister(this);
}

// The hash is unsigned; ParamById casts the int back to 32 unsigned bits, so negative ids are
// valid and must not be filtered out.
int Animator::StringToHash(std::string_view name) {
    return static_cast<int>(AnimatorHash(name));
}

void Animator::Awake() {
    AnimationModule::Register(this);
    // The pose the bones have at this moment becomes the rest pose, so the bone objects must
    // already exist and stand at rest.
    Rebind();
}

void Animator::OnDestroy() {
    AnimationModule::Unregister(this);
}

// --- Binding ------------------------------------------------------------------------------------

void Animator::SetController(std::string_view name) {
    controller = std::string(name);
    // Giving the name that is already loaded does not read the file again, but it still restarts
    // the controller.
    Rebind();
}

void Animator::SetControllerAsset(std::shared_ptr<const AnimatorController> asset) {
    controllerAsset_ = std::move(asset);
    controller = controllerAsset_ ? controllerAsset_->name : std::string();
    // Marks the asset as loaded under its own name, so a later Rebind keeps it instead of loading
    // a file. This needs a non-empty name, since Load drops the asset when `controller` is empty.
    loadedName_ = controller;
    loadFailed_ = false;
    Bind();
}

void Animator::Rebind() {
    Load();
    Bind();
}

void Animator::Load() {
    if (controller.empty()) {
        controllerAsset_.reset();
        loadedName_.clear();
        loadFailed_ = false;
        return;
    }
    // After a failed load the asset is null, so this test does not return early and the next
    // Rebind tries the same name again.
    if (controllerAsset_ && loadedName_ == controller) return;
    loadedName_ = controller;
    controllerAsset_ = AnimationModule::LoadController(controller);
    loadFailed_ = controllerAsset_ == nullptr;
    if (loadFailed_)
        Log::Warning("Animator on '" + gameObject().name + "': controller '" + controller +
                     "' did not load; the animator stays inert");
}

void Animator::UseBones(const std::vector<Transform*>& bones,
                        const std::array<int, kHumanBodyBoneCount>& humanoid) {
    // Kept as Refs so that every later Rebind uses the same bones and can notice one that has
    // gone. An empty list switches back to the search by humanoid names.
    givenBones_.assign(bones.begin(), bones.end());
    givenHumanoid_ = humanoid;
    Rebind();
}

void Animator::Bind() {
    // The instance goes first, and everything indexed by bone or parameter is cleared with it, so
    // no index from the old skeleton or controller outlives the rebind.
    instance_.reset();
    humanBones_.fill(Ref<Transform>());
    boneTransforms_.clear();
    expectedParents_.clear();
    paramHashes_.clear();
    dampVelocity_.clear();
    hipsRestHeight_ = 0.0f;
    if (!givenBones_.empty()) {
        BindGivenBones();
        return;
    }

    // Humanoid bones: descendants named like the map's entries (the nearest match by depth-first order).
    Transform& root = transform();
    for (int b = 0; b < kHumanBodyBoneCount; ++b)
        humanBones_[b] = root.FindDeep(HumanBodyBoneName(static_cast<HumanBodyBones>(b)));

    // Skeleton order: depth-first over the transform tree, so parents precede children.
    auto skeleton = std::make_shared<Skeleton>();
    const RigidTransform rootWorld = WorldOf(root);
    // Children are pushed in reverse because the stack pops the last one first: for children A, B
    // it pushes B, A, then visits A with its whole subtree before B.
    std::vector<Transform*> stack(root.children().rbegin(), root.children().rend());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
            stack.push_back(*it);
        int human = -1;
        for (int b = 0; b < kHumanBodyBoneCount; ++b)
            if (humanBones_[b].get() == t) human = b;
        // Transforms that are no humanoid bone are skipped only after their children were pushed,
        // so bones below a helper node are still found.
        if (human < 0) continue;
        int parentBone = -1;
        // Walks up to the nearest ancestor that is a bone. With Hips > Helper > Spine, the Spine's
        // parent bone is Hips, and its rest pose includes the Helper's offset.
        for (Transform* p = t->parent(); p && p != &root && parentBone < 0; p = p->parent())
            for (int i = 0; i < static_cast<int>(boneTransforms_.size()); ++i)
                if (boneTransforms_[i].get() == p) parentBone = i;
        const RigidTransform parentWorld =
            parentBone >= 0 ? WorldOf(*boneTransforms_[parentBone]) : rootWorld;
        // The rest pose is relative to the parent bone, or to the animated object for a top bone.
        // Without rotation, a parent at height 0.95 and a bone at 1.05 give a rest offset of 0.10.
        const RigidTransform rest = parentWorld.Inverse() * WorldOf(*t);
        skeleton->AddBone(t->gameObject().name, parentBone, rest, static_cast<HumanBodyBones>(human));
        boneTransforms_.push_back(t);
        // Stores the direct parent transform, which may be a helper node and not the parent bone.
        expectedParents_.push_back(t->parent());
    }
    FinishBind(std::move(skeleton));
}

void Animator::BindGivenBones() {
    Transform& root = transform();
    const RigidTransform rootWorld = WorldOf(root);
    auto skeleton = std::make_shared<Skeleton>();
    for (const Ref<Transform>& ref : givenBones_) {
        Transform* t = ref.get();
        if (!t) {
            Log::Warning("Animator on '" + gameObject().name +
                         "': a bone it was given is gone; it stays inert");
            // Drops the bones gathered so far and leaves an empty skeleton. FinishBind is not
            // reached, so instance_ stays null and humanScale() returns 1.
            boneTransforms_.clear();
            expectedParents_.clear();
            skeleton_ = std::make_shared<Skeleton>();
            return;
        }
        // Looks only at the direct parent among the bones already added. A bone listed before its
        // parent, or under a transform that is not in the list, gets -1 and is measured from the
        // animated object.
        int parentBone = -1;
        for (int i = 0; i < static_cast<int>(boneTransforms_.size()) && parentBone < 0; ++i)
            if (boneTransforms_[i].get() == t->parent()) parentBone = i;
        const RigidTransform parentWorld =
            parentBone >= 0 ? WorldOf(*boneTransforms_[parentBone]) : rootWorld;
        skeleton->AddBone(t->gameObject().name, parentBone, parentWorld.Inverse() * WorldOf(*t));
        boneTransforms_.push_back(t);
        expectedParents_.push_back(t->parent());
    }
    bool complete = true;
    for (int b = 0; b < kHumanBodyBoneCount; ++b) {
        const int bone = givenHumanoid_[b];
        // An index outside the skeleton counts as no bone: in a rig of 50 bones, 50 and -1 are
        // both treated as absent.
        if (bone >= 0 && bone < skeleton->BoneCount()) {
            skeleton->humanoid[b] = bone;
            humanBones_[b] = boneTransforms_[bone].get();
        } else if (IsRequiredHumanBone(static_cast<HumanBodyBones>(b))) {
            complete = false;
        }
    }
    // The retarget needs every required humanoid bone. Missing optional bones do not prevent it,
    // and without it the skeleton is still bound.
    if (complete)
        skeleton->retarget = std::make_shared<const HumanoidRetarget>(BuildHumanoidRetarget(*skeleton));
    FinishBind(std::move(skeleton));
}

// Last step of both binding paths; boneTransforms_ must already hold one entry per skeleton bone,
// in the same order.
void Animator::FinishBind(std::shared_ptr<Skeleton> skeleton) {
    Transform& root = transform();
    const RigidTransform rootWorld = WorldOf(root);
    skeleton_ = std::move(skeleton);
    modelScratch_.resize(boneTransforms_.size());
    const int hips = skeleton_->Bone(HumanBodyBones::Hips);
    // Measured in the object's own space, so where the character stands does not matter: with the
    // object at height 2 and upright, hips at 2.95 give 0.95.
    if (hips >= 0)
        hipsRestHeight_ = rootWorld.Inverse().TransformPoint(WorldOf(*boneTransforms_[hips]).position).y;

    // Bones and hips height are set by now, so GetBoneTransform, isHuman and humanScale work
    // without a controller.
    if (!controllerAsset_) return;
    instance_ = std::make_unique<AnimatorInstance>(controllerAsset_, skeleton_);
    // Filled in the controller's order, because Param and ParamById use a position in paramHashes_
    // as the parameter index.
    for (const AnimatorParameter& p : controllerAsset_->parameters)
        paramHashes_.push_back(p.nameHash);
    dampVelocity_.assign(paramHashes_.size(), 0.0f);
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
    const int b = static_cast<int>(bone);
    return b >= 0 && b < kHumanBodyBoneCount ? humanBones_[b].get() : nullptr;
}

bool Animator::isHuman() const {
    return humanBones_[static_cast<int>(HumanBodyBones::Hips)].get() != nullptr;
}

float Animator::humanScale() const {
    // Hips resting at 1.14 give 1.14 / 0.95 = 1.2. Missing hips, or hips at or below the object's
    // origin, give 1.
    return hipsRestHeight_ > 0.0f ? hipsRestHeight_ / kDefaultHipsHeight : 1.0f;
}

// --- Parameters ---------------------------------------------------------------------------------

void Animator::WarnUnknown(std::string_view name, std::string_view what) const {
    // The key mixes the name with the complaint, so one name can be reported once as missing and
    // once for a wrong type. Bind leaves the list alone, so a rebind does not repeat old warnings.
    const std::uint32_t h = AnimatorHash(name) ^ AnimatorHash(what);
    if (std::find(warned_.begin(), warned_.end(), h) != warned_.end()) return;
    warned_.push_back(h);
    Log::Warning("Animator on '" + gameObject().name + "' (controller '" + controller +
                 "'): " + std::string(what) + " '" + std::string(name) + "'");
}

// Returns the parameter's index, or -1 after a warning. Most callers hand the result straight to
// the instance, whose accessors therefore have to accept -1.
int Animator::Param(std::string_view name, AnimatorParameterType type) const {
    if (!instance_) return -1;
    const std::uint32_t h = AnimatorHash(name);
    const auto& ps = controllerAsset_->parameters;
    for (std::size_t i = 0; i < paramHashes_.size(); ++i) {
        // The hash rejects most entries cheaply; comparing the name as well keeps two names with
        // equal hashes apart.
        if (paramHashes_[i] != h || ps[i].name != name) continue;
        if (ps[i].type == type) return static_cast<int>(i);
        const std::string what = std::string("parameter is ") + ParameterTypeWord(ps[i].type) + ", used as " +
                                 ParameterTypeWord(type) + ":";
        WarnUnknown(name, what);
        return -1;
    }
    WarnUnknown(name, "no parameter");
    return -1;
}

// Has no name to compare or report, so the first equal hash decides and a miss or wrong type gives
// -1 without a warning.
int Animator::ParamById(int id, AnimatorParameterType type) const {
    if (!instance_) return -1;
    const auto h = static_cast<std::uint32_t>(id);
    for (std::size_t i = 0; i < paramHashes_.size(); ++i)
        if (paramHashes_[i] == h)
            return controllerAsset_->parameters[i].type == type ? static_cast<int>(i) : -1;
    return -1;
}

bool Animator::HasParameter(std::string_view name) const {
    return instance_ && controllerAsset_->FindParameter(name) >= 0;
}

float Animator::GetFloat(std::string_view name) const {
    return instance_ ? instance_->GetFloat(Param(name, AnimatorParameterType::Float)) : 0.0f;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (instance_) instance_->SetFloat(Param(name, AnimatorParameterType::Float), value);
}
void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    const int i = Param(name, AnimatorParameterType::Float);
    // Also covers a null instance, for which Param returns -1.
    if (i < 0) return;
    // Written as a negation so that a NaN dampTime also sets the value at once. The velocity is
    // cleared so the next damped call starts from rest.
    if (!(dampTime > 0.0f)) {
        dampVelocity_[i] = 0.0f;
        instance_->SetFloat(i, value);
        return;
    }
    // A reference, because SmoothDamp updates the velocity and the next call for this parameter
    // continues from it.
    float& v = dampVelocity_[i];
    const float next = SmoothDamp(instance_->GetFloat(i), value, v, dampTime, deltaTime);
    // A NaN or infinite velocity would otherwise carry over into the following damped calls.
    if (!std::isfinite(v)) v = 0.0f;
    instance_->SetFloat(i, next);
}
bool Animator::GetBool(std::string_view name) const {
    return instance_ && instance_->GetBool(Param(name, AnimatorParameterType::Bool));
}
void Animator::SetBool(std::string_view name, bool value) {
    if (instance_) instance_->SetBool(Param(name, AnimatorParameterType::Bool), value);
}
int Animator::GetInteger(std::string_view name) const {
    return instance_ ? instance_->GetInteger(Param(name, AnimatorParameterType::Int)) : 0;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (instance_) instance_->SetInteger(Param(name, AnimatorParameterType::Int), value);
}
void Animator::SetTrigger(std::string_view name) {
    if (instance_) instance_->SetTrigger(Param(name, AnimatorParameterType::Trigger));
}
void Animator::ResetTrigger(std::string_view name) {
    if (instance_) instance_->ResetTrigger(Param(name, AnimatorParameterType::Trigger));
}
float Animator::GetFloat(int id) const {
    return instance_ ? instance_->GetFloat(ParamById(id, AnimatorParameterType::Float)) : 0.0f;
}
void Animator::SetFloat(int id, float value) {
    if (instance_) instance_->SetFloat(ParamById(id, AnimatorParameterType::Float), value);
}
bool Animator::GetBool(int id) const {
    return instance_ && instance_->GetBool(ParamById(id, AnimatorParameterType::Bool));
}
void Animator::SetBool(int id, bool value) {
    if (instance_) instance_->SetBool(ParamById(id, AnimatorParameterType::Bool), value);
}
void Animator::SetTrigger(int id) {
    if (instance_) instance_->SetTrigger(ParamById(id, AnimatorParameterType::Trigger));
}

// --- Layers and states --------------------------------------------------------------------------

int Animator::layerCount() const {
    return instance_ ? instance_->LayerCount() : 0;
}
int Animator::GetLayerIndex(std::string_view name) const {
    return instance_ ? instance_->LayerIndex(name) : -1;
}
float Animator::GetLayerWeight(int layer) const {
    return instance_ ? instance_->GetLayerWeight(layer) : 0.0f;
}
void Animator::SetLayerWeight(int layer, float weight) {
    if (instance_) instance_->SetLayerWeight(layer, weight);
}

// Needs a non-null instance_. On success `layer` becomes the layer that has the state; on failure
// both outputs keep their values.
bool Animator::ResolveState(std::string_view name, int& layer, int& state) const {
    const int count = instance_->LayerCount();
    if (layer >= count) {
        WarnUnknown(name, "no layer " + std::to_string(layer) + " for state");
        return false;
    }
    // A negative layer searches all from the lowest, any other just itself: with three layers, -1
    // tries 0, 1, 2 and 1 tries only 1.
    for (int l = layer < 0 ? 0 : layer; l < (layer < 0 ? count : layer + 1); ++l) {
        const int s = controllerAsset_->FindState(l, name);
        if (s >= 0) {
            layer = l;
            state = s;
            return true;
        }
    }
    WarnUnknown(name, "no state");
    return false;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!instance_) return;
    int state = -1;
    if (!ResolveState(stateName, layer, state)) return;
    // Catches the default -infinity and also NaN, so the instance receives only finite times.
    if (!std::isfinite(normalizedTime)) {
        // Without a time, a state that is already playing carries on.
        if (instance_->GetCurrentStateInfo(layer).state == state && !instance_->IsInTransition(layer)) return;
        normalizedTime = 0.0f;
    }
    instance_->Play(stateName, layer, normalizedTime);
}

void Animator::CrossFade(std::string_view stateName, float duration, int layer, float normalizedTime) {
    if (!instance_) return;
    int state = -1;
    if (!ResolveState(stateName, layer, state)) return;
    if (!std::isfinite(normalizedTime)) {
        // Carrying on requires a settled layer. While a fade is running, a repeated call is passed
        // on to the instance, even for the same state.
        if (instance_->GetCurrentStateInfo(layer).state == state && !instance_->IsInTransition(layer)) return;
        normalizedTime = 0.0f;
    }
    instance_->CrossFade(stateName, duration, layer, normalizedTime);
}

// The layer is passed on as given; unlike in Play and CrossFade, -1 does not start a search here.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    return instance_ ? instance_->GetCurrentStateInfo(layer) : AnimatorStateInfo{};
}
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    return instance_ ? instance_->GetNextStateInfo(layer) : AnimatorStateInfo{};
}
bool Animator::IsInTransition(int layer) const {
    return instance_ && instance_->IsInTransition(layer);
}

} // namespace vorn
