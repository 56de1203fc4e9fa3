#pragma once
// ThirdPersonController: the player character, hub of the gameplay.
//
// - Lives on the character's object beside its Animator, Rigidbody, one collider and an
//   AudioSource. Start finds its parts and creates three hidden children ("Direction Transform",
//   "Left Hand IK Target", "Right Hand IK Target").
// - Each frame: the dead state, or the input step, turning, footsteps, weapon state, driving,
//   pick-up, weapon IK and the foot-placement switches. Each physics step: movement, then the
//   step correction. Animator passes: root motion and the hand/foot/look-at goals.
// - Other components read and write the public fields directly (camera, HUD, input, vehicles,
//   the ragdoll); animation events and timers call the lower-case entry points by name.
// - Death: Health 0 (a "DeadZone" touched by the body or by a ragdoll part, a vehicle crash) kills
//   in the next frame, also while control is suspended (ragdoll); so does falling 20 m below the
//   lowest fixed solid shape of the level (found at start).
// - Layers by name: "Default", "Terrain", "Walls", "Vehicle Mesh Collider", "Weapon"; firearms
//   lying in the level sit on layer 14, carried ones on layer 0.
//
// Source files by concern: ThirdPersonController.cpp (registration, entry points),
// ThirdPersonStartup.cpp, ThirdPersonFrame.cpp (frame and physics cycles, weapon state),
// ThirdPersonInput.cpp, ThirdPersonTurning.cpp, ThirdPersonMovement.cpp (with root motion),
// ThirdPersonWeapons.cpp (with the IK pass), ThirdPersonDriving.cpp (zones, death, footsteps).

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

class Animator;
class Rigidbody;
class Camera;
class AudioSource;
class Collider;
class CamPivotController;
class GameManagerAndUI;
class AdvancedRagdollController;
class VornFootPlacement;
class Weapon;
class WeaponAimRotationCenter;
class Vehicle;

/// Direction of a weapon switch.
enum class SwitchDirection : std::int32_t { Forward = 0, Backward = 1 };
VORN_ENUM(SwitchDirection, "Forward", "Backward")

/// Step sounds for ground objects with one tag.
struct FootstepAudios {
    std::string SurfaceTag;              ///< tag of the ground objects this entry is for
    std::vector<std::string> AudioClips; ///< clip names; one is picked at random per step
    FootstepAudios() { AudioClips.reserve(4); }
};
VORN_RECORD(FootstepAudios, VORN_FIELD(SurfaceTag), VORN_FIELD(AudioClips))

class ThirdPersonController : public Behaviour {
public:
    ThirdPersonController() { FootstepAudioClips.reserve(4); }

    // --- parts, found at start-up ---
    Ref<GameManagerAndUI> Game;                               ///< first game manager in the scene
    Ref<Animator> anim;                                       ///< animator on this object
    Ref<Rigidbody> rb;                                        ///< rigid body on this object
    Ref<Camera> MyCamera;                                     ///< first camera of the engine's list
    Ref<CamPivotController> MyPivotCamera;                    ///< first orbit camera rig in the scene
    Ref<AdvancedRagdollController> advancedRagdollController; ///< on this object; may be empty
    Ref<VornFootPlacement> FootPlacerIK;                      ///< on this object; may be empty

    // --- Movement Settings ---
    float Speed = 3;                              ///< m/s at VelocityMultiplier 1
    float RotationSpeed = 3;                      ///< turning rate factor per second
    float JumpForce = 2.5f;                       ///< jump impulse factor (impulse = 200 * JumpForce, up)
    float AirInfluenceControll = 0.5f;            ///< air steering factor
    bool CurvedMovement = true;                   ///< unarmed: move along the body's forward, not the input
    bool BodyInclination = true;                  ///< lean into turns through "bodyrotation"
    bool RootMotion = false;                      ///< unarmed: move by the animation's root motion
    float RootMotionSpeed = 1;                    ///< root-motion speed factor
    bool RootMotionRotation = true;               ///< with root motion, also turn by the root rotation
    Vector3 RootMotionDeltaPosition{0, 0, 0};     ///< m; last root-motion displacement per step
    Ref<Transform> DirectionTransform;            ///< hidden child whose forward is the desired direction
    float VelocityMultiplier = 0;                 ///< fraction of Speed: 0 stand, 0.5 walk, 1 / 1.5 run
    float VerticalY = 0;                          ///< forward/back input of this frame, -1..1
    float HorizontalX = 0;                        ///< sideways input of this frame, -1..1
    float BodyRotation = 0;                       ///< body lean written to "bodyrotation", about -1..1
    Vector3 DesiredDirection{0, 0, 0};            ///< input direction (HorizontalX, 0, VerticalY)
    Vector3 EulerRotation{0, 0, 0};               ///< unused
    float LastX = 0;                              ///< HorizontalX of the last grounded physics step
    float LastY = 0;                              ///< VerticalY of the last grounded physics step
    float LastVelMult = 0;                        ///< VelocityMultiplier of the last grounded physics step
    Quaternion DesiredCameraRotation{1, 0, 0, 0}; ///< camera rotation with x and z zeroed

