/*
 * Turns the bone objects of a ModelBody into skinning matrices and a culling box, both in the body
 * object's space. An enabled renderer stands in the scene registry; UpdatePose then has to succeed
 * before its matrices and box are used. It reads the bones through checked references, so a
 * destroyed bone ends the update instead of leaving a dangling pointer. Materials are built
 * separately, on first request.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/core/Reflection.h"
#include "engine/platform/Log.h"
#include "engine/render/ModelBody.h"
#include "engine/render/Skinning.h"
#include "engine/render/detail/SceneRegistry.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace vorn {

VORN_COMPONENT(SkinnedMeshRenderer, VORN_FIELD(shadowCasting), VORN_FIELD(receiveShadows),
               VORN_FIELD(boundsMargin));

SkinnedMeshRenderer::SkinnedMeshRenderer() : creationOrder_(detail::NextCreationOrder()) {
    receivesFrameHooks_ = false;
}
SkinnedMeshRenderer::~SkinnedMeshRenderer() {
    // Removed here as well as in OnDisable and OnDestroy, so that the registry never keeps a
    // pointer to a dead renderer.
    detail::Registry().skinnedRenderers.Remove(this);
}
void SkinnedMeshRenderer::OnEnable() {
    detail::Registry().skinnedRenderers.Add(this);
}
void SkinnedMeshRenderer::OnDisable() {
    detail::Registry().skinnedRenderers.Remove(this);
}
void SkinnedMeshRenderer::OnDestroy() {
    detail::Registry().skinnedRenderers.Remove(this);
}

const ModelBody* SkinnedMeshRenderer::body() const {
    return GetComponent<ModelBody>();
}

bool SkinnedMeshRenderer::UpdatePose() {
    const ModelBody* b = body();
    // Bones and inverse bind matrices are paired by index, so differing counts mean there is no
    // usable pose.
    if (!b || !b->file() || b->bones().size() != b->file()->inverseBind.size()) return false;
    if (bones_.size() != b->bones().size()) bones_.assign(b->bones().begin(), b->bones().end());
    const Transform& root = transform();
    // Undoes the body's own rotation: a body turned by 90 degrees with a bone at 120 about the
    // same axis leaves 30 for the bone.
    const Quaternion toBody = glm::inverse(root.rotation());
    pose_.resize(bones_.size());
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        const Transform* bone = bones_[i].get();
        if (!bone) {
            if (!warnedMissingBone_)
                Log::Error("SkinnedMeshRenderer on '" + gameObject().name + "': a bone object of '" +
                           b->model + "' was destroyed; the body is no longer drawn");
            // Never reset, so the error is logged once per renderer and not on every frame.
            // Returning here leaves skin_ and bounds_ as the last good update made them.
            warnedMissingBone_ = true;
            return false;
        }
        pose_[i].position = root.InverseTransformPoint(bone->position());
        pose_[i].rotation = toBody * bone->rotation();
    }
    ComputeSkinMatrices(pose_, b->file()->inverseBind, skin_);
    // Starts at the first bone rather than at the origin, which would otherwise always be inside
    // the box.
    bounds_ = {pose_.empty() ? Vector3(0.0f) : pose_[0].position, Vector3(0.0f)};
    for (const RigidTransform& t : pose_)
        bounds_.Encapsulate(t.position);
    bounds_.extents += Vector3(boundsMargin);
    return true;
}

const std::vector<std::shared_ptr<const Material>>& SkinnedMeshRenderer::materials() {
    const ModelBody* b = body();
    // An empty list means not built yet, so a call made before the body has its file is simply
    // tried again later.
    if (materials_.empty() && b && b->file()) {
        for (const MeshFileMaterial& m : b->file()->body.materials) {
            auto material =
                std::make_shared<Material>(ShaderNames::Standard, gameObject().name + " " + m.name);
            material->SetColor("_Color", m.color);
            if (m.texture) material->SetTexture("_MainTex", m.texture);
            materials_.push_back(std::move(material));
        }
    }
    return materials_;
}

} // namespace vorn
