// The orbit camera: rotation from the input table, follow, placement, walls, vehicles, slow motion.

#include "CamHudFixture.h"

#include "engine/core/Time.h"
#include "engine/input/ScriptedInput.h"
#include "game/input/Touchfield.h"

#include <cmath>

namespace vorn::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct CamPivotTest : CamHudScene {
    /// The rig settled behind the standing character with no input.
    CamPivotController& SettledRig() {
        AddRig();
        // Five seconds of frames let the smoothed distance and pivot position converge, so later
        // checks measure only the change a test makes.
        Frames(300);
        return *rig;
    }
    Vector3 CameraPosition() const { return camera->transform().position(); }
};

TEST_F(CamPivotTest, StartLocksTheCursorSetsTheFrameRateAndTakesTheCharactersYaw) {
    // Set before the first frame, because the controller reads the character's yaw at its start;
    // 90 cannot be mistaken for a default of 0.
    player->transform().SetRotation(Euler(0, 90, 0));
    AddRig();
    camera->fieldOfView = 55;
    Frames(1);
    EXPECT_EQ(rig->mCamera.get(), camera);
    EXPECT_FLOAT_EQ(rig->StartCameraFOV, 55);
    EXPECT_NEAR(rig->rotY, 90, 1e-3);
    EXPECT_EQ(engine.targetFrameRate, 60);
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    EXPECT_FALSE(Cursor::visible());
}

TEST_F(CamPivotTest, TouchSchemeLeavesTheCursorAloneAndFindsTheDragAreas) {
    // Both drag areas carry the same component and must exist before the first frame, in which the
    // controller has to tell them apart.
    auto& touch = world().CreateGameObject("Touch").AddComponent<Touchfield>();
    auto& shot = world().CreateGameObject("ShotButton").AddComponent<Touchfield>();
    AddRig(/*mobile*/ true);
    Frames(1);
    EXPECT_TRUE(rig->IsMobile);
    EXPECT_EQ(rig->touchfield.get(), &touch);
    EXPECT_EQ(rig->touch_shootbutton.get(), &shot);
    // The fixture's constructor put the cursor in this state, so finding it unchanged shows that
    // the touch scheme did not lock or hide it.
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
    EXPECT_TRUE(Cursor::visible());
}

TEST_F(CamPivotTest, PitchIsClampedAndFollowsItsTargetBySixtyPercentPerFrame) {
    SettledRig();
    // An input that would carry the pitch target to -95 degrees.
    input->RotateVertical = 95.0f / 5.0f / 100.0f / kFrame;
    Frames(1);
    // Cleared so that the second frame shows only the pitch following a target that stays at -80.
    input->RotateVertical = 0;
    EXPECT_FLOAT_EQ(rig->rotxtarget, -80);
    // Each frame covers 60 % of the remaining gap: 0 to -80 gives -48, then 60 % of the last -32
    // adds -19.2 and gives -67.2.
    EXPECT_NEAR(rig->rotX, -48, 1e-3);
    Frames(1);
    EXPECT_NEAR(rig->rotX, -67.2f, 1e-3);
    // The pivot carries pitch and yaw.
    ExpectNear(rig->transform().forward(), Euler(rig->rotX, rig->rotY, 0) * Vector3(0, 0, 1), 1e-4f);
    EXPECT_GT(rig->transform().forward().y, 0.0f) << "a negative pitch looks up";
}

struct TurnCase {
    const char* name;
    bool aiming;
    float timeScale;
    float expectedYaw;    ///< degrees turned in one frame by the same input
    float frame = kFrame; ///< s
};

