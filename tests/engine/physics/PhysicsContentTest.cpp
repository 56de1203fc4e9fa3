/*
 * Checks that physics components work when they come from content: level text, templates, and
 * objects that exist before the physics module does. The tests load or build objects, let the
 * engine run, then compare component fields, joint and body links, and resting positions. Object
 * references are given by name in the text and must end up pointing at the Rigidbody of the right
 * object, including the right copy of a template.
 */
#include "PhysicsScene.h"

namespace vorn::test {
namespace {

// The numbers here feed the checks below. The Lamp at y = 3 with its anchor 1 above puts the hinge
// at y = 4, exactly on the Anchor. The Wheel has no Rigidbody of its own and sits under the Cart.
// Its friction block gives only the stiffness, so the other fields show whether defaults survive a
// partial block.
constexpr const char* kLevel = R"({ "objects": [
  { "name": "Ground", "position": [0, -0.5, 0],
    "components": [ { "type": "BoxCollider", "size": [40, 1, 40] } ] },
  { "name": "Anchor", "position": [0, 4, 0],
    "components": [ { "type": "Rigidbody", "isKinematic": true }, { "type": "SphereCollider", "radius": 0.1 } ] },
  { "name": "Lamp", "position": [0, 3, 0],
    "components": [ { "type": "Rigidbody", "mass": 2, "angularDrag": 1, "collisionDetectionMode": "Continuous" },
                    { "type": "CapsuleCollider", "radius": 0.2, "height": 1, "direction": 1 },
                    { "type": "HingeJoint", "connectedBody": "Anchor", "anchor": [0, 1, 0], "axis": [0, 0, 1],
                      "useLimits": true, "min": -30, "max": 30 } ] },
  { "name": "Cart", "position": [5, 1, 0],
    "components": [ { "type": "Rigidbody", "mass": 300, "constraints": 112 },
                    { "type": "BoxCollider", "size": [1, 0.4, 2] } ] },
  { "name": "Wheel", "parent": "Cart", "position": [0, -0.1, 0.8],
    "components": [ { "type": "WheelCollider", "radius": 0.3, "brakeTorque": 500,
                      "suspensionSpring": { "spring": 20000, "damper": 2000, "targetPosition": 0.5 },
                      "sidewaysFriction": { "stiffness": 2 } } ] }
] })";

TEST(PhysicsContent, LevelsSetPhysicsFieldsByName) {
    PhysicsScene s;
    // The load result converts to false on success, hence ASSERT_FALSE.
    ASSERT_FALSE(s.engine.levels().LoadLevelText(kLevel, "test.json", "Test"));
    GameObject* lamp = s.world().Find("Lamp");
    ASSERT_NE(lamp, nullptr);
    auto* rb = lamp->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->collisionDetectionMode, CollisionDetectionMode::Continuous);
    auto* hinge = lamp->GetComponent<HingeJoint>();
    // The text holds only the name "Anchor"; loading must turn it into that object's Rigidbody.
    EXPECT_EQ(hinge->connectedBody.get(), s.world().Find("Anchor")->GetComponent<Rigidbody>());
    auto* wheel = s.world().Find("Wheel")->GetComponent<WheelCollider>();
    EXPECT_EQ(wheel->suspensionSpring.spring, 20000.0f);
    EXPECT_EQ(wheel->sidewaysFriction.stiffness, 2.0f);
    EXPECT_EQ(wheel->sidewaysFriction.extremumSlip, 0.2f); // defaults kept for fields not given

    // The lamp hangs from the anchor: it swings within its limits but does not fall.
    rb->SetVelocity({3, 0, 0});
    // At 3 m/s a point mass 1 m below the hinge would rise about 0.46 m, a swing of some 57
    // degrees, so the push is enough to reach the 30 degree limit.
    s.Seconds(2.0f);
    EXPECT_NEAR(glm::distance(lamp->transform().TransformPoint({0, 1, 0}), Vector3(0, 4, 0)), 0.0f, 0.05f);
    // One degree of slack beyond the limit of 30; the next check shows that the lamp did turn.
    EXPECT_LT(std::fabs(hinge->angle()), 31.0f);
    EXPECT_NE(hinge->angle(), 0.0f);
    // The cart rests on its box (the single wheel's spring alone cannot hold it level).
    GameObject* cart = s.world().Find("Cart");
    // The box is 0.4 high, so resting on the ground puts its centre near 0.2.
    EXPECT_LT(cart->transform().position().y, 0.3f);
    EXPECT_NEAR(Angle(cart->transform().rotation(), QuaternionIdentity()), 0.0f, 0.5f); // rotation frozen
    // With the cart at 0.2 the wheel's origin is about 0.1 above the ground, well within its
    // radius of 0.3.
    EXPECT_TRUE(wheel->isGrounded());

    // Loading the level again replaces every body: nothing is left over from the old objects.
    const int bodies = s.physics.world().BodyCount();
    // Ground, Anchor, Lamp and Cart make the four; the Wheel adds none.
    EXPECT_EQ(bodies, 4);
    ASSERT_FALSE(s.engine.levels().LoadLevelText(kLevel, "test.json", "Test"));
    s.Steps(1);
    // Old bodies left behind would raise the count, up to 8 if none had gone.
    EXPECT_EQ(s.physics.world().BodyCount(), bodies);
}

