// Destructible crate: what breaks it, what it leaves behind, and the pieces' start-up push.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/GameWorld.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "game/destruction/DestructibleObject.h"

namespace vorn::test {
namespace {

// Centre of the crate in the single-crate tests, and the base that the lane tests shift along Z
// and, where needed, upwards.
const Vector3 kCratePosition(3, 0.5f, 0);

// Gives each test its own headless world. The time scale is static and outlives that world, and a
// break can leave it at 0.1, so it is set back to 1 both before and after a test.
struct DestructionTest : ::testing::Test {
    GameWorld game;

    void SetUp() override { Time::SetTimeScale(1); }
    void TearDown() override { Time::SetTimeScale(1); }

    // Returns the live component so a test can change its switches before the first tick. The null
    // check is an EXPECT because gtest's ASSERT macros need a function returning void.
    DestructibleObject& SpawnCrate(Vector3 position = kCratePosition) {
        GameObject* crate = game.engine.levels().GetTemplate("DestructibleCrate");
        EXPECT_NE(crate, nullptr);
        auto& copy = game.world().Instantiate(*crate, position, QuaternionIdentity());
        return *copy.GetComponent<DestructibleObject>();
    }
    /// A light, gravity-free ball flying along +X into the crate at `target`.
    void Launch(const char* tag, float speed, Vector3 target = kCratePosition) {
        GameObject& ball = game.world().CreateGameObject("Ball");
        // The centre starts 0.75 m short of the target, so at 3 m/s the ball covers that distance
        // within 0.25 s, about 13 frames of 0.02 s.
        ball.transform().SetPosition(target - Vector3(0.75f, 0, 0));
        ball.tag = tag;
        ball.AddComponent<SphereCollider>().SetRadius(0.1f);
        auto& body = ball.AddComponent<Rigidbody>();
        body.useGravity = false;
        body.mass = 0.05f;
        body.SetVelocity(Vector3(speed, 0, 0));
    }
    // Holds raw pointers, so collect them after the last tick: an object destroyed in a later
    // frame would leave its pointer dangling.
    template <class T> std::vector<T*> Alive() {
        std::vector<T*> out;
        game.world().FindObjectsOfType<T>(out);
        return out;
    }
};

TEST_F(DestructionTest, BulletsAndFastBodiesBreakTheCrateSlowBodiesDoNot) {
    struct Case {
        const char* tag;
        // In m/s. 4.95 and 5.05 bracket the limit for an untagged body, while the bullet breaks
        // its crate at only 3.
        float speed;
        bool breaks;
        // Also set on the lane whose crate survives, so a slow motion started by a mere touch
        // would not go unnoticed there.
        bool slowMotion;
    };
    // One lane per case, far enough apart that pieces never cross lanes.
    const Case cases[] = {{"Bullet", 3, true, true},
                          {"Untagged", 3, false, true},
                          {"Untagged", 4.95f, false, false},
                          {"Untagged", 5.05f, true, false}};
    // A slow-motion break reaches for the orbit camera and logs an error without it.
    game.SpawnCamera();
    std::vector<Vector3> lanes;
    for (const Case& c : cases) {
        // Lanes lie at z = 0, 20, 40 and 60, so the 5 m search radius below can match an object to
        // one lane at most.
        const Vector3 at = kCratePosition + Vector3(0, 0, 20.0f * static_cast<float>(lanes.size()));
        lanes.push_back(at);
        SpawnCrate(at).DoSlowmotionWhenDestroy = c.slowMotion;
        Launch(c.tag, c.speed, at);
    }
    game.Tick(60);

    const auto crates = Alive<DestructibleObject>();
    const auto pieces = Alive<AddForceAndAngularVelocity>();
    for (size_t i = 0; i < lanes.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.speed));
        int cratesHere = 0, piecesHere = 0;
        for (const auto* crate : crates)
            cratesHere += Magnitude(crate->transform().position() - lanes[i]) < 5 ? 1 : 0;
        for (const auto* piece : pieces) {
            // A piece flung further than 5 m drops out of this lane's count and shows up as a
            // failed total of 8.
            if (Magnitude(piece->transform().position() - lanes[i]) > 5) continue;
            ++piecesHere;
            EXPECT_LT(Magnitude(piece->transform().position() - lanes[i]), 3.0f)
                << "pieces start in its place";
            EXPECT_GT(Magnitude(piece->GetComponent<Rigidbody>()->velocity()), 0.1f) << "pushed apart";
        }
        EXPECT_EQ(cratesHere, c.breaks ? 0 : 1);
        EXPECT_EQ(piecesHere, c.breaks ? 8 : 0);
    }
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.1f) << "slow motion started by the bullet's break only";
    // Two breaking lanes of 8 pieces each; a stray piece outside every lane's radius would still
    // be counted here.
    EXPECT_EQ(pieces.size(), 16u);
}

