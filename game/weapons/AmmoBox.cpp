/*
 * Handles the trigger entry of an ammo pick-up, passing from the entering collider to its
 * character, then to the weapon in hand, whose reserve it raises.
 */
#include "game/weapons/AmmoBox.h"

#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/character/ThirdPersonController.h"
#include "game/weapons/Weapon.h"

namespace vorn {

void AmmoBox::OnTriggerEnter(Collider& other) {
    GameObject& entering = other.gameObject();
    if (!entering.CompareTag("Player")) return;
    // The tag and the controller must both sit on the collider's own object; a missing one leaves
    // the box untouched.
    const ThirdPersonController* player = entering.GetComponent<ThirdPersonController>();
    if (!player || !player->IsArmed) return;
    Weapon* weapon = player->WeaponInUse.get();
    if (!weapon) return;
    // With box ID 2 and AmmoCount 32, weapon 2 goes from 10 to 42; weapon 3 gets nothing and the
    // box stays.
    const bool forThisFirearm = weapon->WeaponSwitchID == WeaponSwitchID;
    if (forThisFirearm) weapon->TotalBullets += AmmoCount;
    if (WeaponSwitchID == -1) weapon->TotalBullets += AmmoCount;
    // Gone at once, so a second contact in the same step cannot take the bullets again.
    if (forThisFirearm) gameObject().world().DestroyImmediate(gameObject());
}

VORN_COMPONENT(AmmoBox, VORN_FIELD(AmmoCount), VORN_FIELD(WeaponSwitchID));

} // namespace vorn
