#pragma once
// HumanoidBody: builds the demo character's procedural humanoid under its object at Awake.
//
// - Bones become child objects named like the HumanBodyBones entries ("Hips" under the object,
//   "Spine" under "Hips", ...), in HumanoidFactory's rest pose scaled to `height`.
// - Each bone gets one shaped part: a child object "<Bone> Part" whose local pose and scale fit the
//   "Capsule" primitive (1 m across, 2 m tall along its local Y) to the part's size along the bone.
//   parts() lists them with shape and colour. When the render components are registered (the
//   render library is linked), each part object also gets a MeshFilter ("Capsule") and a
//   MeshRenderer in its colour; found by name, so animation does not link render.
// - An Animator on the same object is rebound once the bones exist.
// - Built once: a body that already has a "Hips" child (a copy of a built body) is adopted as is.

#include <string>
#include <vector>

#include "engine/animation/Skeleton.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

enum class BodyPartShape { Capsule, Box, Sphere };
VORN_ENUM(BodyPartShape, "Capsule", "Box", "Sphere")

/// One visible part of the body.
struct HumanoidPart {
    HumanBodyBones bone = HumanBodyBones::Hips;
    BodyPartShape shape = BodyPartShape::Capsule;
    Transform* bodyPart = nullptr; ///< the "<Bone> Part" object's transform (scale = size / mesh size)
    Vector3 size{1.0f};            ///< metres as drawn: (width, length along the bone, depth)
    Color color{1, 1, 1, 1};
};

class HumanoidBody : public Behaviour {
public:
    float height = 1.8f;                          ///< metres, soles to the top of the head
    Color skinColor{0.87f, 0.72f, 0.6f, 1.0f};    ///< head and hands
    Color shirtColor{0.25f, 0.42f, 0.7f, 1.0f};   ///< torso and arms
    Color trousersColor{0.2f, 0.2f, 0.25f, 1.0f}; ///< legs
    Color shoesColor{0.1f, 0.1f, 0.1f, 1.0f};     ///< feet and toes
    bool createParts = true;                      ///< false = bones only (no "<Bone> Part" objects)
    bool attachRenderers = true;                  ///< parts get MeshFilter + MeshRenderer when registered

    HumanoidBody() { receivesFrameHooks_ = false; }

    /// Builds (or adopts) the bones and parts; run by Awake, safe to call again.
    void Build();
    bool built() const { return built_; }
    /// The bone object of a humanoid bone, null before Build.
    Transform* bone(HumanBodyBones b) const;
    const std::vector<HumanoidPart>& parts() const { return parts_; }

    void Awake() override { Build(); }

private:
    std::vector<HumanoidPart> parts_;
    std::vector<Transform*> bones_; ///< per HumanBodyBones
    bool built_ = false;
};

} // namespace vorn
