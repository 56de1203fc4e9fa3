// GameManagerAndUI: the display steps of the per-frame update.

#include "game/flow/GameManagerAndUI.h"

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/camera/CameraAccess.h"
#include "game/character/ThirdPersonController.h"
#include "game/weapons/Weapon.h"

#include <cstdio>

namespace vorn {

using camera_access::Peek;

void GameManagerAndUI::ControllCrosshair() {
    if (!ScaleCrosshairWithPrecision) return;
    const float dt = Time::deltaTime();
    const ThirdPersonController& player = *PlayerCharacter;
    Image& crosshair = *Crosshair;

    // The clamp stops a long frame from overshooting: 0.02 s closes a tenth of the gap, and 0.2 s
    // or more lands on the start size.
    CurrentSize += (CrosshairStartSize.x - CurrentSize) * Clamp01(5.0f * dt);
    crosshair.transform().SetLocalScale(Vector3(CurrentSize, CurrentSize, CurrentSize));

    const Weapon* weapon = Peek(player.WeaponInUse);
    bool scope = false;
    // An unarmed character may have no weapon, so one is demanded only in here.
    if (player.IsArmed) {
        const Weapon& armed = Require(weapon);
        // The growth shows from the next frame's scale.
        CurrentSize += armed.ShotErrorProbability * 3.0f * CrosshairSensibility;
        scope = player.IsAiming && armed.AimMode == WeaponAimMode::Scope && !armed.ScopeTexture.empty();
    }
    // scope becomes true only after the Require above, so weapon can be dereferenced without
    // another test.
    if (scope) {
        Scope->sprite = weapon->ScopeTexture;
        Scope->gameObject().SetActive(true);
    } else {
        Scope->gameObject().SetActive(false);
    }

    if (HiddenWhenDriving && !player.IsAiming) {
        crosshair.gameObject().SetActive(!player.IsDriving);
    } else if (HiddenAllUiWhenDie) {
        crosshair.gameObject().SetActive(false);
    }
}

void GameManagerAndUI::DisplayWeaponInfo() {
    if (!DisplayWeaponInformation) return;
    const Weapon* weapon = Peek(PlayerCharacter->WeaponInUse);
    Text& bullets = *BulletsCount;
    Text& name = *WeaponName;
    // With no weapon in use both texts are blanked, so neither keeps the last weapon's data.
    if (!weapon) {
        bullets.text.clear();
        name.text.clear();
        return;
    }
    // One positive count is enough: an empty magazine with 48 in reserve still reads "0/48" in
    // white.
    if (weapon->TotalBullets > 0 || weapon->BulletsAmounts > 0) {
        // Formatted in place: the text keeps its capacity from frame to frame.
        char buffer[32];
        // Two 32-bit numbers, the slash and the terminator need at most 24 characters, so nothing
        // is cut off; a negative result gives an empty text.
        const int n =
            std::snprintf(buffer, sizeof buffer, "%d/%d", weapon->BulletsAmounts, weapon->TotalBullets);
        bullets.text.assign(buffer, static_cast<size_t>(n > 0 ? n : 0));
        bullets.color = Color{1, 1, 1, 1};
    } else {
        bullets.text = "No ammo";
        bullets.color = Color{1, 0, 0, 1};
    }
    name.text = weapon->WeaponName;
}

// Health is read on a scale of 0 to 100. At health 50, a full bar after 0.02 s moves by (0.5 - 1)
// * 0.2 to 0.9.
void GameManagerAndUI::DisplayHealth() {
    if (!DisplayHeatlhBar) return;
    Image& bar = *HealthBar;
    bar.fillAmount +=
        (PlayerCharacter->Health / 100.0f - bar.fillAmount) * Clamp01(10.0f * Time::deltaTime());
}

void GameManagerAndUI::MobileUI() {
    if (!ControlMobilePanels) return;
    // Hiding the root is enough here; the two button panels below keep their own active state.
    if (!IsMobile) {
        MobileUIPanel->SetActive(false);
        return;
    }
    const bool driving = PlayerCharacter->IsDriving;
    MobileButtonsPanel->SetActive(!driving);
    MobileButtonsDrivingPanel->SetActive(driving);
}

} // namespace vorn
