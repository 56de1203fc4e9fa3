/*
 * Builds ragdolls on a hand-made skeleton of bone transforms and checks how they move, both
 * simulated and kinematic. Skeleton creates the bones, RagdollBuilder::Build gives them bodies,
 * colliders and joints, and the tests then step the scene and read the results back from the bone
 * transforms. The ground must exist before the steps, since the checks expect the bones to end up
 * lying on it.
 */
#include "PhysicsScene.h"

#include <cmath>

namespace vorn::test {
namespace {

using B = RagdollBone;

/// A 1.7 m humanoid of nested bone transforms, standing with its feet just above the ground.
struct Skeleton {
    RagdollBuilder::Bones bones{};
    // The hips have no parent and are left out. The joint check compares against these.
    std::vector<std::pair<B, Vector3>> offsets; ///< bone -> local position under its parent bone

    Skeleton(World& world, Vector3 hips) {
        // Returns the new transform so that it can serve as parent for the next bones, which is
        // why parents are made before their children. The root has no local offset and is placed
        // in the world at `hips` instead.
        auto bone = [&](B b, Transform* parent, Vector3 local) {
            GameObject& o = world.CreateGameObject("Bone" + std::to_string(int(b)), parent);
            o.transform().SetLocalPosition(local);
            if (!parent) o.transform().SetPosition(hips);
            bones[std::size_t(b)] = &o.transform();
            if (parent) offsets.push_back({b, local});
            return &o.transform();
        };
        // With the hips at y = 1 the spine is at 1.15, the chest at 1.35, the head at 1.6 and the
        // lower legs start at 0.5.
        Transform* h = bone(B::Hips, nullptr, {});
        Transform* spine = bone(B::Spine, h, {0, 0.15f, 0});
        Transform* chest = bone(B::Chest, spine, {0, 0.2f, 0});
        bone(B::Head, chest, {0, 0.25f, 0});
        Transform* la = bone(B::LeftUpperArm, chest, {-0.2f, 0.15f, 0});
        bone(B::LeftLowerArm, la, {-0.28f, 0, 0});
        Transform* ra = bone(B::RightUpperArm, chest, {0.2f, 0.15f, 0});
        bone(B::RightLowerArm, ra, {0.28f, 0, 0});
        Transform* ll = bone(B::LeftUpperLeg, h, {-0.1f, -0.05f, 0});
        bone(B::LeftLowerLeg, ll, {0, -0.45f, 0});
        Transform* rl = bone(B::RightUpperLeg, h, {0.1f, -0.05f, 0});
        bone(B::RightLowerLeg, rl, {0, -0.45f, 0});
    }
    Transform* operator[](B b) const { return bones[std::size_t(b)]; }
};

TEST(Ragdoll, CollapsesAndSettlesWithoutExploding) {
    PhysicsScene s;
    s.Ground();
    Skeleton sk(s.world(), {0, 1.0f, 0});
    Ragdoll ragdoll;
    ASSERT_TRUE(RagdollBuilder::Build(sk.bones, ragdoll));
    float total = 0.0f;
    for (int i = 0; i < kRagdollBoneCount; ++i) {
        ASSERT_NE(ragdoll.bodies[std::size_t(i)], nullptr);
        ASSERT_NE(ragdoll.colliders[std::size_t(i)], nullptr);
        total += ragdoll.bodies[std::size_t(i)]->mass;
        // A joint ties a bone to its parent, so the hips are the one bone without.
        EXPECT_EQ(ragdoll.joints[std::size_t(i)] != nullptr, i != int(B::Hips));
    }
    EXPECT_NEAR(total, 70.0f, 0.01f);
    ragdoll.body(B::Chest)->AddForce({0, 0, 300}, ForceMode::Impulse); // push it over

    s.Seconds(5.0f);
    for (int i = 0; i < kRagdollBoneCount; ++i) {
        SCOPED_TRACE(i);
        const Vector3 p = sk.bones[std::size_t(i)]->position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        // Allows a bone to sink 2 cm below the ground's top at y = 0.
        EXPECT_GT(p.y, -0.02f);
        EXPECT_LT(p.y, 0.6f); // lying down
        EXPECT_LT(ragdoll.bodies[std::size_t(i)]->speed(), 0.1f);
    }
    // Joints held: each bone is still where its parent's frame puts it.
    for (const auto& [bone, local] : sk.offsets) {
        SCOPED_TRACE(int(bone));
        const Transform* t = sk[bone];
        // A local position is measured in the parent's frame, so it stays the same however the
        // ragdoll has fallen. A change means that the joint was pulled apart, and 5 cm is the most
        // allowed.
        EXPECT_LT(glm::distance(t->localPosition(), local), 0.05f);
    }
}

TEST(Ragdoll, KinematicRagdollFollowsTheSkeletonUntilReleased) {
    PhysicsScene s;
    s.Ground();
    Skeleton sk(s.world(), {0, 1.0f, 0});
    Ragdoll ragdoll;
    RagdollSettings settings;
    settings.kinematic = true;
    settings.layer = 13;
    ASSERT_TRUE(RagdollBuilder::Build(sk.bones, ragdoll, settings));
    EXPECT_EQ(sk[B::Head]->gameObject().layer(), 13);
    s.Seconds(0.5f);
    // Half a second of gravity has passed, and a kinematic ragdoll must not have dropped.
    EXPECT_NEAR(sk[B::Hips]->position().y, 1.0f, 1e-5f);
    // Animation moves the bones: the bodies follow (rays find the head where the bone is).
    sk[B::Hips]->SetPosition({3, 1.0f, 0});
    // Moving the hips carried the nested bones along; the bodies get one step to follow before the
    // ray is cast.
    s.Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, ragdoll.colliders[std::size_t(B::Head)]);
    // From here the bodies drive the bones, and the head falls from 1.6 to below 0.6.
    ragdoll.SetKinematic(false);
    s.Seconds(2.0f);
    EXPECT_LT(sk[B::Head]->position().y, 0.6f);

    LogCapture log;
    // Value-initialised, so each bone pointer is null.
    RagdollBuilder::Bones none{};
    Ragdoll nothing;
    EXPECT_FALSE(RagdollBuilder::Build(none, nothing));
    EXPECT_TRUE(log.Contains("RagdollBuilder: the skeleton has no Hips bone"));
}

} // namespace
} // namespace vorn::test
