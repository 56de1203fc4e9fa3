// Around the character: vehicle areas and riding, dead and ragdoll zones, footsteps and the
// foot-placement switches.

#include <gtest/gtest.h>

#include "engine/platform/Log.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/VornFootPlacement.h"
#include "game/vehicles/Vehicle.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {
namespace {

using B = VORN_INPUT_SYSTEM::Buttons;

// --- tagged zones ---

struct ZoneCase {
    const char* name;
    const char* tag;
    bool trigger; ///< a trigger walked into; otherwise a solid floor landed on
    bool ragdoll; ///< the character has a ragdoll
    bool dies;
    bool ragdolls;
    const char* logLine; ///< expected once; null = no zone line at all
};

class Zone : public ::testing::TestWithParam<ZoneCase> {};

// Brings the character into contact in one of two ways, by walking into a tagged trigger or by
// dropping onto a tagged solid floor, since both kinds of contact must lead to the same result.
TEST_P(Zone, ContactKillsOrRagdollsTheCharacter) {
    const ZoneCase& t = GetParam();
    LogCapture log;
    GameWorld w;
    w.SpawnCamera();
    ThirdPersonController* c = nullptr;
    if (t.trigger) {
        w.Ground();
        // The front face lies at z = 1.5 and the box reaches from the ground to a height of 2 m,
        // so walking forward leads straight into it.
        GameObject& zone = w.Box("Zone", Vector3(0, 1, 2), Vector3(4, 2, 1), "Default");
        zone.tag = t.tag;
        zone.GetComponent<BoxCollider>()->SetIsTrigger(true);
        c = &w.SpawnPlayer();
        w.input().SetAxes(0, 1);
    } else {
        // The top of the floor is at y = 0 and the character starts 0.4 m above it, so the contact
        // begins during the run and is not there from the start.
        GameObject& floor = w.Box("Zone", Vector3(0, -0.5f, 0), Vector3(10, 1, 10), "Terrain");
        floor.tag = t.tag;
        c = &w.SpawnPlayer(Vector3(0, 0.4f, 0));
    }
    // Added before the first tick. The cases without it show that the tag alone does nothing to a
    // character that has no ragdoll.
    AdvancedRagdollController* ragdoll =
        t.ragdoll ? &c->gameObject().AddComponent<AdvancedRagdollController>() : nullptr;
    w.Seconds(2.5f);
    w.input().SetAxes(0, 0);
    w.Tick(2);

    EXPECT_EQ(c->IsDead, t.dies);
    EXPECT_FLOAT_EQ(c->Health, t.dies ? 0 : 100);
    if (ragdoll) {
        EXPECT_EQ(ragdoll->State == RagdollState::Ragdolled, t.ragdolls);
    }
    // One line, although the character may stay in contact for many frames: a zone must act once
    // and not on every frame of contact.
    EXPECT_EQ(log.Count("Killed by Dead Zone"), t.dies ? 1 : 0);
    EXPECT_EQ(log.Count("Ragdolled"), t.ragdolls ? 1 : 0);
    if (t.logLine) {
        EXPECT_EQ(log.Count(t.logLine), 1);
    }
    if (t.dies) {
        // The death rule ran once: the die animation plays.
        w.Seconds(1);
        // The extra second gives the animator time to reach the state. A death that kept starting
        // over would not settle in it.
        EXPECT_TRUE(c->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Die"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tags, Zone,
    ::testing::Values(ZoneCase{"dead_trigger", "DeadZone", true, false, true, false, "Killed by Dead Zone"},
                      ZoneCase{"dead_floor", "DeadZone", false, false, true, false, "Killed by Dead Zone"},
                      ZoneCase{"ragdoll_trigger", "RagdollZone", true, true, false, true, "Ragdolled"},
                      ZoneCase{"ragdoll_floor", "RagdollZone", false, true, false, true, "Ragdolled"},
                      ZoneCase{"ragdoll_without_ragdoll", "RagdollZone", true, false, false, false, nullptr},
                      ZoneCase{"untagged", "Untagged", true, true, false, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// --- vehicles ---

struct Car {
    // These point into objects owned by the GameWorld, so a Car must not be used after its world
    // is gone.
    Vehicle* vehicle;
    Transform* seat;
    Rigidbody* body;
};

/// A still vehicle at `position` facing +Z with a 3 x 2 x 3 m entry area around it.
Car SpawnVehicle(GameWorld& w, Vector3 position, VehicleType type) {
    GameObject& car = w.world().CreateGameObject("Car");
    car.transform().SetPosition(position);
    auto& body = car.AddComponent<Rigidbody>();
    // Kinematic, so neither gravity nor the character pushes it. It moves only when a test sets
    // its transform.
    body.SetIsKinematic(true);
    auto& vehicle = car.AddComponent<Vehicle>();
    vehicle.TypeOfVehicle = type;
    vehicle.rb = &body;
    // Creates an empty child at a position local to the car, so that the seat and the hand and
    // foot points travel with it.
    auto child = [&](const char* name, Vector3 local) -> Transform& {
        GameObject& o = w.world().CreateGameObject(name, &car.transform());
        o.transform().SetLocalPosition(local);
        return o.transform();
    };
    vehicle.PlayerLocation = &child("Seat", Vector3(-0.4f, 0.5f, 0));
    vehicle.LeftHandPositionIK = &child("Left Hand", Vector3(-0.6f, 1.0f, 0.5f));
    vehicle.RightHandPositionIK = &child("Right Hand", Vector3(-0.2f, 1.0f, 0.5f));
    vehicle.LeftFootPositionIK = &child("Left Foot", Vector3(-0.6f, 0.2f, 0.7f));
    vehicle.RightFootPositionIK = &child("Right Foot", Vector3(-0.2f, 0.2f, 0.7f));
    Transform& area = child("Area", Vector3(0, 1, 0));
    area.gameObject().tag = "VehicleArea";
    // This trigger is the only collider added here, so the character can walk right through the
    // car. Centred 1 m up and 2 m high, it begins at ground level.
    auto& box = area.gameObject().AddComponent<BoxCollider>();
    box.SetSize(Vector3(3, 2, 3));
    box.SetIsTrigger(true);
    return {&vehicle, vehicle.PlayerLocation.get(), &body};
}

// With the car at z = 4 the area covers z = 2.5 to 5.5. The walk runs on to 7.5, which leaves 2 m
// in which the offer has to be withdrawn.
TEST(Vehicles, WalkingThroughTheAreaOffersAndWithdrawsTheVehicle) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    Car car = SpawnVehicle(w, Vector3(0, 0, 4), VehicleType::Car);
    w.input().SetAxes(0, 1);
    bool offered = false;
    // The frame limit ends the loop if the character gets stuck. The assertion after it then
    // fails, so the checks on leaving are not run from inside the area.
    for (int i = 0; i < 500 && c.transform().position().z < 7.5f; ++i) {
        w.Tick();
        if (c.ToEnterVehicle) {
            offered = true;
            EXPECT_EQ(c.VehicleInArea.get(), car.vehicle);
        }
    }
    EXPECT_TRUE(offered);
    ASSERT_GE(c.transform().position().z, 7.5f);
    w.Tick(2);
    EXPECT_FALSE(c.ToEnterVehicle);
    EXPECT_FALSE(c.VehicleInArea);
}

class Riding : public ::testing::TestWithParam<VehicleType> {};

// Goes through a whole ride in order: entering armed, sitting, being carried along, stepping out
// and entering again. Each part relies on the state left by the one before, so the steps cannot be
// reordered.
TEST_P(Riding, EnterSitsLeaveStepsOutToTheLeftAndReenterWorksInTheArea) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    Animator& anim = *c.GetComponent<Animator>();
    Collider& capsule = *c.GetComponent<Collider>();
    Rigidbody& body = *c.GetComponent<Rigidbody>();
    Weapon& pistol = w.AddFirearm(c, "Pistol");
    // The area then covers z = -0.3 to 2.7, which takes in the spot where the character starts. No
    // walking is needed to get the offer.
    Car car = SpawnVehicle(w, Vector3(0, 0, 1.2f), GetParam());
    auto& probe = c.gameObject().AddComponent<IKProbe>();
    w.Tick();
    w.DrawFirearm(c, pistol);
    ASSERT_TRUE(c.ToEnterVehicle);
    ASSERT_TRUE(c.IsArmed);

    w.input().Press(B::EnterVehicleButton);
    w.Tick();
    EXPECT_TRUE(c.IsDriving);
    EXPECT_FALSE(c.ToEnterVehicle);
    // The first tick handles the button; the pose on the seat is checked after one more.
    w.Tick();
    EXPECT_LT(Distance(c.transform().position(), car.seat->position()), 1e-4f);
    EXPECT_TRUE(anim.GetBool("driving"));
    EXPECT_TRUE(car.vehicle->IsOn);
    EXPECT_FALSE(c.IsArmed);
    EXPECT_FALSE(c.WeaponInUse);
    EXPECT_FALSE(pistol.gameObject().activeSelf());
    // Entering puts the firearm away but must not take it from the character.
    EXPECT_TRUE(pistol.Unlocked);
    // As a trigger without gravity, the character neither collides with the car nor falls while
    // the seat holds its position.
    EXPECT_TRUE(capsule.isTrigger);
    EXPECT_FALSE(body.useGravity);
    // Hands and feet on the controls.
    for (int g = 0; g < 4; ++g) {
        EXPECT_FLOAT_EQ(probe[static_cast<AvatarIKGoal>(g)].positionWeight, 1);
        EXPECT_FLOAT_EQ(probe[static_cast<AvatarIKGoal>(g)].rotationWeight, 1);
    }
    EXPECT_LT(Distance(probe[AvatarIKGoal::RightHand].position, car.vehicle->RightHandPositionIK->position()),
              1e-4f);
    EXPECT_LT(Distance(probe[AvatarIKGoal::LeftFoot].position, car.vehicle->LeftFootPositionIK->position()),
              1e-4f);
    // The seat moves: the character moves with it.
    car.body->transform().SetPosition(Vector3(2, 0, 1.2f));
    // The seat is 0.4 m to the left of the car's centre and 0.5 m up, so with the car at x = 2 the
    // character has to be at (1.6, 0.5, 1.2).
    w.Tick();
    EXPECT_LT(Distance(c.transform().position(), car.seat->position()), 1e-4f);

    w.input().Press(B::EnterVehicleButton);
    w.Tick();
    EXPECT_FALSE(c.IsDriving);
    // Measured from the centre of the vehicle, not from the seat. If the character faces the same
    // way as the car at x = 2, it ends at x = 0.8 beside a car and at 1.5 beside a motorcycle.
    const float side = GetParam() == VehicleType::Car ? 1.2f : 0.5f;
    const Vector3 expected = car.body->transform().position() - c.transform().right() * side;
    EXPECT_NEAR(c.transform().position().x, expected.x, 0.05f);
    EXPECT_NEAR(c.transform().position().z, expected.z, 0.05f);
    EXPECT_NEAR(c.transform().eulerAngles().x, 0, 1e-3f);
    EXPECT_NEAR(c.transform().eulerAngles().z, 0, 1e-3f);
    w.Tick();
    EXPECT_FALSE(capsule.isTrigger);
    EXPECT_TRUE(body.useGravity);
    EXPECT_FALSE(car.vehicle->IsOn);
    // The character is still inside the area, which now covers x = 0.5 to 3.5, but no new offer is
    // made. The button therefore has to work without the prompt.
    EXPECT_FALSE(c.ToEnterVehicle);

    // Still inside the area: the button takes the seat again without a new prompt.
    w.input().Press(B::EnterVehicleButton);
    w.Tick(2);
    EXPECT_TRUE(c.IsDriving);
    EXPECT_TRUE(car.vehicle->IsOn);
}

INSTANTIATE_TEST_SUITE_P(Types, Riding, ::testing::Values(VehicleType::Car, VehicleType::Motorcycle),
                         [](const auto& info) {
                             return std::string(info.param == VehicleType::Car ? "car" : "motorcycle");
                         });

// --- footsteps ---

/// Counts the one-shot voices the character's source starts, frame by frame.
struct StepCounter {
    GameWorld& w;
    ThirdPersonController& c;
    // Number of voices at the end of the previous Tick(), the value the next one is compared with.
    size_t last = 0;

    size_t Voices() const {
        const AudioSource& source = *c.GetComponent<AudioSource>();
        return w.engine.GetModule<AudioModule>()->system().VoiceParamsOf(source.handle()).size();
    }
    /// New voices of this frame.
    int Tick() {
        // Reports the growth in the number of voices: going from 1 to 2 gives 1, while a fall from
        // 2 to 1, when a clip has ended, gives 0 and not a negative count. Each frame has to go
        // through this method, since frames run on the world directly appear in the next result.
        w.Tick();
        const size_t now = Voices();
        const int started = now > last ? static_cast<int>(now - last) : 0;
        last = now;
        return started;
    }
};

ThirdPersonController& FootstepCourse(GameWorld& w, const char* groundTag,
                                      std::initializer_list<const char*> entryTags) {
    // The ground's tag is what the entries are matched against. Each entry gets the same clip, so
    // only its tag decides whether it is heard.
    w.Ground().tag = groundTag;
    w.SpawnCamera();
    ThirdPersonController& c = w.SpawnPlayer();
    for (const char* tag : entryTags) {
        FootstepAudios entry;
        entry.SurfaceTag = tag;
        entry.AudioClips = {"footstep_concrete"};
        c.FootstepAudioClips.push_back(entry);
    }
    return c;
}

struct PaceCase {
    const char* name;
    bool run;
    float interval; ///< s between steps
};

class Footsteps : public ::testing::TestWithParam<PaceCase> {};

// Records the frames in which a step starts and compares the gaps between them. Steps can start
// only on whole frames, so each gap is a frame count times kFrame and needs a small tolerance.
TEST_P(Footsteps, StepIntervalFollowsTheSpeedFraction) {
    GameWorld w;
    ThirdPersonController& c = FootstepCourse(w, "Concrete", {"Concrete"});
    StepCounter steps{w, c};
    w.input().SetAxes(0, 1);
    w.input().Hold(B::RunButton, GetParam().run);
    w.Seconds(2); // the speed fraction settles
    std::vector<int> stepFrames;
    for (int frame = 0; frame < 250; ++frame) {
        const int started = steps.Tick();
        ASSERT_LE(started, 1);
        if (started) stepFrames.push_back(frame);
    }
    // Four steps give at least three gaps to compare. Without this check, a silent character would
    // pass because the loop below would have nothing to do.
    ASSERT_GE(stepFrames.size(), 4u);
    for (size_t i = 1; i < stepFrames.size(); ++i)
        EXPECT_NEAR((stepFrames[i] - stepFrames[i - 1]) * GameWorld::kFrame, GetParam().interval, 0.021f);
}

// Walking takes 2 * 0.45 = 0.9 s between steps and running 0.45 s, so half the pace means twice
// the interval.
INSTANTIATE_TEST_SUITE_P(Pace, Footsteps,
                         ::testing::Values(PaceCase{"walk", false, 2 * 0.45f}, PaceCase{"run", true, 0.45f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FootstepsTimer, TinyInputResetsTheTimerAndOtherGroundStaysSilentButDue) {
    {
        GameWorld w;
        ThirdPersonController& c = FootstepCourse(w, "Concrete", {"Concrete"});
        StepCounter steps{w, c};
        w.input().SetAxes(0, 1);
        w.Seconds(2);
        // Small but not zero, so this tests a threshold and not just the absence of input. The
        // timer must be 0 on every frame, which keeps leftover time from the walk from causing a
        // step.
        w.input().SetAxes(0.02f, -0.02f);
        int played = 0;
        for (int i = 0; i < 100; ++i) {
            played += steps.Tick();
            ASSERT_FLOAT_EQ(c.currentFootstepTime, 0);
        }
        EXPECT_EQ(played, 0);
    }
    {
        GameWorld w;
        // The ground is tagged Grass and the only entry is for Concrete, so the lookup finds
        // nothing to play and the timer is not reset.
        ThirdPersonController& c = FootstepCourse(w, "Grass", {"Concrete"});
        StepCounter steps{w, c};
        w.input().SetAxes(0, 1);
        int played = 0;
        for (int i = 0; i < 250; ++i)
            played += steps.Tick();
        EXPECT_EQ(played, 0);
        EXPECT_GT(c.currentFootstepTime, c.MaxFootstepTime); // still due, looked up again each frame
    }
}

// Two of the three entries match the ground, so one step starts two voices in the same frame. The
// search must not stop at the first match, and the Grass entry in between must stay silent.
TEST(FootstepsTimer, EveryMatchingEntryPlays) {
    GameWorld w;
    ThirdPersonController& c = FootstepCourse(w, "Concrete", {"Concrete", "Grass", "Concrete"});
    StepCounter steps{w, c};
    w.input().SetAxes(0, 1);
    int most = 0;
    for (int i = 0; i < 200; ++i)
        most = std::max(most, steps.Tick());
    EXPECT_EQ(most, 2);
}

// --- foot placement ---

TEST(FootPlacement, SwitchesFollowGroundCrouchJumpAndRoll) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    auto& feet = c.gameObject().AddComponent<VornFootPlacement>();
    w.Tick(5);
    // Cleared by hand so that the tick shows whether the controller writes it. On the ground it
    // must still be false afterwards.
    feet.BlockBodyPositioning = false;
    w.Tick();
    EXPECT_TRUE(feet.SmoothIKTransition);
    EXPECT_TRUE(feet.EnableDynamicBodyPlacing);
    EXPECT_FALSE(feet.BlockBodyPositioning); // left to the foot placement on the ground

    w.input().Press(B::CrouchButton);
    w.Tick();
    EXPECT_TRUE(c.IsCrouched);
    EXPECT_TRUE(feet.SmoothIKTransition);
    EXPECT_FALSE(feet.EnableDynamicBodyPlacing);
    w.input().Release(B::CrouchButton);
    w.Tick();

    // Rolling keeps the smooth transition as it was.
    for (bool smooth : {true, false}) {
        // Tried with both values, because a single one could match by chance what the controller
        // writes.
        feet.SmoothIKTransition = smooth;
        c.roll();
        w.Tick();
        EXPECT_EQ(feet.SmoothIKTransition, smooth);
        EXPECT_TRUE(feet.BlockBodyPositioning);
        EXPECT_FALSE(feet.EnableDynamicBodyPlacing);
    }
    // Ends the roll and runs one frame, so that the switches read after the jump come from the
    // jump and not from the roll, which blocks body positioning too.
    c.rollout();
    w.Tick();

    w.input().Press(B::JumpButton);
    w.Tick();
    EXPECT_FALSE(feet.SmoothIKTransition);
    EXPECT_TRUE(feet.BlockBodyPositioning);
    EXPECT_FALSE(feet.EnableDynamicBodyPlacing);
}

} // namespace
} // namespace vorn::test
