/*
 * Gives an object the bones of a rigged model. Build loads the file from the shared cache, creates
 * the bone objects or adopts those a copied object already has, and sets each to its rest pose.
 * Then it hands them to the Animator, if there is one, and makes sure a SkinnedMeshRenderer is
 * present.
 */
#include "engine/render/ModelBody.h"

#include "engine/animation/Animator.h"
#include "engine/core/Reflection.h"
#include "engine/platform/Log.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace vorn {

VORN_COMPONENT(ModelBody, VORN_FIELD(model));

void ModelBody::Build() {
    if (built_) return;
    // Set before loading, so a failed build is logged once and not tried again.
    built_ = true;
    std::string error;
    file_ = ModelFiles::Load(model, &error);
    if (!file_) {
        Log::Error("ModelBody on '" + gameObject().name + "': " + error);
        return;
    }
    if (!file_->humanoidError.empty()) {
        Log::Error("ModelBody on '" + gameObject().name + "': " + file_->humanoidError);
        file_.reset();
        return;
    }
    const Skeleton& s = *file_->skeleton;
    Transform& root = transform();
    // The first bone alone decides for the whole tree: an adopted tree gets no new objects.
    const bool adopt = s.BoneCount() > 0 && root.Find(s.names[0]) != nullptr;
    bones_.assign(s.BoneCount(), nullptr);
    for (int i = 0; i < s.BoneCount(); ++i) {
        // Parents precede children, so the parent's slot is already filled; null there means an
        // adopted bone was missing, and its descendants stay null too.
        Transform* parent = s.parents[i] < 0 ? &root : bones_[s.parents[i]];
        if (!parent) continue;
        Transform* t = adopt ? parent->Find(s.names[i]) : nullptr;
        if (!t && !adopt) {
            GameObject& go = gameObject().world().CreateGameObject(s.names[i], parent);
            go.SetLayer(gameObject().layer());
            t = &go.transform();
        }
        if (t) t->SetLocalPositionAndRotation(s.rest[i].position, s.rest[i].rotation);
        bones_[i] = t;
    }
    for (Transform* t : bones_)
        if (!t) {
            Log::Error("ModelBody on '" + gameObject().name + "': its copied bones do not match '" + model +
                       "'");
            return;
        }
    if (Animator* animator = GetComponent<Animator>()) animator->UseBones(bones_, s.humanoid);
    if (!GetComponent<SkinnedMeshRenderer>()) gameObject().AddComponent<SkinnedMeshRenderer>();
}

} // namespace vorn
