#pragma once
// RagdollPart: on each body of the character's ragdoll, hands the part's first contact with a
// "DeadZone" to the character, so that a ragdoll falling into one kills as the character's own
// body does. AdvancedRagdollController puts one on every ragdoll body at set-up; contacts
// only come while the ragdoll is simulated (its colliders are off otherwise).

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class ThirdPersonController;

class RagdollPart : public Behaviour {
public:
    Ref<ThirdPersonController> Character; ///< the character this body belongs to

    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;
};

} // namespace vorn
