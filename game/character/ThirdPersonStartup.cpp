// ThirdPersonController start-up: finds its parts and creates its three hidden children.

#include <algorithm>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioComponents.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/camera/CamPivotController.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/ThirdPersonController.h"
#include "game/character/VornFootPlacement.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponAimRotationCenter.h"

namespace vorn {

namespace {
/// How far below the lowest fixed ground of the level the character counts as fallen out of it (m).
constexpr float kFallBelowLevel = 20.0f;
} // namespace

void ThirdPersonController::Start() {
    StartThirdPersonController();
}

void ThirdPersonController::StartThirdPersonController() {
    World& world = gameObject().world();
    Game = world.FindObjectOfType<GameManagerAndUI>();
    anim = GetComponent<Animator>();
    rb = GetComponent<Rigidbody>();
    AudioS = GetComponent<AudioSource>();
    // The weapon holder is required: an empty PivotWeapons raises the missing-reference error here
    // and ends the start-up, as any other missing part of the character would.
    WeaponPositions = PivotWeapons->GetComponent<WeaponAimRotationCenter>();
    WeaponID = -1;
    WeaponLayer = LayerMask::GetMask({"Default", "Terrain", "Vehicle Mesh Collider", "Walls", "Weapon"});
    WeaponInUse = nullptr;
    const auto& cameras = Camera::allCameras();
    MyCamera = cameras.empty() ? nullptr : cameras.front();
    MyPivotCamera = world.FindObjectOfType<CamPivotController>();
    if (!HumanoidSpine && anim) {
        Transform* spine = anim->GetBoneTransform(HumanBodyBones::UpperChest);
        HumanoidSpine = spine ? spine : anim->GetBoneTransform(HumanBodyBones::Chest);
    }
    advancedRagdollController = GetComponent<AdvancedRagdollController>();
    FootPlacerIK = GetComponent<VornFootPlacement>();
    for (Ref<Weapon>& weapon : Weapons) {
        GameObject& object = weapon->gameObject();
        object.SetLayer(0);
        if (auto* collider = object.GetComponent<Collider>()) collider->SetEnabled(false);
        object.SetActive(false);
    }
    FindFallLimit();
    DirectionTransform = CreateAuxiliary("Direction Transform");
    IKPositionLeftHand = CreateAuxiliary("Left Hand IK Target");
    IKPositionRightHand = CreateAuxiliary("Right Hand IK Target");
}

void ThirdPersonController::FindFallLimit() {
    // Fixed solid shapes only: what moves may be anywhere, and triggers are zones, not ground.
    float lowest = transform().position().y;
    std::vector<Collider*> colliders;
    gameObject().world().FindObjectsOfType<Collider>(colliders);
    for (const Collider* c : colliders)
        if (c->enabled() && !c->isTrigger && !c->attachedRigidbody())
            lowest = std::min(lowest, c->bounds().min().y);
    fallLimitY_ = lowest - kFallBelowLevel;
}

} // namespace vorn
