/*
 * On contact, moves everything below the collider object onto the body mesh's object, and does
 * nothing while there are no children.
 */
#include "game/utilities/MeshColliderCorrect.h"

#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"

namespace vorn {

VORN_COMPONENT(MeshColliderCorrect, VORN_FIELD(Mesh), VORN_FIELD(gameobjectschilds));

void MeshColliderCorrect::OnCollisionEnter(const Collision&) {
    Transform& self = transform();
    if (self.childCount() == 0) return;
    std::vector<Transform*> tree;
    gameObject().GetComponentsInChildren<Transform>(tree);
    gameobjectschilds.assign(tree.begin(), tree.end());
    Transform& body = Mesh->transform();
    // Nested descendants are reparented too, so the tree ends up flat under the body.
    for (const Ref<Transform>& t : gameobjectschilds)
        if (t.get() != &self) t->SetParent(&body, true);
}

} // namespace vorn