TEST(PhysicsContent, CopiesOfATemplateGetTheirOwnBodiesAndJoints) {
    PhysicsScene s;
    ASSERT_FALSE(s.engine.levels().AddTemplateText(R"({ "objects": [
      { "name": "Chain", "components": [ { "type": "Rigidbody", "isKinematic": true },
                                         { "type": "SphereCollider", "radius": 0.1 } ] },
      { "name": "Link", "parent": "Chain", "position": [0, -1, 0],
        "components": [ { "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.2 },
                        { "type": "FixedJoint", "connectedBody": "Chain" } ] } ] })",
                                                   "chain.json", "Chain"));
    GameObject* source = s.engine.levels().GetTemplate("Chain");
    ASSERT_NE(source, nullptr);
    GameObject& a = s.world().Instantiate(*source, {0, 5, 0}, QuaternionIdentity());
    GameObject& b = s.world().Instantiate(*source, {3, 5, 0}, QuaternionIdentity());
    s.Seconds(1.0f);
    for (GameObject* chain : {&a, &b}) {
        Transform* link = chain->transform().GetChild(0);
        // Each copy's joint must hold to the Chain in the same copy, not to the template's or the
        // other copy's.
        EXPECT_EQ(link->gameObject().GetComponent<FixedJoint>()->connectedBody.get(),
                  chain->GetComponent<Rigidbody>());
        // The Chain is kinematic and stays put. Without a working joint the Link would have fallen
        // about 4.9 m in this second.
        ExpectNear(link->position(), chain->transform().position() + Vector3(0, -1, 0), 0.02f);
    }
    EXPECT_NE(a.GetComponent<Rigidbody>()->bodyId(), b.GetComponent<Rigidbody>()->bodyId());
}

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

TEST(PhysicsContent, ModuleReadsTheProjectMatrixAndAdoptsEarlierComponents) {
    Engine engine; // loads the project's layer names and input settings
    GameObject& ground = engine.world().CreateGameObject("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    // One unit thick and centred at y = -0.5, so the top surface is at y = 0.
    ground.AddComponent<BoxCollider>().SetSize({20, 1, 20});
    ground.SetLayer(LayerMask::NameToLayer("Terrain"));
    GameObject& bone = engine.world().CreateGameObject("Bone");
    bone.transform().SetPosition({0, 1, 0});
    bone.SetLayer(LayerMask::NameToLayer("Ragdoll"));
    bone.AddComponent<SphereCollider>();
    bone.AddComponent<Rigidbody>();
    GameObject& player = engine.world().CreateGameObject("Player");
    player.transform().SetPosition({0, 3, 0});
    player.SetLayer(LayerMask::NameToLayer("Player"));
    player.AddComponent<SphereCollider>();
    player.AddComponent<Rigidbody>();

    // The colliders and bodies above were added with no module to register with, so it has to pick
    // them up here, along with the layers already set on their objects.
    PhysicsModule& physics = engine.AddModule<PhysicsModule>(engine); // after the objects
    EXPECT_FALSE(physics.collisionMatrix().Collides(LayerMask::NameToLayer("Ragdoll"),
                                                    LayerMask::NameToLayer("Player")));
    // The static call asks the opposite question, so true here means the two layers do not
    // collide.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(13, 10));
    for (int i = 0; i < 100; ++i)
        engine.Tick(0.02f);
    // Both rest on the terrain; the player fell through the ragdoll bone it may not touch.
    EXPECT_NEAR(bone.transform().position().y, 0.5f, 0.03f);
    // The player starts directly above the bone. Had they collided, it would have come to rest on
    // top, near y = 1.5, instead of at its own radius of 0.5.
    EXPECT_NEAR(player.transform().position().y, 0.5f, 0.03f);
}

} // namespace
} // namespace vorn::test