TEST_F(DestructionTest, ACrateWithItsOwnBodyJudgesTheStrikersSpeedNotTheClosingSpeed) {
    struct Case {
        const char* name;
        float crateMass, crateSpeed; ///< kg, m/s along +X (towards the box)
        float boxMass, boxSpeed;     ///< kg, m/s along -X (towards the crate)
        bool breaks;
    };
    // The 3 + 3 case closes at 6 m/s yet must hold, since the box itself does only 3. In the heavy
    // case a perfectly inelastic hit would leave both bodies at 20 * 5.5 / 420, about 0.26 m/s, so
    // the speed that counts is the one from before the contact.
    const Case cases[] = {
        {"a resting crate, a box at 4.5 m/s", 20, 0, 20, 4.5f, false},
        {"two boxes closing at 3 + 3 m/s", 20, 3, 20, 3, false},
        {"a heavy resting crate, a box at 5.5 m/s", 400, 0, 20, 5.5f, true},
        {"a crate fleeing at 3 m/s, a box chasing at 8 m/s", 20, -3, 20, 8, true},
    };
    // Refs read as null once their object is destroyed, which is how a break is detected after the
    // ticks.
    std::vector<Ref<GameObject>> crates;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Vector3 at = kCratePosition + Vector3(0, 5, 20.0f * static_cast<float>(i));
        DestructibleObject& crate = SpawnCrate(at);
        auto& body = crate.gameObject().AddComponent<Rigidbody>();
        // Without gravity on either body, both stay at the same height and meet head-on with no
        // ground in the scene.
        body.useGravity = false;
        body.mass = c.crateMass;
        body.SetVelocity(Vector3(c.crateSpeed, 0, 0));
        crates.emplace_back(&crate.gameObject());

        GameObject& box = game.world().CreateGameObject("Box");
        box.transform().SetPosition(at + Vector3(1.2f, 0, 0));
        box.AddComponent<BoxCollider>().SetSize(Vector3(0.3f));
        auto& boxBody = box.AddComponent<Rigidbody>();
        boxBody.useGravity = false;
        boxBody.mass = c.boxMass;
        boxBody.SetVelocity(Vector3(-c.boxSpeed, 0, 0));
    }
    // 0.6 s. The slowest pair closes at 4.5 m/s over less than 1.05 m, so it meets within about
    // 0.23 s.
    game.Tick(30);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(!crates[i], cases[i].breaks);
    }
}

TEST_F(DestructionTest, WithoutATemplateEveryHitWarnsAndTheCrateStays) {
    LogCapture log;
    game.SpawnCamera();
    DestructibleObject& crate = SpawnCrate();
    // Cleared on this copy before any frame runs, so the bullet's hit finds nothing to put in the
    // crate's place.
    crate.FracturedObject = nullptr;
    Launch("Bullet", 3);
    game.Tick(60);
    EXPECT_FALSE(crate.IsFractured);
    EXPECT_EQ(Alive<DestructibleObject>().size(), 1u);
    // At least one, not exactly one: the crate survives, so the ball may touch it more than once.
    EXPECT_GE(log.Count("There is no 'Fractured Object' linked in DestructibleCrate", LogLevel::Warning), 1);
}

