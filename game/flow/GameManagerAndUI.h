#pragma once
// GameManagerAndUI: the game manager of a playable scene and its heads-up display.
//
// - Holds the scene-wide control-scheme flag `IsMobile` (the input state, the camera and the
//   character read it).
// - Each frame drives the display from the player character: crosshair size and scope overlay,
//   weapon name and ammunition, the smoothed health bar, the switch between the on-foot and the
//   driving touch panels, hiding on death or on F2, and the interaction prompt.
// - Owns the menu panel and is the only client of the ad service: starts it at creation, may show
//   an interstitial when the menu opens, and offers a rewarded advertisement whose reward reloads
//   the active level by its build index.
// - Keep it off the `All_UI` tree: hiding the display must not stop the manager.

#include <functional>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

class GameObject;
class Image;
class Text;
class ThirdPersonController;
class Touchfield;
struct ComponentType;

class GameManagerAndUI : public Behaviour {
public:
    Ref<ThirdPersonController> PlayerCharacter; ///< the player character; found when empty

    // --- UI Settings ---
    bool IsMobile = false;                     ///< true: touch scheme; false: keyboard and mouse
    bool HiddenAllUiWhenDie = false;           ///< hide the whole display once the character is dead
    bool HiddenUIWhenPressF2 = false;          ///< F2 toggles the whole display
    Ref<GameObject> MenuPanel;                 ///< the menu
    Ref<GameObject> All_UI;                    ///< root of the whole display
    Ref<GameObject> MobileUIPanel;             ///< root of all touch controls
    Ref<GameObject> MobileButtonsPanel;        ///< touch buttons used on foot
    Ref<GameObject> MobileButtonsDrivingPanel; ///< touch buttons used while driving
    bool ShowInteractText = false;             ///< write the interaction prompt
    Ref<Text> InteractText;                    ///< where the prompt is written
    Ref<Touchfield> MobileTouchfield;          ///< the camera drag area of the object "Touch"; found at start
    bool ControlMobilePanels = false;          ///< switch the touch panels each frame; set 0.1 s after start

    // --- Crosshair Information ---
    bool ScaleCrosshairWithPrecision = false; ///< enables the whole crosshair routine
    bool HiddenWhenDriving = false;           ///< hide the crosshair while driving
    Ref<Image> Crosshair;                     ///< the crosshair
    float CrosshairSensibility = 0.15f;       ///< how strongly inaccuracy swells the crosshair
    Vector3 CrosshairStartSize{0.0f};         ///< the crosshair's local scale at start
    float CurrentSize = 0;                    ///< the crosshair's current uniform scale
    Ref<Image> Scope;                         ///< scope overlay

    // --- Weapon Information ---
    bool DisplayWeaponInformation = false; ///< write the weapon's name and ammunition
    Ref<Text> WeaponName;                  ///< weapon name
    Ref<Text> BulletsCount;                ///< ammunition, "12/48" or "No ammo"

    // --- Player Stats ---
    bool DisplayHeatlhBar = false; ///< drive the health bar
    Ref<Image> HealthBar;          ///< health bar, fill amount 0..1

    /// Opens the menu, first trying an interstitial (about three times in ten).
    void OnMenu();
    /// Closes the menu.
    void OnBack();
    /// Shows a rewarded advertisement; its reward reloads the active level by build index. Without a
    /// ready advertisement the ad service shows its toast and nothing else happens.
    void OnAdReset();

    // Steps of the per-frame update, in their order.
    void ControllCrosshair();
    void DisplayWeaponInfo();
    void DisplayHealth();
    void MobileUI();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    /// Timer target "enable_mobile_panels_controll": turns ControlMobilePanels on.
    void enable_mobile_panels_controll();
    void ShowInteractionPrompt();

    std::function<void()> resetAction_; ///< the reward action, created on the first OnAdReset
    static const ComponentType& registration_;
};

} // namespace vorn
