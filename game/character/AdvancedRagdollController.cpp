#include "game/character/AdvancedRagdollController.h"

#include "engine/animation/Animator.h"
#include "engine/physics/Physics.h"
#include "game/character/ThirdPersonController.h"

namespace vorn {

VORN_COMPONENT(AdvancedRagdollController, VORN_FIELD(player), VORN_FIELD(animator), VORN_FIELD(rigidBody),
               VORN_FIELD(RagdollEnabled), VORN_FIELD(State), VORN_FIELD(GetUpFromBelly),
               VORN_FIELD(BlendAmount), VORN_FIELD(TimeToGetUp), VORN_FIELD(BlendSpeed),
               VORN_FIELD(RagdollDrag), VORN_FIELD(RagdollWhenPressKeyG), VORN_FIELD(ViewHumanBodyBones),
               VORN_FIELD(ViewBodyPhysics), VORN_FIELD(ViewBodyDirection));

} // namespace vorn
