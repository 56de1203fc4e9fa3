/*
 * Start records a closed and an opened world position for each wing, and Update eases both wings
 * toward one pair, chosen by the player's distance from this object. Since the positions are in
 * world space and taken once, a door moved later still slides between the old places.
 */
#include "game/utilities/SciFiDoor.h"

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "game/character/ThirdPersonController.h"

namespace vorn {

VORN_COMPONENT(SciFiDoor, VORN_FIELD(PlayerDistanceToOpen), VORN_FIELD(DoorMovementLenght),
               VORN_FIELD(DoorSpeed), VORN_FIELD(LeftDoor), VORN_FIELD(RightDoor));

void SciFiDoor::Start() {
    RightDoorStartPosition = RightDoor->position();
    LeftDoorStartPosition = LeftDoor->position();
    player = gameObject().world().FindObjectOfType<ThirdPersonController>();
    rightDoorOpenedPosition = RightDoor->position() + RightDoor->right() * DoorMovementLenght;
    leftDoorOpenedPosition = LeftDoor->position() - LeftDoor->right() * DoorMovementLenght;
}

void SciFiDoor::Update() {
    const float d = Distance(player->transform().position(), transform().position());
    const bool open = PlayerDistanceToOpen > d;
    // With DoorSpeed 8 and a 0.02 s frame, each wing covers 0.16 of its remaining gap; the clamp
    // stops a long frame from overshooting.
    const float t = Clamp01(DoorSpeed * Time::deltaTime());
    Transform& left = *LeftDoor;
    Transform& right = *RightDoor;
    left.SetPosition(Lerp(left.position(), open ? leftDoorOpenedPosition : LeftDoorStartPosition, t));
    right.SetPosition(Lerp(right.position(), open ? rightDoorOpenedPosition : RightDoorStartPosition, t));
}

} // namespace vorn
