// CamPivotController: start-up, rotation from the input facade, slow motion and shake.
// The follow and the camera placement are in CamPivotPlacement.cpp.

#include "game/camera/CamPivotController.h"

#include "engine/animation/Animation.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "game/camera/CameraAccess.h"
#include "game/character/ThirdPersonController.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/input/Touchfield.h"
#include "game/input/VornInput.h"
#include "game/vehicles/Vehicle.h"

#include <cmath>

namespace vorn {

VORN_COMPONENT(
    CamPivotController, VORN_HEADER("Camera Target"), VORN_FIELD(PlayerTarget), VORN_FIELD(SpineTarget),
    VORN_FIELD(mCamera), VORN_FIELD(StartCameraFOV), VORN_HEADER("Settings"), VORN_FIELD(IsMobile),
    VORN_FIELD(touchfield), VORN_FIELD(touch_shootbutton), VORN_UNIT("1/s"), VORN_FIELD(MovementSpeed),
    VORN_FIELD(CameraShakeWhenShooting), VORN_FIELD(CameraShakeSensibility), VORN_FIELD(CameraCollisionLayer),
    VORN_FIELD(CameraCollisionDrivingLayer), VORN_FIELD(RotationSpeed), VORN_UNIT("m"), VORN_FIELD(Distance),
    VORN_UNIT("m"), VORN_FIELD(IsArmedDistance), VORN_READONLY(), VORN_UNIT("m"), VORN_FIELD(ActualDistance),
    VORN_HEADER("Limit FPS"), VORN_FIELD(FPS_Limit), VORN_HEADER("Camera Position Adjustment"),
    VORN_UNIT("m"), VORN_FIELD(TargetHeight), VORN_FIELD(StartTargetHeight), VORN_UNIT("m"),
    VORN_FIELD(X_adjust), VORN_UNIT("m"), VORN_FIELD(Y_adjust), VORN_FIELD(Aiming),
    VORN_HEADER("Camera Position Driving Adjustment"), VORN_UNIT("m"), VORN_FIELD(DistanceCarDriving),
    VORN_UNIT("m"), VORN_FIELD(DistanceMotocycleDriving), VORN_FIELD(TargetHeightDriving), VORN_UNIT("m"),
    VORN_FIELD(X_adjustDriving), VORN_UNIT("m"), VORN_FIELD(Y_adjustDriving), VORN_UNIT("m"),
    VORN_FIELD(Z_adjustDriving), VORN_FIELD(VehicleCameraAutoRotation), VORN_FIELD(CurrentTimeToAutoRotation),
    VORN_HEADER("Camera Rotation Limit"), VORN_UNIT("deg"), VORN_FIELD(MinRotation), VORN_UNIT("deg"),
    VORN_FIELD(MaxRotation), VORN_READONLY(), VORN_UNIT("deg"), VORN_FIELD(rotX), VORN_READONLY(),
    VORN_UNIT("deg"), VORN_FIELD(rotY), VORN_FIELD(xmouse), VORN_FIELD(ymouse), VORN_FIELD(rotxtarget),
    VORN_HEADER("Slowmotion Settings"), VORN_FIELD(EnableSlowmotion), VORN_FIELD(SlowDownFactor),
    VORN_UNIT("s"), VORN_FIELD(SlowDownLenght), VORN_METHOD(DisableSlowmotion));

namespace {

constexpr float kNormalFixedStep = 0.02f;     ///< seconds; the physics step outside slow motion
constexpr float kShortestFixedStep = 0.0001f; ///< the engine refuses shorter steps

/// Moves angle `current` toward `target` the shorter way round by the fraction clamp01(f).
float BlendAngle(float current, float target, float f) {
    float d = target - current;
    d = Clamp(d - std::floor(d / 360.0f) * 360.0f, 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return current + d * Clamp01(f);
}

} // namespace

void CamPivotController::FindCamera() {
    mCamera = GetComponentInChildren<Camera>();
}

void CamPivotController::OnEnable() {
    FindCamera();
}

void CamPivotController::Start() {
    FindCamera();
    StartCameraFOV = mCamera->fieldOfView;

    World& world = gameObject().world();
    IsMobile = Require(world.FindObjectOfType<GameManagerAndUI>()).IsMobile;
    StartTargetHeight = TargetHeight;

    if (!PlayerTarget) PlayerTarget = world.FindObjectOfType<ThirdPersonController>();
    if (ThirdPersonController* player = PlayerTarget.get()) {
        rotY = player->transform().eulerAngles().y;
        const Animator* animator = player->GetComponent<Animator>();
        SpineTarget = animator ? animator->GetBoneTransform(HumanBodyBones::Spine) : nullptr;
    }

    if (IsMobile) {
        touchfield = Require(world.Find("Touch")).GetComponent<Touchfield>();
        touch_shootbutton = Require(world.Find("ShotButton")).GetComponent<Touchfield>();
    } else {
        Cursor::SetLockState(CursorLockMode::Locked);
        Cursor::SetVisible(false);
    }

    if (Engine* engine = Engine::Current()) engine->targetFrameRate = FPS_Limit;
}

void CamPivotController::Update() {
    const float dt = Time::deltaTime();
    if (!PlayerTarget->IsDead) UpdateRotation(dt);
    if (EnableSlowmotion) UpdateSlowMotion();
}

void CamPivotController::UpdateRotation(float dt) {
    using VORN_INPUT_SYSTEM::Axis;
    using VORN_INPUT_SYSTEM::VornInput;

    // The rotate inputs are the mouse's or the finger's motion in this frame: a hand turning the view
    // moves them further in a longer frame, so they are not scaled by the frame time again (that made
    // the same hand turn the camera four times less at 240 fps than at 60). They are scaled by one
    // 60 fps frame, which keeps the feel the speeds were set for, and by the time scale, which keeps
    // the camera slow in slow motion and still while the game is paused.
    constexpr float kReferenceFrame = 1.0f / 60.0f;
    const float s = (Aiming ? 50.0f : 100.0f) * kReferenceFrame * Time::timeScale();
    xmouse = VornInput::GetAxis(Axis::RotateVertical) * s;
    ymouse = VornInput::GetAxis(Axis::RotateHorizontal) * s;

    rotxtarget = Clamp(rotxtarget - xmouse * RotationSpeed, MinRotation, MaxRotation);
    // Smoothed by the physics step, so slow motion also slows the pitch follow.
    rotX += (rotxtarget - rotX) * Clamp01(30.0f * Time::fixedDeltaTime());
    rotY += ymouse * RotationSpeed;
    transform().SetRotation(Euler(rotX, rotY, 0.0f));

    if (PlayerTarget->IsDriving) UpdateVehicleAutoRotation(dt);
}

void CamPivotController::UpdateVehicleAutoRotation(float dt) {
    if (xmouse != 0.0f || ymouse != 0.0f) {
        CurrentTimeToAutoRotation = 0;
        VehicleCameraAutoRotation = false;
    } else if (VehicleCameraAutoRotation) {
        const Vector3 vehicleAngles =
            camera_access::Deref(PlayerTarget->VehicleInArea).transform().eulerAngles();
        rotY = BlendAngle(rotY, vehicleAngles.y, 2.0f * dt);
        rotxtarget = BlendAngle(rotxtarget, vehicleAngles.x, 5.0f * dt);
        return;
    }
    CurrentTimeToAutoRotation += dt;
    if (CurrentTimeToAutoRotation >= 3.0f) {
        VehicleCameraAutoRotation = true;
        CurrentTimeToAutoRotation = 0;
    }
}

void CamPivotController::UpdateSlowMotion() {
    // Recovery in real time; a zero length recovers at once.
    const float unscaled = Time::unscaledDeltaTime();
    const float rise = SlowDownLenght > 0.0f ? unscaled / SlowDownLenght : (unscaled > 0.0f ? 1.0f : 0.0f);
    const float scale = Clamp(Time::timeScale() + rise, 0.0f, 1.0f);
    if (std::isfinite(scale)) Time::SetTimeScale(scale);

    if (Input::GetKeyUp(KeyCode::L)) DoSlowMotion(0.1f, 10.0f);
}

void CamPivotController::DoSlowMotion(float timescale, float duration) {
    SlowDownFactor = timescale;
    SlowDownLenght = duration;
    Time::SetTimeScale(timescale);
    Time::SetFixedDeltaTime(std::max(Time::timeScale() * kNormalFixedStep, kShortestFixedStep));
    Invoke("DisableSlowmotion", duration * 0.4f);
}

void CamPivotController::DisableSlowmotion() {
    SlowDownFactor = 1;
    SlowDownLenght = 1;
    Time::SetTimeScale(1);
    Time::SetFixedDeltaTime(Time::timeScale() * kNormalFixedStep);
}

void CamPivotController::Shake(float Strenght) {
    if (CameraShakeWhenShooting) rotX += CameraShakeSensibility * Strenght;
}

} // namespace vorn
