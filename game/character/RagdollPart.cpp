#include "game/character/RagdollPart.h"

#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/scene/GameObject.h"
#include "game/character/ThirdPersonController.h"

namespace vorn {

namespace {
/// Only a dead zone matters, once: the body is already lying, and its other parts follow the first.
void Touched(ThirdPersonController* character, const GameObject& other) {
    if (character && other.CompareTag("DeadZone") && !character->IsDead && character->Health > 0)
        character->ZoneContact(other);
}
} // namespace

void RagdollPart::OnTriggerEnter(Collider& other) {
    Touched(Character.get(), other.gameObject());
}

void RagdollPart::OnCollisionEnter(const Collision& collision) {
    if (const GameObject* other = collision.gameObject()) Touched(Character.get(), *other);
}

VORN_COMPONENT(RagdollPart, VORN_FIELD(Character));

} // namespace vorn
