/*
 * Checks the transform tree: composing local poses into world poses, reparenting, mapping points
 * and directions, looking at a target, and finding children. Results are read straight after the
 * setters with no frame ticked, so poses must be current at once. ExpectNear compares vectors
 * component by component within a small tolerance.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"

namespace vorn::test {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, WorldPoseComposesDownTheTreeAndReparentingKeepsIt) {
    SceneTest t;
    Transform& parent = t.world().CreateGameObject("P").transform();
    Transform& child = t.world().CreateGameObject("C", &parent).transform();
    parent.SetPosition({1, 0, 0});
    parent.SetRotation(Euler(0, 90, 0)); // parent forward is world +X
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({0, 0, 1});
    // The local offset (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by the
    // parent's (1, 0, 0), giving (3, 0, 0).
    ExpectNear(child.position(), {3, 0, 0});
    ExpectNear(child.forward(), {1, 0, 0});
    ExpectNear(child.lossyScale(), {2, 2, 2});

    child.SetParent(nullptr, true);
    ExpectNear(child.position(), {3, 0, 0});
    // With no parent left, the inherited scale of 2 has to move into the local scale to keep the
    // size.
    ExpectNear(child.localScale(), {2, 2, 2});
    child.SetParent(&parent, false);
    ExpectNear(child.localPosition(), {3, 0, 0}); // without keeping the world pose the local pose stays

    child.SetParent(&parent, true);
    parent.SetParent(&child); // a cycle is refused
    EXPECT_EQ(parent.parent(), nullptr);
}

TEST(Transform, PointsAndDirectionsRoundTrip) {
    SceneTest t;
    Transform& tr = t.world().CreateGameObject("T").transform();
    tr.SetPositionAndRotation({0, 2, 0}, Euler(30, 45, 0));
    tr.SetLocalScale({1, 2, 1});
    Vector3 p{0.3f, -1, 2};
    ExpectNear(tr.InverseTransformPoint(tr.TransformPoint(p)), p);
    ExpectNear(tr.InverseTransformDirection(tr.TransformDirection(p)), p);
    ExpectNear(tr.TransformDirection({0, 0, 1}), tr.forward());
    // Scale counts for vectors: y is scaled by 2, so the result is twice the unit up vector.
    ExpectNear(tr.TransformVector({0, 1, 0}), tr.up() * 2.0f);
}

TEST(Transform, LookAtTurnsForwardToTheTarget) {
    SceneTest t;
    Transform& tr = t.world().CreateGameObject("T").transform();
    tr.SetPosition({1, 1, 1});
    tr.LookAt(Vector3(1, 1, -4));
    // The target lies at (0, 0, -5) from the position, which normalises to (0, 0, -1).
    ExpectNear(tr.forward(), {0, 0, -1});
    ExpectNear(tr.up(), {0, 1, 0});
}

TEST(Transform, ChildrenKeepTheirOrderAndCanBeFoundByPath) {
    SceneTest t;
    Transform& root = t.world().CreateGameObject("Root").transform();
    Transform& a = t.world().CreateGameObject("A", &root).transform();
    Transform& b = t.world().CreateGameObject("B", &root).transform();
    Transform& deep = t.world().CreateGameObject("Deep", &b).transform();
    EXPECT_EQ(root.GetChild(0), &a);
    EXPECT_EQ(root.GetChild(1), &b);
    EXPECT_EQ(b.GetSiblingIndex(), 1);
    EXPECT_EQ(root.Find("B/Deep"), &deep);
    EXPECT_EQ(root.Find("A/Deep"), nullptr);
    EXPECT_EQ(root.FindDeep("Deep"), &deep);
    // Read before the move, since the test compares versions; "Deep" is two levels below the root
    // that moves.
    uint32_t before = deep.poseVersion();
    root.SetPosition({0, 1, 0});
    EXPECT_NE(deep.poseVersion(), before) << "a parent's move counts as a change of its descendants";
}

} // namespace
} // namespace vorn::test
