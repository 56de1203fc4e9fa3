#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/core/Reflection.h"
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
    if (!b || !b->file() || b->bones().size() != b->file()->inverseBind.size()) return false;
    const Transform& root = transform();
    const Quaternion toBody = glm::inverse(root.rotation());
    const auto& bones = b->bones();
    pose_.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        pose_[i].position = root.InverseTransformPoint(bones[i]->position());
        pose_[i].rotation = toBody * bones[i]->rotation();
    }
    ComputeSkinMatrices(pose_, b->file()->inverseBind, skin_);
    bounds_ = {pose_.empty() ? Vector3(0.0f) : pose_[0].position, Vector3(0.0f)};
    for (const RigidTransform& t : pose_)
        bounds_.Encapsulate(t.position);
    bounds_.extents += Vector3(boundsMargin);
    return true;
}

const std::vector<std::shared_ptr<const Material>>& SkinnedMeshRenderer::materials() {
    const ModelBody* b = body();
    if (materials_.empty() && b && b->file()) {
        for (const MeshFileMaterial& m : b->file()->body.materials) {
            auto material =
                std::make_shared<Material>(ShaderNames::Standard, gameObject().name + " " + m.name);
            material->SetColor("_Color", m.color);
            materials_.push_back(std::move(material));
        }
    }
    return materials_;
}

} // namespace vorn
