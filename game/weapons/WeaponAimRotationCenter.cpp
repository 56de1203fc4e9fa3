/*
 * Keeps the rest pose of each weapon position in lists that run parallel to the list of
 * transforms, joined by index. Start captures the poses once, and the firearm's animation later
 * pulls the positions back to them. Adding and removing entries changes the lists together and
 * then captures again, so those calls belong at a time when the positions are at rest.
 */
#include "game/weapons/WeaponAimRotationCenter.h"

#include <string>

#include "engine/platform/Log.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"

namespace vorn {

void WeaponAimRotationCenter::Start() {
    StoreLocalTransform();
}

void WeaponAimRotationCenter::StoreLocalTransform() {
    // Content usually lists only the transforms: the rest-pose lists grow to match.
    const size_t count = WeaponPositionTransform.size();
    // The lists only grow here: poses stored beyond the last transform are kept, and new slots
    // hold a neutral pose until the loop fills them.
    if (_storedLocalPositions.size() < count) _storedLocalPositions.resize(count, Vector3Zero());
    if (_storedLocalRotations.size() < count) _storedLocalRotations.resize(count, QuaternionIdentity());
    for (size_t i = 0; i < count; ++i) {
        const Transform* t = WeaponPositionTransform[i].get();
        // The first empty transform ends the capture, so whatever is stored from that index on
        // stays as it was.
        if (!t) break;
        _storedLocalPositions[i] = t->localPosition();
        _storedLocalRotations[i] = t->localRotation();
    }
}

void WeaponAimRotationCenter::CreateWeaponPositionReference(const std::string& name) {
    WeaponPositionName.push_back(name);
    WeaponPositionTransform.emplace_back();
    ID.push_back(WeaponPositionsLengh);
    _storedLocalPositions.push_back(Vector3Zero());
    _storedLocalRotations.push_back(Quaternion(0, 0, 0, 0));
    WeaponPositionsLengh += 1;
    StoreLocalTransform();
}

void WeaponAimRotationCenter::RemoveWeaponPositionReference(int index) {
    if (index < 0 || index >= static_cast<int>(WeaponPositionName.size())) {
        Log::Error("WeaponAimRotationCenter '" + gameObject().name + "': no weapon position " +
                   std::to_string(index) + " to remove");
        return;
    }
    // Each list is checked against its own length, because content may fill the lists unevenly and
    // an erase past the end is undefined.
    const auto at = [index](auto& list) {
        if (index < static_cast<int>(list.size())) list.erase(list.begin() + index);
    };
    at(WeaponPositionName);
    at(WeaponPositionTransform);
    at(ID);
    // The counter becomes the remaining count minus one, so the next entry may reuse a number.
    WeaponPositionsLengh = static_cast<int>(WeaponPositionName.size()) - 1;
    at(_storedLocalPositions);
    at(_storedLocalRotations);
    StoreLocalTransform();
}

VORN_COMPONENT(WeaponAimRotationCenter, VORN_FIELD(WeaponPositionsLengh), VORN_FIELD(WeaponPositionName),
               VORN_FIELD(WeaponPositionTransform), VORN_FIELD(ID), VORN_FIELD(_storedLocalPositions),
               VORN_FIELD(_storedLocalRotations), VORN_METHOD(StoreLocalTransform));

} // namespace vorn
