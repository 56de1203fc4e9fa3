// The ragdoll on the real character: death leaves the body lying, a ragdoll zone lays it down and
// it gets up on the side it lies on, the blend hands the bones back to the animation, and a
// ragdoll while driving leaves the vehicle.

#include <gtest/gtest.h>

#include <vector>

#include "game/character/AdvancedRagdollController.h"
#include "game/vehicles/Vehicle.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {
namespace {

/// Ground with grip (the course's frictionless boxes would let a lying body slide on forever),
/// the camera and the player with a ragdoll.
struct RagdollCourse {
    GameWorld w;
    ThirdPersonController* c = nullptr;
    AdvancedRagdollController* ragdoll = nullptr;

    explicit RagdollCourse(bool mannequin = false) {
        w.Ground().GetComponent<BoxCollider>()->SetFriction(0.8f);
        w.SpawnCamera();
        c = &w.SpawnPlayer(Vector3(0), 0, mannequin);
        ragdoll = &c->gameObject().AddComponent<AdvancedRagdollController>();
    }
    Animator& anim() { return *c->GetComponent<Animator>(); }
    Transform& bone(HumanBodyBones b) { return *anim().GetBoneTransform(b); }
};

Vector3 Horizontal(Vector3 v) {
    v.y = 0;
    return Normalized(v);
}

TEST(Ragdoll, SetUpBuildsAKinematicRigWhoseCollidersWaitForTheFall) {
    RagdollCourse s;
    s.w.Tick();
    AdvancedRagdollController& r = *s.ragdoll;
    ASSERT_TRUE(r.configured());
    EXPECT_EQ(r.Hips.get(), &s.bone(HumanBodyBones::Hips));
    EXPECT_EQ(r.HipsParent.get(), &s.c->transform());
    EXPECT_EQ(r.Head.get(), &s.bone(HumanBodyBones::Head));
    ASSERT_EQ(r.RagdollBones.size(), 12u);
    EXPECT_EQ(r.RagdollBones[0].get(), r.HipsRigidbody.get());
    for (const auto& rb : r.RagdollBones) {
        EXPECT_TRUE(rb->isKinematic);
        EXPECT_EQ(rb->gameObject().layer(), LayerMask::NameToLayer("Ragdoll"));
        EXPECT_FALSE(rb->GetComponent<Collider>()->enabled());
    }
    ASSERT_EQ(r.bones.size(), r.AllBones.size());
    EXPECT_EQ(r.AllBones[0].get(), r.Hips.get());
    for (size_t i = 0; i < r.bones.size(); ++i)
        EXPECT_EQ(r.bones[i].Transform.get(), r.AllBones[i].get());
    EXPECT_TRUE(s.anim().enabled());
    EXPECT_FALSE(s.c->GetComponent<Rigidbody>()->isKinematic);

    // Without a controller beside it the component stays inert.
    GameObject& bare = s.w.world().CreateGameObject("Bare");
    bare.AddComponent<HumanoidBody>().Build();
    bare.AddComponent<Animator>().SetController("Character");
    auto& inert = bare.AddComponent<AdvancedRagdollController>();
    inert.State = RagdollState::Ragdolled;
    s.w.Tick(3);
    EXPECT_FALSE(inert.configured());
    EXPECT_FALSE(inert.RagdollEnabled);
    EXPECT_TRUE(bare.GetComponent<Animator>()->enabled());
}

TEST(Ragdoll, DeathLaysTheBodyOnTheGroundAndItStaysDown) {
    RagdollCourse s;
    ThirdPersonController& c = *s.c;
    AdvancedRagdollController& r = *s.ragdoll;
    c.RagdollWhenDie = true;
    s.w.Tick(10);
    c.Health = 0;
    s.w.Tick();
    ASSERT_TRUE(c.IsDead);
    EXPECT_EQ(r.State, RagdollState::Ragdolled);
    EXPECT_FLOAT_EQ(r.TimeToGetUp, 900);
    EXPECT_TRUE(r.RagdollEnabled);
    EXPECT_FALSE(s.anim().enabled());
    EXPECT_EQ(r.Hips->parent(), nullptr);
    EXPECT_TRUE(c.DisableAllMove);
    EXPECT_TRUE(c.GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(c.GetComponent<CapsuleCollider>()->enabled());
    for (const auto& rb : r.RagdollBones) {
        EXPECT_FALSE(rb->isKinematic);
        EXPECT_TRUE(rb->GetComponent<Collider>()->enabled());
    }

    s.w.Seconds(8);
    std::vector<Vector3> rest;
    for (const auto& rb : r.RagdollBones) {
        const Vector3 p = rb->transform().position();
        EXPECT_GT(p.y, -0.02f) << rb->gameObject().name;
        EXPECT_LT(p.y, 0.45f) << rb->gameObject().name << " is not lying";
        rest.push_back(p);
    }
    EXPECT_LT(r.Head->position().y, 0.3f);
    // The root follows the hips and stands upright.
    EXPECT_LT(Distance(c.transform().position(), r.Hips->position()), 1e-4f);
    EXPECT_GT(Dot(c.transform().up(), Vector3(0, 1, 0)), 0.9999f);

    s.w.Seconds(4);
    EXPECT_EQ(r.State, RagdollState::Ragdolled) << "a dead body does not get up";
    for (size_t i = 0; i < rest.size(); ++i)
        EXPECT_LT(Distance(r.RagdollBones[i]->transform().position(), rest[i]), 0.01f)
            << r.RagdollBones[i]->gameObject().name << " moved";
}

struct GetUpCase {
    const char* name;
    float push; ///< impulse on the chest along the character's forward, N s
    bool belly; ///< expected: lying face down
    float blendSpeed;
};

class GetUp : public ::testing::TestWithParam<GetUpCase> {};

TEST_P(GetUp, ARagdollZoneFallGetsUpAfterTimeToGetUpOnTheSideItLiesOn) {
    const GetUpCase& t = GetParam();
    RagdollCourse s;
    ThirdPersonController& c = *s.c;
    AdvancedRagdollController& r = *s.ragdoll;
    r.BlendSpeed = t.blendSpeed;
    GameObject& zone = s.w.Box("Zone", Vector3(0, 1, 2), Vector3(4, 2, 0.5f), "Default");
    zone.tag = "RagdollZone";
    zone.GetComponent<BoxCollider>()->SetIsTrigger(true);

    s.w.input().SetAxes(0, 1);
    for (int i = 0; i < 200 && r.State == RagdollState::Animated; ++i)
        s.w.Tick();
    ASSERT_EQ(r.State, RagdollState::Ragdolled);
    s.w.input().SetAxes(0, 0);
    s.bone(HumanBodyBones::UpperChest)
        .GetComponent<Rigidbody>()
        ->AddForce(Vector3(0, 0, t.push), ForceMode::Impulse);

    // The rest timer starts in the first frame the hips are still; the get-up comes TimeToGetUp later.
    int frame = 0, restFrame = -1;
    Vector3 headToHips;
    for (; frame < 1000 && r.State == RagdollState::Ragdolled; ++frame) {
        headToHips = Horizontal(r.Hips->position() - r.Head->position());
        s.w.Tick();
        if (restFrame < 0 && r.State == RagdollState::Ragdolled && r.HipsRigidbody->speed() < 0.01f)
            restFrame = frame;
    }
    ASSERT_GE(restFrame, 0) << "the body never came to rest";
    EXPECT_GT(restFrame, 10) << "the walking body fell before it rested";
    EXPECT_NEAR((frame - 1 - restFrame) * GameWorld::kFrame, r.TimeToGetUp, 1.5f * GameWorld::kFrame);
    ASSERT_EQ(r.State, RagdollState::BlendToAnim);

    // Face down the root turns towards the head, face up away from it.
    EXPECT_EQ(r.GetUpFromBelly, t.belly);
    EXPECT_TRUE(
        s.anim().GetCurrentAnimatorStateInfo(0).IsName(t.belly ? "Get Up From Belly" : "Get Up From Back"));
    EXPECT_GT(Dot(c.transform().forward(), t.belly ? -headToHips : headToHips), 0.99f);
    EXPECT_GT(Dot(c.transform().up(), Vector3(0, 1, 0)), 0.9999f);
    EXPECT_EQ(r.Hips->parent(), &c.transform());
    EXPECT_FALSE(r.RagdollEnabled);
    EXPECT_TRUE(s.anim().enabled());
    EXPECT_FALSE(c.GetComponent<Rigidbody>()->isKinematic);
    for (const auto& rb : r.RagdollBones)
        EXPECT_TRUE(rb->isKinematic);

    int blendFrames = 1; // the first blend ran in the get-up frame
    for (; blendFrames < 200 && r.State == RagdollState::BlendToAnim; ++blendFrames)
        s.w.Tick();
    EXPECT_EQ(r.State, RagdollState::Animated);
    EXPECT_NEAR(blendFrames * GameWorld::kFrame, 1.0f / t.blendSpeed, 1.5f * GameWorld::kFrame);

    s.w.Seconds(2.5f); // the get-up clip is 2.2 s
    EXPECT_TRUE(s.anim().GetCurrentAnimatorStateInfo(0).IsName("Locomotion"));
    EXPECT_GT(r.Hips->position().y, 0.85f) << "standing";
    EXPECT_NEAR(c.transform().position().y, 0, 0.02f);
    EXPECT_EQ(r.State, RagdollState::Animated);
    EXPECT_FALSE(c.DisableAllMove) << "the get-up clip's move event hands control back";
}

INSTANTIATE_TEST_SUITE_P(Sides, GetUp,
                         ::testing::Values(GetUpCase{"belly", 40, true, 2}, GetUpCase{"back", -150, false, 2},
                                           GetUpCase{"back_slow_blend", -150, false, 0.8f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The rig is built from whatever bones the body has: the demo's, or the rigged mannequin's (a T-pose
// skeleton with other bone names and turns). Either falls, lies still and stands up again.
class AnyBody : public ::testing::TestWithParam<bool> {};

TEST_P(AnyBody, TheRigComesFromTheBodysBonesFallsLiesAndGetsUp) {
    RagdollCourse s(GetParam());
    AdvancedRagdollController& r = *s.ragdoll;
    r.RagdollWhenPressKeyG = true;
    s.w.Tick(5);
    ASSERT_TRUE(r.configured());
    ASSERT_EQ(r.RagdollBones.size(), 12u);
    for (HumanBodyBones b : {HumanBodyBones::Hips, HumanBodyBones::LeftLowerLeg,
                             HumanBodyBones::RightUpperArm, HumanBodyBones::Head}) {
        bool found = false;
        for (const auto& rb : r.RagdollBones)
            found = found || &rb->transform() == &s.bone(b);
        EXPECT_TRUE(found) << HumanBodyBoneName(b) << " carries a body";
    }
    const float standing = r.Head->position().y;
    EXPECT_GT(standing, 1.5f);
    s.w.device.Press(KeyCode::G);
    s.w.Tick();
    s.w.device.Release(KeyCode::G);
    ASSERT_EQ(r.State, RagdollState::Ragdolled);
    s.bone(HumanBodyBones::UpperChest)
        .GetComponent<Rigidbody>()
        ->AddForce(Vector3(0, 0, -150), ForceMode::Impulse);
    float lowest = standing;
    for (int i = 0; i < 900 && r.State == RagdollState::Ragdolled; ++i) {
        s.w.Tick();
        lowest = std::min(lowest, r.Head->position().y);
        if (r.HipsRigidbody->speed() < 0.01f) { // at rest: every part on the ground, none in it
            for (const auto& rb : r.RagdollBones)
                ASSERT_GT(rb->transform().position().y, -0.02f) << rb->gameObject().name << " at frame " << i;
        }
    }
    EXPECT_LT(lowest, 0.45f) << "the head came down to the ground";
    ASSERT_NE(r.State, RagdollState::Ragdolled) << "it never came to rest to get up";
    s.w.Seconds(3.5f); // the blend and the 2.2 s get-up clip
    EXPECT_EQ(r.State, RagdollState::Animated);
    EXPECT_TRUE(s.anim().GetCurrentAnimatorStateInfo(0).IsName("Locomotion"));
    EXPECT_GT(r.Hips->position().y, 0.85f) << "standing";
    EXPECT_GT(r.Head->position().y, standing - 0.1f);
    EXPECT_FALSE(s.c->DisableAllMove);
}

INSTANTIATE_TEST_SUITE_P(Bodies, AnyBody, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "mannequin" : "demo"); });

/// Angle in degrees between two local rotations.
float Apart(const Quaternion& a, const Quaternion& b) {
    return Angle(a, b);
}

TEST(Ragdoll, KeyGRagdollsOnlyWhenAllowedAndTheBlendEndsOnTheAnimatedPose) {
    RagdollCourse s;
    AdvancedRagdollController& r = *s.ragdoll;
    r.TimeToGetUp = 0.5f;
    s.w.Tick(5);
    s.w.device.Press(KeyCode::G);
    s.w.Tick();
    s.w.device.Release(KeyCode::G);
    s.w.Tick(3);
    EXPECT_EQ(r.State, RagdollState::Animated) << "the debug key is off by default";

    r.RagdollWhenPressKeyG = true;
    s.w.device.Press(KeyCode::G);
    s.w.Tick();
    s.w.device.Release(KeyCode::G);
    EXPECT_EQ(r.State, RagdollState::Ragdolled);
    for (int i = 0; i < 600 && r.State == RagdollState::Ragdolled; ++i)
        s.w.Tick();
    ASSERT_EQ(r.State, RagdollState::BlendToAnim);

    // Every humanoid bone against the animator's own pose and the stored rest pose.
    const AnimatorInstance& instance = *s.anim().instance();
    struct Tracked {
        Transform* bone;
        int index;
        const BoneTransformInfo* record;
    };
    std::vector<Tracked> tracked;
    for (int b = 0; b < kHumanBodyBoneCount; ++b) {
        Transform* bone = s.anim().GetBoneTransform(static_cast<HumanBodyBones>(b));
        const int index = instance.GetSkeleton().Bone(static_cast<HumanBodyBones>(b));
        for (const BoneTransformInfo& info : r.bones)
            if (info.Transform.get() == bone) tracked.push_back({bone, index, &info});
    }
    ASSERT_EQ(tracked.size(), static_cast<size_t>(kHumanBodyBoneCount));

    // At weight 1 the bones show exactly the rest pose.
    for (const Tracked& t : tracked) {
        EXPECT_LT(Distance(t.bone->localPosition(), t.record->StoredPosition), 1e-5f)
            << t.bone->gameObject().name;
        EXPECT_LT(Apart(t.bone->localRotation(), t.record->StoredRotation), 0.01f)
            << t.bone->gameObject().name;
    }
    // Then each bone lies on the arc from the animated pose to the rest pose, at the blend weight.
    float largestGap = 0;
    while (r.State == RagdollState::BlendToAnim) {
        s.w.Tick();
        const float weight = r.State == RagdollState::Animated
                                 ? r.BlendSpeed * GameWorld::kFrame
                                 : r.BlendAmount + r.BlendSpeed * GameWorld::kFrame;
        for (const Tracked& t : tracked) {
            const Quaternion animated = instance.GetPose().local[static_cast<size_t>(t.index)].rotation;
            const float gap = Apart(animated, t.record->StoredRotation);
            largestGap = std::max(largestGap, gap);
            EXPECT_NEAR(Apart(t.bone->localRotation(), animated), weight * gap, 0.05f + 0.01f * gap)
                << t.bone->gameObject().name;
        }
    }
    EXPECT_GT(largestGap, 30) << "the rest pose differs from the get-up clip";
    // Once animated again the bones are the animator's pose, no trace of the rest pose.
    for (int frame = 0; frame < 3; ++frame) {
        s.w.Tick();
        for (const Tracked& t : tracked) {
            const RigidTransform& animated = instance.GetPose().local[static_cast<size_t>(t.index)];
            EXPECT_LT(Apart(t.bone->localRotation(), animated.rotation), 0.01f) << t.bone->gameObject().name;
            EXPECT_LT(Distance(t.bone->localPosition(), animated.position), 1e-5f)
                << t.bone->gameObject().name;
        }
    }
}

TEST(Ragdoll, StartingWhileDrivingLeavesTheVehicle) {
    RagdollCourse s;
    ThirdPersonController& c = *s.c;
    AdvancedRagdollController& r = *s.ragdoll;
    GameObject& car = s.w.world().CreateGameObject("Car");
    car.transform().SetPosition(Vector3(0, 0, 3));
    auto& body = car.AddComponent<Rigidbody>();
    body.SetIsKinematic(true);
    auto& vehicle = car.AddComponent<Vehicle>();
    vehicle.rb = &body;
    Ref<Transform>* points[] = {&vehicle.PlayerLocation, &vehicle.LeftHandPositionIK,
                                &vehicle.RightHandPositionIK, &vehicle.LeftFootPositionIK,
                                &vehicle.RightFootPositionIK};
    for (Ref<Transform>* point : points) {
        GameObject& o = s.w.world().CreateGameObject("Point", &car.transform());
        o.transform().SetLocalPosition(Vector3(-0.4f, 0.5f, 0));
        *point = &o.transform();
    }
    s.w.Tick(5);
    c.VehicleInArea = &vehicle;
    c.IsDriving = true;
    s.w.Tick(5);
    ASSERT_TRUE(vehicle.IsOn);

    r.State = RagdollState::Ragdolled;
    s.w.Tick();
    EXPECT_FALSE(c.IsDriving);
    EXPECT_FALSE(vehicle.IsOn);
    EXPECT_TRUE(c.DisableAllMove);
    EXPECT_FLOAT_EQ(c.VerticalY, 0);
    EXPECT_TRUE(r.RagdollEnabled);
    // The rider's body (a trigger without gravity) is a walker's again.
    EXPECT_FALSE(c.GetComponent<CapsuleCollider>()->isTrigger);
    EXPECT_TRUE(c.GetComponent<Rigidbody>()->useGravity);
    s.w.Tick(10);
    EXPECT_FALSE(vehicle.IsOn);

    // Up again, the character stands on the ground instead of sinking through it during the get-up.
    r.TimeToGetUp = 0.5f;
    s.w.Seconds(8);
    EXPECT_NE(r.State, RagdollState::Ragdolled);
    EXPECT_GT(c.transform().position().y, -0.1f);
}

// Thrown against a wall at the speed of a crash (a driver killed by a hard impact keeps the car's
// speed), no part of the body passes through it.
TEST(Ragdoll, ABodyThrownAtAWallAtVehicleSpeedStaysOnItsSide) {
    for (const float speed : {15.0f, 30.0f, 45.0f}) {
        SCOPED_TRACE(speed);
        RagdollCourse s;
        s.w.Box("Wall", Vector3(0, 1.5f, 1.5f), Vector3(6, 3, 0.5f), "Walls");
        AdvancedRagdollController& r = *s.ragdoll;
        s.w.Tick(5);
        r.State = RagdollState::Ragdolled;
        s.w.Tick();
        ASSERT_TRUE(r.RagdollEnabled);
        for (const auto& rb : r.RagdollBones)
            rb->SetVelocity(Vector3(0, 0, speed));
        s.w.Seconds(1);
        for (const auto& rb : r.RagdollBones)
            EXPECT_LT(rb->transform().position().z, 1.25f)
                << rb->gameObject().name << " went through the wall";
    }
}

} // namespace
} // namespace vorn::test
