#pragma once
// ModelBody: a character body from a rigged model file (content/models/NAME), built under its object
// at Awake, as HumanoidBody builds the demo's procedural one.
//
// - Every bone of the file becomes a child object named like the file's node, in its rest pose; an
//   Animator on the same object is bound to them with the model's humanoid map, so the character's
//   controller, IK, foot placement and ragdoll find the bones as on the demo body.
// - A file that cannot be read, or whose humanoid map is incomplete, is one error naming the file and
//   the object; the object then keeps no bones and its animator stays inert.
// - Built once: a body that already has the model's first bone as a child (a copy) is adopted.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/ModelFile.h"
#include "engine/scene/Component.h"

namespace vorn {

class ModelBody : public Behaviour {
public:
    std::string model; ///< file under content/models/ ("Mannequin.glb")

    ModelBody() { receivesFrameHooks_ = false; }

    /// Builds (or adopts) the bones; run by Awake, safe to call again.
    void Build();
    bool built() const { return built_; }
    /// The model read (null before Build or when it failed).
    const std::shared_ptr<const ModelFile>& file() const { return file_; }
    /// Bone objects in skeleton order.
    const std::vector<Transform*>& bones() const { return bones_; }

    void Awake() override { Build(); }

private:
    std::shared_ptr<const ModelFile> file_;
    std::vector<Transform*> bones_;
    bool built_ = false;
};

} // namespace vorn
