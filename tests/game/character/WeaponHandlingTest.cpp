// The controller's side of firearms and fists: switching dips, pick-ups, releasing a shot, hand
// IK and look-at, the weapon holder, recoil and the three punches.

#include <gtest/gtest.h>

#include "engine/platform/Log.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {
namespace {

using B = VORN_INPUT_SYSTEM::Buttons;

// Reads the holder through PivotWeapons on each call. The tests compare its local rotation for
// dips and its world pose for following the camera, so the choice between localRotation() and
// rotation() below matters.
Transform& Holder(ThirdPersonController& c) {
    return c.PivotWeapons->transform();
}

struct DipCase {
    const char* name;
    // One entry per firearm in carrying order. The position in this list is the WeaponID that
    // start and expected refer to.
    std::vector<bool> owned;
    int start; ///< index in hand before the switch, -1 = unarmed
    SwitchDirection direction;
    int expected; ///< WeaponID after the switch
    int dips;     ///< 30 degree dips of the holder (one per call, nested calls included)
};

class SwitchDips : public ::testing::TestWithParam<DipCase> {};

// Calls SwitchWeapons() directly, with no tick between the call and the checks, so the values read
// are those the call itself left behind and nothing has started to recover yet.
TEST_P(SwitchDips, EachCallDipsTheHolderAndDropsTheHands) {
    const DipCase& t = GetParam();
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    std::vector<Weapon*> guns;
    for (bool owned : t.owned)
        guns.push_back(&w.AddFirearm(c, "Pistol", owned));
    w.Tick(2);
    // Takes the starting firearm in hand through the controller itself: with start = 1 the ID is
    // set to 0 and one forward step lands on 1. This works only if the firearm at start is owned,
    // since an unowned one would be skipped; the assertion stops a badly built case here.
    if (t.start >= 0) {
        c.WeaponID = t.start - 1;
        c.SwitchWeapons(SwitchDirection::Forward);
        ASSERT_EQ(c.WeaponID, t.start);
    }
    // These four values are set by hand so that each one differs from what the switch should
    // leave. Without that, the checks on aiming and hand weight could pass though the switch did
    // nothing.
    c.IsArmed = t.start >= 0;
    c.IsAttacking = true;
    c.IsAiming = true;
    c.WeightIK = 1;
    // The preparing switch above has dipped the holder as well. Starting again from identity makes
    // the angle read later the sum of the dips from the tested call alone.
    Holder(c).SetLocalRotation(QuaternionIdentity());

    c.SwitchWeapons(t.direction);

    EXPECT_EQ(c.WeaponID, t.expected);
    EXPECT_EQ(c.WeaponInUse.get(), t.expected >= 0 ? guns[static_cast<size_t>(t.expected)] : nullptr);
    // With expected = -1 no index matches, so every firearm must be inactive. Otherwise exactly
    // the one in hand is active.
    for (size_t i = 0; i < guns.size(); ++i)
        EXPECT_EQ(guns[i]->gameObject().activeSelf(), static_cast<int>(i) == t.expected) << "firearm " << i;
    // Two dips read as 60 degrees. The table stays at two because Euler angles become ambiguous at
    // 90, which a third dip would reach.
    EXPECT_NEAR(Holder(c).localEulerAngles().x, 30.0f * t.dips, 1e-3f);
    // The weight is 0.4 after one call and after two nested ones alike, so it is set to that value
    // and not reduced per dip.
    EXPECT_FLOAT_EQ(c.WeightIK, 0.4f);
    EXPECT_FALSE(c.IsAiming);
    EXPECT_EQ(c.InverseKinematics, t.expected >= 0);
    EXPECT_EQ(c.IsAttacking, t.start < 0); // a switch made while armed ends a punch
}

// How the dips add up, taking forward_skips_unowned: from -1 the first call reaches firearm 0,
// which is not owned, and a nested call goes on to 1, giving two dips. In backward_unarmed_stays
// the ID does not change at all, yet the call still costs one dip.
INSTANTIATE_TEST_SUITE_P(
    Order, SwitchDips,
    ::testing::Values(
        DipCase{"forward_skips_unowned", {false, true, false}, -1, SwitchDirection::Forward, 1, 2},
        DipCase{"forward_past_last_owned", {false, true, false}, 1, SwitchDirection::Forward, -1, 2},
        DipCase{"backward_skips_to_unarmed", {false, true, false}, 1, SwitchDirection::Backward, -1, 2},
        DipCase{"backward_to_first", {true, true}, 1, SwitchDirection::Backward, 0, 1},
        DipCase{"backward_unarmed_stays", {true, true}, -1, SwitchDirection::Backward, -1, 1},
        DipCase{"forward_from_last", {true, true}, 1, SwitchDirection::Forward, -1, 1},
        DipCase{"forward_with_none", {}, -1, SwitchDirection::Forward, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Asks for the switch and holds the trigger from the same frame, then watches the ammunition to
// find the frame of the first shot. The hand weight is sampled before each tick, as that is the
// value the frame starts with.
TEST(WeaponHandling, FiringWaitsForTheHandsAfterASwitch) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    Weapon& rifle = w.AddFirearm(c, "Rifle");
    w.Tick(2);
    w.input().Press(B::NextWeaponButton);
    w.input().Hold(B::ShotButton, true);
    // Stays -1 if no shot falls within 20 frames, which then fails the lower bound after the loop.
    int firstShot = -1;
    for (int frame = 0; frame < 20 && firstShot < 0; ++frame) {
        const float weightBefore = c.WeightIK;
        const int before = rifle.BulletsAmounts;
        w.Tick();
        if (rifle.BulletsAmounts < before) {
            firstShot = frame;
            // Together with the branch below this pins the threshold from both sides: a shot needs
            // more than 0.7, and a frame that starts above 0.7 must shoot. Frame 0 is left out of
            // the second check because its weight was sampled before the switch lowered it.
            EXPECT_GT(weightBefore, 0.7f);
        } else if (frame > 0) {
            EXPECT_LE(weightBefore, 0.7f) << "frame " << frame << " was ready but did not fire";
        }
    }
    // From 0.4 the weight passes 0.7 after about 0.14 s.
    EXPECT_GE(firstShot, 6);
    EXPECT_LE(firstShot, 9);
}

struct BoltCase {
    const char* templateName;
    // Whether a pull with this firearm is expected to set the "pullbolt" animator trigger.
    bool bolt;
};

class PullTrigger : public ::testing::TestWithParam<BoltCase> {};

// Walks one firearm through three pulls without a tick in between, so readiness changes only
// through the pulls and the flags set here. The animator trigger is cleared by hand before the
// second and third pull, so each reading belongs to the latest pull alone.
TEST_P(PullTrigger, ShootsWhenReadyAndPullsTheBoltUntilRearmed) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    AnimatorInstance& anim = *c.GetComponent<Animator>()->instance();
    c.PullWeaponTrigger(); // nothing in hand: nothing happens
    EXPECT_FALSE(anim.IsTriggerSet("pullbolt"));

    Weapon& gun = w.AddFirearm(c, GetParam().templateName);
    w.Tick();
    w.DrawFirearm(c, gun);
    // The ammunition counts below mean something only if the first pull can fire, so a firearm
    // that is not ready ends the test here.
    ASSERT_TRUE(gun.CanShoot);
    const int loaded = gun.BulletsAmounts;

    c.PullWeaponTrigger();
    EXPECT_EQ(gun.BulletsAmounts, loaded - 1);
    EXPECT_TRUE(gun.IsShooted);
    EXPECT_EQ(anim.IsTriggerSet("pullbolt"), GetParam().bolt);

    // Not ready again yet: no shot, but the bolt is pulled again while IsShooted holds.
    anim.ResetTrigger("pullbolt");
    c.PullWeaponTrigger();
    EXPECT_EQ(gun.BulletsAmounts, loaded - 1);
    EXPECT_EQ(anim.IsTriggerSet("pullbolt"), GetParam().bolt);

    // Re-armed (IsShooted cleared) but not ready: nothing at all.
    anim.ResetTrigger("pullbolt");
    // Both flags are needed: IsShooted would pull the bolt again, as the second pull showed, and
    // CanShoot would let another round go.
    gun.IsShooted = false;
    gun.CanShoot = false;
    c.PullWeaponTrigger();
    EXPECT_FALSE(anim.IsTriggerSet("pullbolt"));
    EXPECT_EQ(gun.BulletsAmounts, loaded - 1);
}

INSTANTIATE_TEST_SUITE_P(FireModes, PullTrigger,
                         ::testing::Values(BoltCase{"SniperRifle", true}, BoltCase{"Rifle", false},
                                           BoltCase{"Pistol", false}),
                         [](const auto& info) { return std::string(info.param.templateName); });

// On the demo body and on the rigged mannequin (whose rest pose is a T and whose bones turn otherwise).
class Aiming : public ::testing::TestWithParam<bool> {};

// Follows the hand goals along their whole path: from the firearm and its slot to the controller's
// IK targets, from there to the goals the probe records, and finally to the bones the solver
// moves. A failure at one stage therefore tells which link broke.
TEST_P(Aiming, HandsGoOnTheFirearmAndTheHeadLooksAlongTheCamera) {
    GameWorld w;
    w.Ground();
    Camera& cam = w.SpawnCamera();
    cam.transform().SetRotation(Euler(30, 0, 0)); // looking down
    ThirdPersonController& c = w.SpawnPlayer(Vector3(0), 0, GetParam());
    Animator& anim = *c.GetComponent<Animator>();
    Weapon& rifle = w.AddFirearm(c, "Rifle");
    auto& probe = c.gameObject().AddComponent<IKProbe>();
    w.Tick();
    Transform& head = *anim.GetBoneTransform(HumanBodyBones::Head);
    w.Seconds(0.5f);
    // The y part of a unit forward vector is the sine of its pitch. The camera's 30 degrees down
    // would give -0.5, so the drop of 0.15 asked for later is about 9 degrees from level: the head
    // has to follow clearly, but not all the way.
    const float unarmedHeadPitch = head.forward().y;
    EXPECT_FLOAT_EQ(probe[AvatarIKGoal::RightHand].positionWeight, 0);
    w.DrawFirearm(c, rifle);
    w.Tick();
    // The weight must be almost full before the pose is judged, because a partly weighted goal
    // moves the hands and the head only part of the way.
    ASSERT_GT(c.WeightIK, 0.95f);

    Transform& spot = *c.WeaponPositions->WeaponPositionTransform[0];
    // The two hands take their targets from different places: the right one from the weapon slot
    // on the character, the left one from a point on the firearm itself. A firearm without a
    // suitable left hand point would fail only the second check.
    EXPECT_LT(Distance(c.IKPositionRightHand->position(), spot.position()), 1e-4f);
    EXPECT_LT(Distance(c.IKPositionLeftHand->position(), rifle.IK_Position_LeftHand->position()), 1e-4f);
    for (AvatarIKGoal hand : {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand}) {
        EXPECT_FLOAT_EQ(probe[hand].positionWeight, c.WeightIK);
        EXPECT_FLOAT_EQ(probe[hand].rotationWeight, c.WeightIK);
    }
    EXPECT_LT(Distance(probe[AvatarIKGoal::RightHand].position, c.IKPositionRightHand->position()), 1e-4f);
    EXPECT_LT(Distance(probe[AvatarIKGoal::LeftHand].position, c.IKPositionLeftHand->position()), 1e-4f);
    // Aiming drives the hands only. The foot goals must stay without weight here, unlike in a
    // vehicle, where all four are used.
    EXPECT_FLOAT_EQ(probe[AvatarIKGoal::RightFoot].positionWeight, 0);
    // The look-at point lies 200 m along the camera's view: the head pitches down with it.
    EXPECT_LT(head.forward().y, unarmedHeadPitch - 0.15f);
    // Aiming level, the solver puts the right hand on the grip; the fore-end lies past the left arm's
    // reach (on either body), so the left arm stretches straight at it.
    cam.transform().SetRotation(Euler(0, 0, 0));
    // Gives the pose time to follow the camera from 30 degrees down to level before the bones are
    // measured.
    w.Seconds(0.5f);
    auto at = [&](HumanBodyBones b) { return anim.GetBoneTransform(b)->position(); };
    EXPECT_LT(Distance(at(HumanBodyBones::RightHand), c.IKPositionRightHand->position()), 0.02f);
    const Vector3 shoulder = at(HumanBodyBones::LeftUpperArm), hand = at(HumanBodyBones::LeftHand);
    // Upper arm plus forearm, measured from the bones as they stand, is the longest distance the
    // hand can be from the shoulder. It is taken from the pose because the two bodies have
    // different skeletons.
    const float reach = Distance(shoulder, at(HumanBodyBones::LeftLowerArm)) +
                        Distance(at(HumanBodyBones::LeftLowerArm), hand);
    const Vector3 toGoal = c.IKPositionLeftHand->position() - shoulder;
    // A goal within reach must be met to 2 cm. For one further away, the arm must be straight to
    // within 1 cm and point at the goal to within 3 degrees. Keeping both branches lets the test
    // hold if a body or firearm changes its proportions.
    if (Magnitude(toGoal) < reach) {
        EXPECT_LT(Distance(hand, c.IKPositionLeftHand->position()), 0.02f);
    } else {
        EXPECT_NEAR(Distance(shoulder, hand), reach, 0.01f) << "stretched";
        EXPECT_LT(Angle(hand - shoulder, toGoal), 3.0f) << "towards the fore-end";
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, Aiming, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "mannequin" : "demo"); });

// Compares the holder in three states in turn: unarmed it keeps its local rotation, armed it sits
// at the chest and takes the camera's rotation, and while rolling it keeps the local pose it had
// when the roll began.
TEST(WeaponHandling, HolderFollowsChestAndCameraExceptWhileRolling) {
    GameWorld w;
    w.Ground();
    Camera& cam = w.SpawnCamera(30);
    cam.transform().SetRotation(Euler(20, 30, 0));
    ThirdPersonController& c = w.SpawnPlayer();
    Weapon& pistol = w.AddFirearm(c, "Pistol");
    w.Tick();
    const Quaternion restUnarmed = Holder(c).localRotation();
    w.Seconds(1);
    EXPECT_LT(Angle(Holder(c).localRotation(), restUnarmed), 1e-3f); // unarmed: left alone
    w.DrawFirearm(c, pistol);
    w.Seconds(1);
    EXPECT_LT(Distance(Holder(c).position(), c.HumanoidSpine->position()), 0.05f);
    EXPECT_LT(Angle(Holder(c).rotation(), cam.transform().rotation()), 1.0f);
    // Only the heading is passed on to the body. The camera's pitch of 20 degrees goes to the
    // holder, which the rotation check above covers.
    EXPECT_NEAR(c.transform().eulerAngles().y, 30, 1.0f); // armed: faces the camera heading

    // Rolling: the holder keeps its local pose, and no hand goal or look-at is set.
    const Vector3 local = Holder(c).localPosition();
    const Quaternion localRotation = Holder(c).localRotation();
    // Turning the camera away by 50 degrees of heading and 30 of pitch makes the check meaningful:
    // a holder still following it would leave the saved local pose at once.
    cam.transform().SetRotation(Euler(-10, 80, 0));
    auto& probe = c.gameObject().AddComponent<IKProbe>();
    for (int i = 0; i < 5; ++i) {
        // Called before every tick, so that each of the five frames starts as a rolling one.
        c.roll();
        w.Tick();
    }
    EXPECT_LT(Distance(Holder(c).localPosition(), local), 1e-5f);
    EXPECT_LT(Angle(Holder(c).localRotation(), localRotation), 1e-3f);
    // Shows that the IK pass really reached the probe. Without it, a weight of 0 could just mean
    // that nothing had been recorded.
    EXPECT_GT(probe.passes, 0);
    EXPECT_FLOAT_EQ(probe[AvatarIKGoal::RightHand].positionWeight, 0);
    EXPECT_FALSE(c.InverseKinematics);
}

class Recoil : public ::testing::TestWithParam<bool> {};

// The parameter switches the camera shake. The firearm must kick the same way in both cases, and
// only the camera pitch may differ.
TEST_P(Recoil, KicksTheWeaponPositionAndThePitch) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    CamPivotController& rig = *w.world().FindObjectOfType<CamPivotController>();
    rig.CameraShakeWhenShooting = GetParam();
    Weapon& pistol = w.AddFirearm(c, "Pistol");
    w.Tick();
    Transform& spot = *c.WeaponPositions->WeaponPositionTransform[0];

