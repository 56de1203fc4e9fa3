#pragma once
// MeshColliderCorrect: sits on a vehicle's correction collider, a non-convex copy of the vehicle's
// visible body kept on the body each physics step (Vehicle) but not parented to it. Things that
// attach themselves to the collider they touch (bullet holes) would stay behind on it; on the
// next contact they are handed over to the body mesh, keeping their world poses.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class MeshColliderCorrect : public Behaviour {
public:
    Ref<GameObject> Mesh;                          ///< the body whose shape the collider copies
    std::vector<Ref<Transform>> gameobjectschilds; ///< working list: the collider object's tree

    void OnCollisionEnter(const Collision& collision) override;
};

} // namespace vorn
