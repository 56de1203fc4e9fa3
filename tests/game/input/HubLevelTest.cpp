// The demo level holds every widget the input component looks up.

#include "InputFixture.h"
#include "engine/platform/Log.h"

namespace vorn::test {
namespace {

// Loads the "Hub" level headless and checks that the input component found there refers to a game
// manager, both drag areas, the stick and the listed buttons. No frame is ticked, so the
// references must come from the load itself.
TEST(HubLevel, InputFindsEveryWidget) {
    ScriptedInputDevice device;
    Engine engine{EngineSettings{true, true}};
    engine.AddModule<UiModule>(engine);
    engine.input().SetDevice(&device);
    // Starts before the load, so that a failed lookup logged meanwhile counts in the last check.
    LogCapture log;
    const auto error = engine.levels().LoadLevel("Hub");
    ASSERT_FALSE(error) << error->ToString();
    const VornInputSystem* input = engine.world().FindObjectOfType<VornInputSystem>();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->Game);
    EXPECT_TRUE(input->Touchfield && input->ShotButtonTouchfield && input->MovementJoystick);
    // Counted from 0 in the list below: a failure at 4 means RunButtonRight.
    int index = 0;
    for (const Ref<ButtonVirtual>* b :
         {&input->ShotButton, &input->AimingButton, &input->ReloadButton, &input->RunButton,
          &input->RunButtonRight, &input->JumpButton, &input->CrouchButton, &input->RollButton,
          &input->PickWeaponButton, &input->EnterVehicleButton, &input->NextWeaponButton,
          &input->PreviousWeaponButton, &input->RightButton, &input->LeftButton, &input->ForwardButton,
          &input->BackButton, &input->BrakeButton}) {
        EXPECT_TRUE(*b) << "button " << index;
        ++index;
    }
    EXPECT_EQ(log.Count("VornInputSystem"), 0);
}

} // namespace
} // namespace vorn::test
