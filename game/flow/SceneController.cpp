/*
 * Watches the keyboard and the player character each frame and reloads the level or quits. Start
 * looks the character up once, and Update reads its death flag before testing the switch, so the
 * scene needs a character even with ResetLevelWhenPlayerDie off. The delayed reset reaches
 * ResetLevel by its registered name.
 */
#include "game/flow/SceneController.h"

#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "game/character/ThirdPersonController.h"

namespace vorn {

VORN_COMPONENT(SceneController, VORN_FIELD(ResetLevelWhenPlayerDie), VORN_FIELD(SecondsToReset),
               VORN_FIELD(ExitGameWhenPressEsc), VORN_FIELD(ResetLevelWhenPressP), VORN_METHOD(ResetLevel));

void SceneController::Start() {
    pl = gameObject().world().FindObjectOfType<ThirdPersonController>();
}

void SceneController::Update() {
    if (Input::GetKeyDown(KeyCode::Escape) && ExitGameWhenPressEsc)
        if (Engine* engine = Engine::Current()) engine->Quit();
    if (Input::GetKeyDown(KeyCode::P) && ResetLevelWhenPressP) ResetLevel();
    // The pending-timer test keeps one death from scheduling a reset every frame.
    if (pl->IsDead && !IsInvoking("ResetLevel") && ResetLevelWhenPlayerDie)
        Invoke("ResetLevel", SecondsToReset);
}

void SceneController::ResetLevel() {
    SceneManager::LoadScene(SceneManager::GetActiveScene().name);
}

} // namespace vorn