// Builds a world per case instead of using the fixture, because each case needs a different set of
// camera and player.
TEST(Destruction, ASlowMotionWithoutItsCameraOrCharacterIsAMissingReferenceAfterTheBreak) {
    struct Case {
        bool camera, player, onDestroy, onJump;
        int errors;
    };
    const Case cases[] = {
        {false, true, true, false, 1}, // no orbit camera to slow down
        {true, false, false, true, 1}, // no character to ask whether it jumps
        {false, true, false, true, 0}, // a character on the ground: the camera is never needed
        {true, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "camera " << c.camera << " player " << c.player << " on destroy "
                                          << c.onDestroy << " on jump " << c.onJump);
        // An earlier case may have ended in slow motion, which would stretch this one.
        Time::SetTimeScale(1);
        GameWorld game;
        if (c.camera) game.SpawnCamera();
        if (c.player) {
            // The player needs footing: the third case relies on a character that is not jumping.
            game.Ground();
            game.SpawnPlayer(Vector3(0, 0, -6));
        }
        GameObject* crate = game.engine.levels().GetTemplate("DestructibleCrate");
        ASSERT_NE(crate, nullptr);
        auto& object = *game.world()
                            .Instantiate(*crate, kCratePosition + Vector3(0, 1, 0), QuaternionIdentity())
                            .GetComponent<DestructibleObject>();
        object.DoSlowmotionWhenDestroy = c.onDestroy;
        object.DoSlowmotionWhenPlayerIsJumping = c.onJump;
        game.Tick(2);
        // Starts after two settling frames, so that only messages from the hit and the break are
        // counted.
        LogCapture log;
        GameObject& ball = game.world().CreateGameObject("Ball");
        ball.transform().SetPosition(kCratePosition + Vector3(-0.75f, 1, 0));
        ball.tag = "Bullet";
        ball.AddComponent<SphereCollider>().SetRadius(0.1f);
        auto& body = ball.AddComponent<Rigidbody>();
        body.useGravity = false;
        body.mass = 0.05f;
        body.SetVelocity(Vector3(3, 0, 0));
        // The plain reference dangles once the crate is destroyed; this Ref turns null instead and
        // can still be tested.
        const Ref<DestructibleObject> intact(object);
        game.Tick(30);
        EXPECT_FALSE(intact) << "broken before the error";
        std::vector<AddForceAndAngularVelocity*> pieces;
        game.world().FindObjectsOfType<AddForceAndAngularVelocity>(pieces);
        // All 8 pieces must exist even in the cases that log an error, so the missing reference
        // may not cut the break short.
        EXPECT_EQ(pieces.size(), 8u);
        EXPECT_EQ(log.Count("missing reference in DestructibleObject", LogLevel::Error), c.errors);
        Time::SetTimeScale(1);
    }
}

TEST_F(DestructionTest, ForceIsAnImpulseInBodyAxesAndSpinIsSetInWorldAxes) {
    GameObject& o = game.world().CreateGameObject("Piece");
    o.SetActive(false); // the body takes its mass when it wakes
    o.transform().SetPosition(Vector3(0, 10, 0));
    o.transform().SetRotation(Euler(0, 90, 0));
    auto& body = o.AddComponent<Rigidbody>();
    body.useGravity = false;
    body.mass = 2;
    o.AddComponent<BoxCollider>();
    auto& push = o.AddComponent<AddForceAndAngularVelocity>();
    push.Force = Vector3(0, 0, 4);
    push.AngularVelocity = Vector3(0, 1.5f, 0);
    // Activated last, so that body and push start up with the mass, force and spin set above.
    o.SetActive(true);
    // One step is enough for the push to show, and leaves drag little time to alter the velocities
    // compared below.
    game.Tick(1);
    const Vector3 v = body.velocity();
    EXPECT_NEAR(v.x, 2, 1e-3) << "body forward is world +X after a 90 degree yaw; 4 N s over 2 kg";
    EXPECT_NEAR(v.z, 0, 1e-3);
    EXPECT_NEAR(body.angularVelocity().y, 1.5f, 0.01f) << "less one step of angular drag";
}

} // namespace
} // namespace vorn::test
