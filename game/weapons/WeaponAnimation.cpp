// Weapon: procedural animation (return to the rest pose, slide) and the recoil kick.

#include <string>

#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "game/camera/CamPivotController.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponAimRotationCenter.h"

namespace vorn {

Transform* Weapon::WeaponPosition() {
    const WeaponAimRotationCenter* positions = WeaponAimPositions.get();
    const int id = WeaponPositionID;
    Transform* position = nullptr;
    if (positions && id >= 0 && id < static_cast<int>(positions->WeaponPositionTransform.size()))
        position = positions->WeaponPositionTransform[static_cast<size_t>(id)].get();
    // Reported once: the animation runs every frame and the content will not fix itself meanwhile.
    if (!position && !reportedPosition_) {
        reportedPosition_ = true;
        Log::Error("Weapon '" + gameObject().name + "': WeaponPositionID " + std::to_string(id) +
                   (positions ? " names no weapon position of '" + positions->gameObject().name + "'"
                              : std::string(" has no WeaponAimRotationCenter in the scene")));
    }
    return position;
}

void Weapon::ProceduralAnimation() {
    const float dt = Time::deltaTime();
    if (Transform* r = WeaponPosition()) {
        const WeaponAimRotationCenter& positions = *WeaponAimPositions;
        const size_t id = static_cast<size_t>(WeaponPositionID);
        const float t = Clamp01(20 * dt);
        if (id < positions._storedLocalPositions.size())
            r->SetLocalPosition(Lerp(r->localPosition(), positions._storedLocalPositions[id], t));
        if (id < positions._storedLocalRotations.size())
            r->SetLocalRotation(Lerp(r->localRotation(), positions._storedLocalRotations[id], t));
    }
    // The slide stays back on an empty magazine; a bolt is worked by the character's animation.
    Transform* slider = GunSlider.get();
    if (slider && BulletsAmounts >= 1 && FireMode != WeaponFireMode::BoltAction)
        slider->SetLocalPosition(MoveTowards(slider->localPosition(), SliderStartLocalPosition, 0.35f * dt));
}

void Weapon::WeaponRecoil() {
    if (Transform* r = WeaponPosition()) {
        r->SetPosition(r->position() - r->forward() * RecoilForce);
        r->Rotate(Vector3(0, -RecoilForceRotation, 0), Space::Self);
    }
    CamPivotController& rig = *MyPivotCamera;
    if (rig.CameraShakeWhenShooting) rig.rotX += RecoilForce * 20 * rig.CameraShakeSensibility;
}

} // namespace vorn