    // --- Death Events ---
    bool RagdollWhenDie = false;    ///< switch the ragdoll on at death
    bool SlowmotionWhenDie = false; ///< start slow motion at death

    // --- Ground Check Settings ---
    LayerMask WhatIsGround;           ///< layers that count as ground and as walls
    float GroundCheckRadious = 0.1f;  ///< m; half width and depth of the ground-check box
    float GroundCheckHeighOfsset = 0; ///< m; box centre above the character's origin
    float GroundCheckSize = 1;        ///< m; half height of the ground-check box

    // --- Step Settings ---
    bool EnableStepCorrection = true; ///< climb low steps
    LayerMask StepCorrectionMask;     ///< unused (the step correction uses WhatIsGround)
    float FootstepHeight = 0.55f;     ///< m; height of the step-probe origin
    float ForwardStepOffset = 0.3f;   ///< m; forward offset of the step probe
    float StepHeight = 0.05f;         ///< m; shortens the step probe

    // --- Footstep Settings ---
    float MaxFootstepTime = 0.45f;                  ///< s; step interval at full walking pace
    float currentFootstepTime = 0;                  ///< s; footstep accumulator
    Ref<AudioSource> AudioS;                        ///< audio source on this object
    std::vector<FootstepAudios> FootstepAudioClips; ///< step sounds per ground tag

    // --- Punch Attacks Settings ---
    bool EnabledPunchAttacks = false;           ///< allow punching when unarmed
    float currenttimetodisable_isattacking = 0; ///< s since the attack started
    Ref<GameObject> PunchCollisionParticle;     ///< effect template spawned where a punch hits

    // --- Weapons Settings ---
    LayerMask CrosshairHitMask;                   ///< layers the weapons' aim ray hits
    Ref<GameObject> PivotWeapons;                 ///< weapon holder following chest and camera
    Ref<WeaponAimRotationCenter> WeaponPositions; ///< replaced at start by the one on PivotWeapons
    std::vector<Ref<Weapon>> Weapons;             ///< every carried firearm, in switching order
    Ref<Weapon> WeaponInUse;                      ///< firearm in hand, or empty
    int WeaponID = -1;                            ///< index into Weapons; -1 = unarmed
    float IsArmedWeight = 0;                      ///< weight of animation layer 1, 0..1
    RaycastHit CrosshairHit;                      ///< unused
    Ref<Transform> IKPositionRightHand;           ///< hidden child "Right Hand IK Target"
    Ref<Transform> IKPositionLeftHand;            ///< hidden child "Left Hand IK Target"
    Ref<Transform> HumanoidSpine;                 ///< chest bone (upper chest when present)
    float WeightIK = 0;                           ///< hand IK and look-at weight, 0..1

    // --- Pick Up Weapons ---
    LayerMask WeaponLayer;      ///< layers of the pick-up ray, set at start-up
    Ref<Vehicle> VehicleInArea; ///< vehicle offered or driven, or empty