// The input is the mouse's (or finger's) motion in its frame: the same motion turns the camera as far
// in a short frame as in a long one, so a hand turns it alike at any frame rate.
TEST_F(CamPivotTest, YawInputScalesWithAimingAndTheTimeScaleButNotTheFrameLength) {
    // One unit of yaw input turns 5 degrees. Aiming halves that to 2.5 and a time scale of 0.1
    // leaves 0.5, while the last two rows change only the frame length and must still give 5.
    const TurnCase cases[] = {
        {"on foot", false, 1.0f, 5.0f},
        {"aiming turns half as fast", true, 1.0f, 2.5f},
        {"a tenth of the time scale turns a tenth as far", false, 0.1f, 0.5f},
        {"the same motion in a 240 fps frame", false, 1.0f, 5.0f, 1.0f / 240.0f},
        {"the same motion in a 30 fps frame", false, 1.0f, 5.0f, 1.0f / 30.0f},
    };
    SettledRig();
    rig->EnableSlowmotion = false; // keep the time scale where the case puts it
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        player->IsAiming = c.aiming;
        Time::SetTimeScale(c.timeScale);
        Frames(1); // the placement stores Aiming
        const float before = rig->rotY;
        input->RotateHorizontal = 0.6f; // 1 unit of yaw input per frame at full speed
        Frames(1, c.frame);
        input->RotateHorizontal = 0;
        EXPECT_NEAR(rig->rotY - before, c.expectedYaw, 1e-3);
    }
}

TEST_F(CamPivotTest, PivotChasesTheSpineInThePhysicsStepAndTheCameraSitsBehindIt) {
    SettledRig();
    ExpectNear(rig->transform().position(), Vector3(0, 1.2f, 0));
    // Relative to the pivot at (0, 1.2, 0), the settled camera sits 0.6 to the right, 0.45 up and
    // 3 back.
    ExpectNear(CameraPosition(), Vector3(0.6f, 1.65f, -3.0f));

    player->transform().SetPosition(Vector3(4, 0, 0));
    Frames(1, 0.02f);
    // The halfway position below holds for exactly one physics step; a second step would halve the
    // gap again and put the pivot at x = 3.
    ASSERT_EQ(engine.lastFixedSteps(), 1);
    // clamp01(25 * 0.02) = half of the gap per step.
    ExpectNear(rig->transform().position(), Vector3(2, 1.2f, 0));
}

TEST_F(CamPivotTest, ArmingPullsTheCameraInAndDisarmingLetsItOut) {
    SettledRig();
    player->IsArmed = true;
    float expected = 3;
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        // Repeats the controller's smoothing toward an armed distance of 1 at rate 5 per second:
        // the first frame goes from 3 to 3 - 2 * 5 / 60 = 2.833.
        expected += (1 - expected) * 5 * kFrame;
        EXPECT_NEAR(rig->ActualDistance, expected, 1e-4) << "frame " << i;
    }
    player->IsArmed = false;
    Frames(300);
    EXPECT_NEAR(rig->ActualDistance, 3, 1e-3);
}

TEST_F(CamPivotTest, AimingMovesTheCameraToTheWeaponSpotAndZooms) {
    SettledRig();
    StandInWeapon& weapon = GiveWeapon();
    weapon.AimMode = WeaponAimMode::CameraApproach;
    weapon.CameraFOV = 30;
    weapon.CameraAimingPosition = Vector3(0.1f, 0.2f, -0.5f);
    player->IsAiming = true;
    Frames(1);
    const Transform& w = weapon.transform();
    const Transform& pivot = rig->transform();
    // The sideways and upward offsets follow the weapon's axes, but the depth follows the pivot's
    // view direction. The camera must be there after a single frame, without smoothing.
    ExpectNear(CameraPosition(), w.position() + w.right() * 0.1f + w.up() * 0.2f + pivot.forward() * -0.5f);
    // Unlike the position, the zoom is smoothed: 15 / 60 is a quarter of the gap, so the first
    // frame goes from 60 to 52.5.
    EXPECT_NEAR(camera->fieldOfView, 60 + (30 - 60) * 15 * kFrame, 1e-3);

    player->IsAiming = false;
    Frames(600);
    EXPECT_NEAR(camera->fieldOfView, 60, 1e-3);
}

struct WallCase {
    const char* name;
    int wallLayer;
    bool pulledIn;
};

