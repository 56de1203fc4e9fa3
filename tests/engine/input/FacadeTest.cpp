// The static facades: Input forwards to the current system, Cursor keeps the game's wishes.

#include "InputTestWorld.h"

#include "engine/platform/Log.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

/// Makes a system current for one test and clears it afterwards.
struct CurrentGuard {
    // Create it after the system it points to: it is then destroyed first, and the next test
    // starts with no system current.
    explicit CurrentGuard(InputSystem* system) { InputSystem::SetCurrent(system); }
    ~CurrentGuard() { InputSystem::SetCurrent(nullptr); }
};

TEST(InputFacade, WithoutASystemEverythingIsFalseOrZeroAndSilent) {
    // The current system is shared by the whole process, so whatever was set before is cleared
    // first.
    InputSystem::SetCurrent(nullptr);
    LogCapture log;
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetButton("Jump"));
    EXPECT_FALSE(Input::GetButtonDown("Jump"));
    EXPECT_FALSE(Input::GetButtonUp("Jump"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(0.0f));
    EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0.0f));
    EXPECT_EQ(Input::touchCount(), 0);
    // A fingerId of -1 marks the answer as no touch.
    EXPECT_EQ(Input::GetTouch(0).fingerId, -1);
    EXPECT_FALSE(Input::anyKey());
    // A loaded system logs an error for an unknown name; without a system, even names such as
    // "Jump" must log nothing.
    EXPECT_TRUE(log.Records().empty());
}

TEST(InputFacade, ForwardsToTheCurrentSystem) {
    InputTestWorld w;
    ASSERT_EQ(w.input.LoadSettings(ContentInputPath()), "");
    CurrentGuard current(&w.input);
    w.device.Press(KeyCode::Space);
    w.device.Press(KeyCode::Mouse1);
    w.device.SetMousePosition({12.0f, 700.0f});
    w.device.MoveMouse(-30.0f, 0.0f);
    w.device.Scroll(-2.0f);
    w.device.TouchDown(4, {50.0f, 60.0f});
    // The device calls above are gathered up and reach the queries with this frame.
    w.Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    // The same press of Mouse1 is seen as the named button Fire2 and as mouse button index 1.
    EXPECT_TRUE(Input::GetButton("Fire2"));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    // The named axis is scaled by the settings, -30 * 0.1 = -3, while mouseDelta() below gives the
    // raw movement.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), -3.0f, 1e-5f);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(12.0f, 700.0f));
    EXPECT_EQ(Input::mouseDelta(), glm::vec2(-30.0f, 0.0f));
    EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0.0f, -2.0f));
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
    EXPECT_TRUE(Input::anyKeyDown());
    w.device.Release(KeyCode::Space);
    w.Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
}

TEST(InputFacade, DestroyingTheCurrentSystemClearsIt) {
    {
        // Lives in an inner block so that its destructor runs before the checks that follow.
        InputSystem system;
        InputSystem::SetCurrent(&system);
        EXPECT_EQ(InputSystem::Current(), &system);
    }
    EXPECT_EQ(InputSystem::Current(), nullptr);
    EXPECT_FALSE(Input::GetButton("Jump"));
}

TEST(CursorFacade, KeepsLockAndVisibility) {
    // Cursor state is static, so these defaults hold only if each test that changes it puts it
    // back.
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
    EXPECT_TRUE(Cursor::visible());
    Cursor::SetLockState(CursorLockMode::Locked);
    Cursor::SetVisible(false);
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    EXPECT_FALSE(Cursor::visible());
    // Restores the defaults for later tests. The checks above are EXPECTs, which do not return
    // early, so this is reached even when one fails.
    Cursor::SetLockState(CursorLockMode::None);
    Cursor::SetVisible(true);
}

} // namespace
} // namespace vorn::test
