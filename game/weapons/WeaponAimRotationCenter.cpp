#include "game/weapons/WeaponAimRotationCenter.h"

#include "engine/scene/FieldTraits.h"

namespace vorn {

void WeaponAimRotationCenter::StoreLocalTransform() {
    _storedLocalPositions.resize(WeaponPositionTransform.size());
    _storedLocalRotations.resize(WeaponPositionTransform.size());
    for (size_t i = 0; i < WeaponPositionTransform.size(); ++i)
        if (Transform* t = WeaponPositionTransform[i].get()) {
            _storedLocalPositions[i] = t->localPosition();
            _storedLocalRotations[i] = t->localRotation();
        }
}

void WeaponAimRotationCenter::CreateWeaponPositionReference(const std::string& name) {
    WeaponPositionName.push_back(name);
    WeaponPositionTransform.emplace_back();
    ID.push_back(WeaponPositionsLengh++);
    _storedLocalPositions.emplace_back(0, 0, 0);
    _storedLocalRotations.push_back(QuaternionIdentity());
}

void WeaponAimRotationCenter::RemoveWeaponPositionReference(int index) {
    auto erase = [index](auto& list) {
        if (index >= 0 && index < static_cast<int>(list.size())) list.erase(list.begin() + index);
    };
    erase(WeaponPositionName);
    erase(WeaponPositionTransform);
    erase(ID);
    erase(_storedLocalPositions);
    erase(_storedLocalRotations);
}

VORN_COMPONENT(WeaponAimRotationCenter, VORN_FIELD(WeaponPositionsLengh), VORN_FIELD(WeaponPositionName),
               VORN_FIELD(WeaponPositionTransform), VORN_FIELD(ID), VORN_FIELD(_storedLocalPositions),
               VORN_FIELD(_storedLocalRotations));

} // namespace vorn