    rig.rotX = 5;
    const Vector3 p0 = spot.position();
    c.WeaponRecoil(); // unarmed: nothing
    EXPECT_LT(Distance(spot.position(), p0), 1e-6f);
    EXPECT_FLOAT_EQ(rig.rotX, 5);

    w.DrawFirearm(c, pistol);
    // The pose is saved before the kick because the recoil is relative to it: the slot moves back
    // along its old forward direction and turns about its own Y axis, which is why the turn is
    // multiplied on the right.
    const Vector3 position = spot.position();
    const Vector3 forward = spot.forward();
    const Quaternion rotation = spot.rotation();
    rig.rotX = 5;
    c.WeaponRecoil();
    EXPECT_LT(Distance(spot.position(), position - forward * pistol.RecoilForce), 1e-5f);
    EXPECT_LT(Angle(spot.rotation(), rotation * AngleAxis(-pistol.RecoilForceRotation, Vector3(0, 1, 0))),
              0.05f);
    // As an example, a sensibility of 1 and a RecoilForce of 0.1 would give 1 * -20 * 0.1 = -2,
    // taking the pitch from 5 to 3. With the shake off the pitch stays at 5.
    const float kick = GetParam() ? rig.CameraShakeSensibility * -20 * pistol.RecoilForce : 0;
    EXPECT_FLOAT_EQ(rig.rotX, 5 + kick);
}

