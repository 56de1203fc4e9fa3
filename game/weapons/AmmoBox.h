#pragma once
// AmmoBox: an ammunition pick-up, a trigger that adds bullets to the reserve of the firearm in the
// hand of the character (the object tagged "Player") entering it.
//
// - A box for one firearm (WeaponSwitchID >= 0) refills it only while that firearm is in hand,
//   then disappears.
// - A box for any firearm (-1) refills the firearm in hand on every entry and stays.

#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

namespace vorn {

class AmmoBox : public Behaviour {
public:
    int AmmoCount = 32;      ///< bullets added per pick-up
    int WeaponSwitchID = -1; ///< firearm this box is for; -1 = any

    void OnTriggerEnter(Collider& other) override;
};

} // namespace vorn