TEST_F(CamPivotTest, LineCastPullsTheCameraInFrontOfAWallInTheMaskAndItSpringsBack) {
    const WallCase cases[] = {{"wall in the mask", 0, true}, {"wall on another layer", 9, false}};
    SettledRig();
    // Only layer 0 blocks the camera, so the second case, with its wall on layer 9, must leave the
    // camera at full distance.
    rig->CameraCollisionLayer = LayerMask::Of(0);
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Front face 1 m behind the cast's start point (0.3, 1.425, 0).
        GameObject& wall = world().CreateGameObject("Wall");
        wall.SetLayer(c.wallLayer);
        wall.transform().SetPosition(Vector3(0, 1.5f, -1.05f));
        wall.AddComponent<BoxCollider>().SetSize(Vector3(6, 6, 0.1f));
        Frames(1);
        if (c.pulledIn) {
            // The line from (0.3, 1.425, 0) to (0.6, 1.65, -3) meets z = -1 a third of the way.
            ExpectNear(CameraPosition(), Vector3(0.4f, 1.5f, -1.0f + 0.05f));
        } else {
            ExpectNear(CameraPosition(), Vector3(0.6f, 1.65f, -3.0f));
        }
        EXPECT_NEAR(rig->ActualDistance, 3, 1e-3) << "the hit leaves the smoothed distance alone";
        // With the smoothed distance still at 3, the camera has to be back at its full offset one
        // frame after the wall goes.
        wall.SetActive(false);
        Frames(1);
        ExpectNear(CameraPosition(), Vector3(0.6f, 1.65f, -3.0f));
        // Removed at once so that the next case meets only its own wall.
        world().DestroyImmediate(wall);
    }
}

TEST_F(CamPivotTest, AfterDeathTheCameraFramesTheSpineAndIgnoresInput) {
    SettledRig();
    player->transform().SetPosition(Vector3(2, 0, 0)); // the pivot does not chase any more
    player->IsDead = true;
    const float yaw = rig->rotY;
    input->RotateHorizontal = 1;
    Frames(1);
    const Vector3 spinePos = spine->position();
    EXPECT_FLOAT_EQ(rig->rotY, yaw);
    ExpectNear(rig->transform().position(), spinePos);
    // The pivot jumps straight to the spine, and the camera stands 3 behind and 1 to the right of
    // it, turned to look at the spine.
    ExpectNear(CameraPosition(), spinePos - rig->transform().forward() * 3.0f + rig->transform().right());
    ExpectNear(camera->transform().forward(), Normalized(spinePos - CameraPosition()), 1e-4f);
}

struct DriveCase {
    const char* name;
    VehicleType type;
    float distance;
};

TEST_F(CamPivotTest, DrivingPlacesTheCameraBehindTheVehicleByItsType) {
    const DriveCase cases[] = {{"car", VehicleType::Car, 7}, {"motorcycle", VehicleType::Motorcycle, 5}};
    SettledRig();
    GameObject& v = world().CreateGameObject("Vehicle");
    v.transform().SetPosition(Vector3(0, 0.5f, 10));
    auto& vehicle = v.AddComponent<StandInVehicle>();
    player->VehicleInArea = &vehicle;
    player->IsDriving = true;
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.name);
        vehicle.TypeOfVehicle = c.type;
        // Two seconds let the distance settle again after the type changes under the same rig: the
        // car puts the camera at z = 4, the motorcycle at z = 6.
        Frames(120);
        // Follow point: vehicle + character up * Y_adjustDriving (0) + vehicle forward * Z_adjustDriving (1).
        ExpectNear(rig->transform().position(), Vector3(0, 0.5f, 11));
        ExpectNear(CameraPosition(), Vector3(0, 0.5f, 11 - c.distance));
    }
}