INSTANTIATE_TEST_SUITE_P(CameraShake, Recoil, ::testing::Bool());

// --- pick-ups ---

struct PickupCase {
    const char* name;
    bool carried;     ///< the character carries a pistol (Weapons not empty)
    bool owned;       ///< that pistol is already owned
    bool wallBetween; ///< a wall between the camera and the pick-up
};

class Pickup : public ::testing::TestWithParam<PickupCase> {};

// The pick-up lies 2.5 m straight ahead of the camera, and the wall fills z = -2.6 to -2.4,
// between the two. Each case first checks the prompt, then presses the button and compares what
// was gained.
TEST_P(Pickup, RayFromTheCameraFindsFirearmsOnLayer14) {
    const PickupCase& t = GetParam();
    LogCapture log;
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse(); // camera at (0, 2, -4) looking along +Z
    Weapon* carried = t.carried ? &w.AddFirearm(c, "Pistol", t.owned) : nullptr;
    const int reserve = carried ? carried->TotalBullets : 0;
    GameObject& pickup = w.world().Instantiate(*w.engine.levels().GetTemplate("PistolPickup"),
                                               Vector3(0, 2, -1.5f), QuaternionIdentity());
    // Read before the button is pressed, since a pick-up that is taken leaves the world and its
    // component goes with it.
    const int amount = pickup.GetComponent<Weapon>()->BulletsAmounts;
    if (t.wallBetween) w.Box("Wall", Vector3(0, 2, -2.5f), Vector3(3, 3, 0.2f), "Walls");
    w.Tick(2);
    // The prompt depends on the view alone. It appears even when the character carries no firearm
    // that could receive the pick-up.
    EXPECT_EQ(c.ToPickupWeapon, !t.wallBetween);

    w.input().Press(B::PickupButton);
    w.Tick(2);
    // Taking needs a clear view and a carried firearm to credit. If either is missing, the pick-up
    // stays in the world.
    const bool taken = !t.wallBetween && t.carried;
    EXPECT_EQ(w.world().Find("PistolPickup") == nullptr, taken);
    if (carried) {
        // A firearm not owned before gets both the unlock and the rounds. One already owned gets
        // only the rounds, which go to the reserve in TotalBullets.
        EXPECT_EQ(carried->Unlocked, t.owned || taken);
        EXPECT_EQ(carried->TotalBullets, reserve + (taken ? amount : 0));
    }
    EXPECT_EQ(c.WeaponID, -1); // picking up never changes the firearm in hand
    const bool warned = !t.carried && !t.wallBetween;
    EXPECT_EQ(log.Count("The Third Person Controller does not yet have any weapons registered to the ID:0 "
                        "don't you forget to link any existing weapons within the hand of the third person "
                        "controller with this ID?",
                        LogLevel::Warning),
              warned ? 1 : 0);
    // The unlock has to count for switching too, so one press from unarmed must now reach the
    // firearm that was skipped until then.
    if (taken && !t.owned) {
        w.input().Press(B::NextWeaponButton);
        w.Tick();
        EXPECT_EQ(c.WeaponInUse.get(), carried);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Pickup,
                         ::testing::Values(PickupCase{"owned_adds_ammunition", true, true, false},
                                           PickupCase{"unowned_becomes_switchable", true, false, false},
                                           PickupCase{"behind_a_wall", true, false, true},
                                           PickupCase{"no_weapons_warns", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- melee ---

struct PunchCase {
    const char* name;
    // Member function to call, so that one test body serves all three punches.
    void (ThirdPersonController::*hit)();
    const char* logLine;
    // Speed along the character's forward direction right after the hit, with or without a wall.
    float lunge;
    // Multiplied by the rig's CameraShakeSensibility to give the jolt in rotX; applies only when
    // the punch meets something.
    float shake;
};

class PunchHit : public ::testing::TestWithParam<PunchCase> {};

// Builds a new world for each pass, once with a wall in front and once without, so neither the
// effect nor the log of one pass can reach the other.
TEST_P(PunchHit, LungesAndOnAWallShowsTheEffectAndJoltsTheCamera) {
    const PunchCase& t = GetParam();
    for (bool wall : {true, false}) {
        SCOPED_TRACE(wall ? "wall" : "open air");
        LogCapture log;
        GameWorld w;
        ThirdPersonController& c = w.FlatCourse();
        c.PunchCollisionParticle = w.engine.levels().GetTemplate("ImpactEffect");
        if (wall) w.Box("Wall", Vector3(0, 1.5f, 0.5f), Vector3(4, 3, 0.2f), "Walls"); // face at z = 0.4
        CamPivotController& rig = *w.world().FindObjectOfType<CamPivotController>();
        w.Tick(10);
        rig.rotX = 0;
        // Counted before the punch, so that the last check can show that the effect and everything
        // created with it are gone again.
        const size_t objects = w.world().objectCount();

        (c.*t.hit)();

        EXPECT_TRUE(c.IsAttacking);
        EXPECT_EQ(log.Count(t.logLine), 1);
        // Read with no tick after the hit, before physics can change the speed.
        const Vector3 v = c.GetComponent<Rigidbody>()->velocity();
        EXPECT_LT(Distance(v, c.transform().forward() * t.lunge), 1e-4f);
        GameObject* effect = w.world().Find("ImpactEffect");
        EXPECT_EQ(effect != nullptr, wall);
        EXPECT_FLOAT_EQ(rig.rotX, wall ? rig.CameraShakeSensibility * t.shake : 0);
        if (effect) {
            EXPECT_NEAR(effect->transform().position().z, 0.4f, 1e-3f);
            EXPECT_GT(w.world().objectCount(), objects);
            // The effect must have removed itself by then. The pointer to it is no longer valid
            // after this line, so the world is asked by name.
            w.Seconds(1.1f);
            EXPECT_EQ(w.world().Find("ImpactEffect"), nullptr);
            EXPECT_EQ(w.world().objectCount(), objects);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Punches, PunchHit,
    ::testing::Values(PunchCase{"up", &ThirdPersonController::uppunch, "Attacked with a punch up", 4, 4},
                      PunchCase{"right", &ThirdPersonController::Rpunch, "Attacked with a right punch", 3, 3},
                      PunchCase{"left", &ThirdPersonController::Lpunch, "Attacked with a left punch", 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WeaponHandling, ShootButtonPunchesOnlyWhenEnabledAndUnarmed) {
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        GameWorld w;
        ThirdPersonController& c = w.FlatCourse();
        c.EnabledPunchAttacks = enabled;
        w.Tick(5);
        // Crouching beforehand shows a second result of the punch: it makes the character stand
        // up, whereas a disabled punch leaves the crouch alone.
        c.IsCrouched = true;
        w.input().Press(B::ShotButton);
        w.Tick();
        // Lets go of the button so that no further punch is requested while the end of this one is
        // timed.
        w.input().Hold(B::ShotButton, false);
        EXPECT_EQ(c.IsAttacking, enabled);
        EXPECT_EQ(c.IsCrouched, !enabled);
        if (!enabled) continue;
        // The attack ends 0.7 s after it started or after the clip's last hit event restarted it.
        int sinceRestart = 1;
        float previous = c.currenttimetodisable_isattacking;
        for (int frame = 0; frame < 150 && c.IsAttacking; ++frame) {
            w.Tick();
            // Counts frames since the timer last started. A timer lower than in the frame before
            // means a hit event restarted it, so the count goes back to 0. IsAttacking has to be
            // part of the test because the timer also falls to 0 when the attack ends, and that
            // frame must still be counted.
            sinceRestart =
                c.IsAttacking && c.currenttimetodisable_isattacking < previous ? 0 : sinceRestart + 1;
            previous = c.currenttimetodisable_isattacking;
        }
        EXPECT_FALSE(c.IsAttacking);
        EXPECT_FLOAT_EQ(c.currenttimetodisable_isattacking, 0);
        EXPECT_NEAR(sinceRestart * GameWorld::kFrame, 0.7f, 0.03f);
    }
    // Armed, the shoot button fires instead.
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    c.EnabledPunchAttacks = true;
    Weapon& pistol = w.AddFirearm(c, "Pistol");
    w.Tick();
    w.DrawFirearm(c, pistol);
    w.input().Press(B::ShotButton);
    w.Tick();
    EXPECT_FALSE(c.IsAttacking);
}

} // namespace
} // namespace vorn::test
