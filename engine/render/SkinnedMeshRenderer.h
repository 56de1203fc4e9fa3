#pragma once
// SkinnedMeshRenderer: draws a ModelBody's mesh deformed by its bone objects, on the GPU.
//
// - ModelBody adds one to its object. Each frame the render module takes the bones' poses relative
//   to the body object, turns them into skinning matrices and hands those to the renderer with the
//   mesh; the vertex shader blends up to four bones per vertex.
// - Materials are the model file's, one per sub-mesh, in the "Standard" shader with the file's colours.
// - Culling follows the pose: the box around the bones, grown by `boundsMargin`.
// - Headless (no window), the render module does no work for it: nothing is computed or allocated.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/animation/Skeleton.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace vorn {

class ModelBody;
class Transform;

class SkinnedMeshRenderer : public Behaviour {
public:
    SkinnedMeshRenderer();
    ~SkinnedMeshRenderer() override;

    bool shadowCasting = true;
    bool receiveShadows = true;
    float boundsMargin = 0.3f; ///< metres around the bones: the flesh past them

    /// Recomputes the skinning matrices and the pose box from the bone objects. False (nothing to draw)
    /// when the object has no built ModelBody or one of its bone objects was destroyed. Allocates only
    /// the first time.
    bool UpdatePose();
    /// Per skeleton bone, bind pose -> current pose, in the body object's space (after UpdatePose).
    std::span<const glm::mat4> skinMatrices() const { return skin_; }
    /// Box around the posed bones plus the margin, in the body object's space (after UpdatePose).
    const Bounds& poseBounds() const { return bounds_; }
    /// The body drawn (null when the object has none).
    const ModelBody* body() const;
    /// The file's materials, made on first use.
    const std::vector<std::shared_ptr<const Material>>& materials();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Order of construction among render components, for stable lists.
    std::uint64_t creationOrder() const { return creationOrder_; }

private:
    std::uint64_t creationOrder_;
    std::vector<Ref<Transform>> bones_; ///< the body's bones, checked: a destroyed one stops the drawing
    std::vector<RigidTransform> pose_;
    std::vector<glm::mat4> skin_;
    bool warnedMissingBone_ = false;
    Bounds bounds_;
    std::vector<std::shared_ptr<const Material>> materials_;
};

} // namespace vorn