    // --- States ---
    float Health = 100;            ///< hit points; 0 or less kills
    bool IsDead = false;           ///< the character has died (final within a scene)
    bool DisableAllMove = false;   ///< all control suspended
    bool CanMove = false;          ///< locomotion may set the velocity
    bool IsMoving = false;         ///< there is movement input
    bool IsRunning = false;        ///< run input held
    bool IsCrouched = false;       ///< crouching
    bool IsJumping = false;        ///< within the first 0.5 s of a jump
    bool IsGrounded = true;        ///< standing on ground
    bool IsAttacking = false;      ///< a punch is in progress
    bool IsArmed = false;          ///< WeaponID is not -1
    bool IsAiming = false;         ///< aiming toggled on
    bool ToPickupWeapon = false;   ///< a firearm to pick up is in the aim ray (HUD prompt)
    bool IsRolling = false;        ///< a roll is in progress
    bool IsDriving = false;        ///< driving VehicleInArea
    bool ToEnterVehicle = false;   ///< a vehicle can be entered (HUD prompt)
    bool Shot = false;             ///< cleared with CanShoot; nothing reads it
    bool CanShoot = false;         ///< copy of the weapon's CanShoot while armed
    bool IsReloading = false;      ///< a reload animation is running
    bool WallInFront = false;      ///< the wall test found an obstacle ahead
    bool InverseKinematics = true; ///< hand IK wanted (WeightIK moves to 1, else 0)
    bool IsSliding = false;        ///< sliding down a slope steeper than 45 degrees
    float SlidingVelocity = 0;     ///< m/s; vertical sliding speed
    float GroundAngle = 0;         ///< degrees; slope under the character (0 flat)
    RaycastHit Step_Hit;           ///< last step-probe hit (zero point on a miss)
    bool AdjustHeight = false;     ///< a step climb is in progress

    // --- engine hooks ---
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnAnimatorMove() override;
    void OnAnimatorIK(int layerIndex) override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;

    // --- entry points (animation events, timers, other components) ---
    void reload();
    void bulletcasing();
    void nomove();
    void move();
    void uppunch();
    void Rpunch();
    void Lpunch();
    void noik();
    void ik();
    void roll();
    void rollout();
    void _disablejump();
    void _disableroll();
    void EnableMove();
    void DisableLocomotion();
    void DisableLocomotionForTime(float time);
    /// Solid collider with gravity (on foot, dead) or a trigger without gravity (riding). The ragdoll
    /// makes it solid when it takes the character out of a vehicle.
    void SetBodySolid(bool solid);
    /// A contact of the character's body or of a part of its ragdoll: a "DeadZone" kills, a
    /// "RagdollZone" ragdolls.
    void ZoneContact(const GameObject& other);
    void _NextWeapon();
    void _PreviousWeapon();
    void WeaponRecoil();

    // --- steps of the frame and physics cycles ---
    void StartThirdPersonController(); ///< the start-up sequence (Start calls it)
    void InputStep();                  ///< frame cycle: the input step
    void WeaponStateStep();            ///< frame cycle: after the footstep timer
    void Rotate();                     ///< turning step
    void Movement();                   ///< movement step (physics)
    void SlopeSlide();                 ///< slope angle and sliding (first action of Movement)
    void StepCorrect();                ///< ground stick and step climb (physics, after Movement)
    void FootstepsTimer();
    void DriveControl();
    void PickUpWeapons();
    void WeaponIKControl();
    void FootPlacementIKController();

    // --- weapon handling and melee ---
    void SwitchWeapons(SwitchDirection Direction);
    void PullWeaponTrigger();
    void PunchAttack();

private:
    /// The death: the "die" trigger, slow motion, the ragdoll as configured; IsDead.
    void Die();
    void ApplyDeadState();
    /// Lowest point of the level's fixed solid shapes, less kFallBelowLevel (found at start).
    void FindFallLimit();
    void PunchHit(const char* logLine, float lungeSpeed, int bone, float shake);
    void SetLayer1Weight(float weight);
    Transform* CreateAuxiliary(const char* name);
    float ScrollWheel() const;
    /// The firearm's weapon position, or null (reported once) when its index is outside the list.
    Transform* WeaponPositionOf(const Weapon& weapon);

    /// m: the root below this height has fallen out of the level (dies); -inf until start.
    float fallLimitY_ = -std::numeric_limits<float>::infinity();
    Collider* groundBuffer_[4]{};              ///< ground-check overlap results (only the count is used)
    const Weapon* reportedPosition_ = nullptr; ///< last firearm whose weapon position was missing
};

} // namespace vorn
