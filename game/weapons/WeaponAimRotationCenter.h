#pragma once
// WeaponAimRotationCenter: the weapon holder's list of weapon positions, each with a rest pose.
// A firearm's WeaponPositionID indexes the parallel lists; the character puts its right hand on
// the firearm's weapon position, the firearm kicks it on recoil and pulls it back to rest.

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

class WeaponAimRotationCenter : public Behaviour {
public:
    int WeaponPositionsLengh = 0;                        ///< numbers new entries
    std::vector<std::string> WeaponPositionName;         ///< display names
    std::vector<Ref<Transform>> WeaponPositionTransform; ///< the weapon positions
    std::vector<int> ID;                                 ///< number given to each entry at creation
    std::vector<Vector3> _storedLocalPositions;          ///< rest local position per entry
    std::vector<Quaternion> _storedLocalRotations;       ///< rest local rotation per entry

    /// Captures the rest poses.
    void StoreLocalTransform();
    /// Appends an entry (editor tools).
    void CreateWeaponPositionReference(const std::string& name);
    /// Removes entry `index` (editor tools); IDs of the others are kept.
    void RemoveWeaponPositionReference(int index);

    /// Rest poses are the poses the weapon positions have at start.
    void Start() override;
};

} // namespace vorn