TEST_F(CamPivotTest, VehicleAutoRotationSwingsTheShorterWayAfterThreeSecondsWithoutInput) {
    SettledRig();
    GameObject& v = world().CreateGameObject("Vehicle");
    v.transform().SetRotation(Euler(0, 350, 0));
    auto& vehicle = v.AddComponent<StandInVehicle>();
    player->VehicleInArea = &vehicle;
    player->IsDriving = true;
    // The vehicle's yaw of 350 equals -10, so from 10 the short way is 20 degrees down and the
    // long way 340 degrees up.
    rig->rotY = 10;

    int frames = 0;
    // The frame limit keeps the loop from hanging if auto rotation never starts; the assertion
    // after it then fails.
    while (!rig->VehicleCameraAutoRotation && frames < 400) {
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(rig->VehicleCameraAutoRotation);
    EXPECT_NEAR(frames * kFrame, 3.0f, 2 * kFrame);
    EXPECT_FLOAT_EQ(rig->rotY, 10);

    Frames(1);
    EXPECT_NEAR(rig->rotY, 10 - 20 * 2 * kFrame, 1e-3) << "toward -10, not up toward 350";
    Frames(600);
    EXPECT_NEAR(rig->rotY, -10, 1e-2);

    input->RotateHorizontal = 0.3f;
    Frames(1);
    EXPECT_FALSE(rig->VehicleCameraAutoRotation);
    // The input resets the timer, which still counts this frame, so it reads one frame length and
    // not zero.
    EXPECT_NEAR(rig->CurrentTimeToAutoRotation, kFrame, 1e-6);
}

TEST_F(CamPivotTest, ShakeJoltsThePitchWhichThenDecays) {
    struct Case {
        bool enabled;
        float jolt;
    };
    for (const Case c : {Case{true, 2.0f}, Case{false, 0.0f}}) {
        SCOPED_TRACE(c.enabled ? "shake on" : "shake off");
        // The first case builds the rig and the second reuses it, which works because the pitch
        // has decayed to 0 by then.
        CamPivotController& cam = rig ? *rig : SettledRig();
        cam.CameraShakeWhenShooting = c.enabled;
        cam.Shake(4);
        // Shake acts at once, before a frame runs, and adds half its argument: 4 gives 2 degrees,
        // of which 0.8 is left after one frame.
        EXPECT_NEAR(cam.rotX, c.jolt, 1e-5);
        Frames(1);
        EXPECT_NEAR(cam.rotX, c.jolt * 0.4f, 1e-5) << "follows rotxtarget 0 by 60 % of the gap";
        Frames(60);
        EXPECT_NEAR(cam.rotX, 0, 1e-4);
    }
}

TEST_F(CamPivotTest, SlowMotionShortensTimeAndThePhysicsStepThenRecovers) {
    SettledRig();
    rig->DoSlowMotion(0.1f, 4);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.1f);
    // The physics step shrinks with the time scale: 0.02 * 0.1 = 0.002.
    EXPECT_NEAR(Time::fixedDeltaTime(), 0.002f, 1e-7);

    float real = 0, lastSlowScale = 0;
    while (Time::fixedDeltaTime() < 0.02f && real < 10) {
        lastSlowScale = Time::timeScale();
        Frames(1);
        real += kFrame;
        if (Time::fixedDeltaTime() < 0.02f) {
            EXPECT_NEAR(Time::fixedDeltaTime(), 0.002f, 1e-7) << "the step stays short while recovering";
        }
    }
    // The timer fires after 1.6 s of game time, when the linear recovery has reached about 0.9.
    EXPECT_NEAR(real, 3.2f, 0.05f);
    // Over a length of 4 the scale climbs by a quarter per real second. After 3.2 s it is 0.1 +
    // 0.8 = 0.9, and the game time passed is 0.1 * 3.2 + 0.125 * 3.2 * 3.2 = 1.6 s. The end then
    // jumps to exactly 1.
    EXPECT_NEAR(lastSlowScale, 0.9f, 0.02f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(rig->SlowDownLenght, 1);
    EXPECT_FLOAT_EQ(rig->SlowDownFactor, 1);
}

TEST_F(CamPivotTest, ReleasingLStartsSlowMotionOnlyWhenEnabled) {
    struct Case {
        bool enabled;
        float scale, step;
    };
    ScriptedInputDevice device;
    engine.input().SetDevice(&device);
    SettledRig();
    for (const Case c : {Case{true, 0.1f, 0.002f}, Case{false, 1.0f, 0.02f}}) {
        SCOPED_TRACE(c.enabled ? "enabled" : "disabled");
        // Ends the slow motion left by the previous case; otherwise its scale of 0.1 would fail
        // the check made after the press.
        rig->DisableSlowmotion();
        rig->EnableSlowmotion = c.enabled;
        device.Press(KeyCode::L);
        Frames(1);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1) << "the release starts it, not the press";
        device.Release(KeyCode::L);
        Frames(1);
        EXPECT_FLOAT_EQ(Time::timeScale(), c.scale);
        EXPECT_NEAR(Time::fixedDeltaTime(), c.step, 1e-7);
    }
    // The engine belongs to the fixture and outlives this local device, so the pointer must be
    // cleared before the device goes out of scope.
    engine.input().SetDevice(nullptr);
}

TEST_F(CamPivotTest, TimeScaleAboveOneIsPulledBackWithinAFrame) {
    SettledRig();
    Time::SetTimeScale(3);
    Frames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

} // namespace
} // namespace vorn::test
