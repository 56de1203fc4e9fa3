#pragma once
// SciFiDoor: two door wings that slide apart along their right axes while the player character is
// near and slide back when it leaves; turning back mid-way reverses at once.

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

class ThirdPersonController;

class SciFiDoor : public Behaviour {
public:
    float PlayerDistanceToOpen = 5; ///< metres; the doors open strictly inside this distance
    float DoorMovementLenght = 2;   ///< metres each wing slides
    float DoorSpeed = 8;            ///< easing rate per second
    Ref<Transform> LeftDoor;
    Ref<Transform> RightDoor;

    void Start() override;
    void Update() override;

private:
    Vector3 RightDoorStartPosition{0.0f};
    Vector3 LeftDoorStartPosition{0.0f};
    Vector3 rightDoorOpenedPosition{0.0f};
    Vector3 leftDoorOpenedPosition{0.0f};
    Ref<ThirdPersonController> player;
};

} // namespace vorn
