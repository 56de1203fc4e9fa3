// GameManagerAndUI: start-up, the per-frame order, the prompt, the menu and the ad service.
// The display steps (crosshair, weapon info, health, touch panels) are in GameManagerHud.cpp.

#include "game/flow/GameManagerAndUI.h"

#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/ads/MoraAds.h"
#include "game/character/ThirdPersonController.h"
#include "game/input/Touchfield.h"

namespace vorn {

// Registered from inside the class so the private timer target can be named.
const ComponentType& GameManagerAndUI::registration_ = detail::RegisterComponent<GameManagerAndUI>(
    "GameManagerAndUI", "", [](detail::ComponentBuilder<GameManagerAndUI>& vorn_builder) {
        using Self = GameManagerAndUI;
        VORN_FIELD(PlayerCharacter), VORN_HEADER("UI Settings"), VORN_FIELD(IsMobile),
            VORN_FIELD(HiddenAllUiWhenDie), VORN_FIELD(HiddenUIWhenPressF2), VORN_FIELD(MenuPanel),
            VORN_FIELD(All_UI), VORN_FIELD(MobileUIPanel), VORN_FIELD(MobileButtonsPanel),
            VORN_FIELD(MobileButtonsDrivingPanel), VORN_FIELD(ShowInteractText), VORN_FIELD(InteractText),
            VORN_FIELD(MobileTouchfield), VORN_FIELD(ControlMobilePanels),
            VORN_HEADER("Crosshair Information"), VORN_FIELD(ScaleCrosshairWithPrecision),
            VORN_FIELD(HiddenWhenDriving), VORN_FIELD(Crosshair), VORN_FIELD(CrosshairSensibility),
            VORN_FIELD(CrosshairStartSize), VORN_READONLY(), VORN_FIELD(CurrentSize), VORN_FIELD(Scope),
            VORN_HEADER("Weapon Information"), VORN_FIELD(DisplayWeaponInformation), VORN_FIELD(WeaponName),
            VORN_FIELD(BulletsCount), VORN_HEADER("Player Stats"), VORN_FIELD(DisplayHeatlhBar),
            VORN_FIELD(HealthBar), VORN_METHOD(OnMenu), VORN_METHOD(OnBack), VORN_METHOD(OnAdReset),
            VORN_METHOD(enable_mobile_panels_controll);
    });

void GameManagerAndUI::Awake() {
    MoraAds::Init();
    MenuPanel->SetActive(false);
}

void GameManagerAndUI::Start() {
    const Vector3 scale = Crosshair->transform().localScale();
    CrosshairStartSize = scale;
    CurrentSize = scale.x;

    World& world = gameObject().world();
    if (!PlayerCharacter) PlayerCharacter = world.FindObjectOfType<ThirdPersonController>();
    Invoke("enable_mobile_panels_controll", 0.1f);

    GameObject& touch = Require(world.Find("Touch"));
    MobileTouchfield = touch.GetComponent<Touchfield>();
    touch.SetActive(IsMobile);
}

void GameManagerAndUI::Update() {
    ControllCrosshair();
    DisplayWeaponInfo();
    DisplayHealth();
    MobileUI();

    if (PlayerCharacter->IsDead && HiddenAllUiWhenDie) All_UI->SetActive(false);
    if (Input::GetKeyDown(KeyCode::F2) && HiddenUIWhenPressF2)
        All_UI->SetActive(!All_UI->activeInHierarchy());

    if (ShowInteractText) ShowInteractionPrompt();
}

void GameManagerAndUI::ShowInteractionPrompt() {
    const ThirdPersonController& player = *PlayerCharacter;
    Text& prompt = *InteractText;
    // The vehicle prompt wins when both hold.
    if (player.ToPickupWeapon) prompt.text = "Press [F] to pick up weapon";
    if (player.ToEnterVehicle) prompt.text = "Press [F] to drive the vehicle";
    if (!player.ToPickupWeapon && !player.ToEnterVehicle) prompt.text.clear();
}

void GameManagerAndUI::enable_mobile_panels_controll() {
    ControlMobilePanels = true;
}

void GameManagerAndUI::OnMenu() {
    Require(MoraAds::InterstitialAd()).ShowRandom();
    MenuPanel->SetActive(true);
}

void GameManagerAndUI::OnBack() {
    MenuPanel->SetActive(false);
}

void GameManagerAndUI::OnAdReset() {
    // Runs on the main thread when the reward is granted, possibly after this manager is gone, so
    // it holds nothing of it: it restarts whatever level is active at that moment.
    if (!resetAction_)
        resetAction_ = [] { SceneManager::LoadScene(SceneManager::GetActiveScene().buildIndex); };
    Require(MoraAds::RewardAd()).Show(resetAction_);
}

} // namespace vorn
