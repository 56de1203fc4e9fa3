// Scene utilities: timed destroy, deactivate and spawn, the Tab hide key, sliding doors, the
// shooting target and the rotator.

#include "engine/input/ScriptedInput.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/character/ThirdPersonController.h"
#include "game/utilities/AutoDestroy.h"
#include "game/utilities/AutoDisable.h"
#include "game/utilities/AutoInstantiate.h"
#include "game/utilities/HideUI.h"
#include "game/utilities/SciFiDoor.h"
#include "game/utilities/ShootTargetMovement.h"
#include "game/utilities/VornAutoRotator.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::test {
namespace {

// Runs small scene components in hand-built scenes, with physics and a scripted input device but
// no level. Each test sets a component's fields, ticks the engine by a fixed time step and
// compares transforms, active flags or object counts. Frame counts therefore convert directly to
// seconds, and timed checks stand a few frames either side of a deadline so that rounding cannot
// decide them. Cases that lay out different objects build a new scene, so nothing left over from
// one can affect the next.
constexpr float kFrame = 1.0f / 60.0f;

// The empty callbacks keep the player exactly where the test puts it, and no start-up code runs on
// an object that has none of a real character's other components.
class IdlePlayer : public ThirdPersonController {
public:
    void Awake() override {}
    void OnEnable() override {}
    void Start() override {}
    void Update() override {}
    void FixedUpdate() override {}
    void LateUpdate() override {}
};

// Compares axis by axis, so a failure shows which coordinate is off. The tolerance is absolute and
// applies to each axis alone, not to the distance.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct UtilityScene {
    UtilityScene() : engine(EngineSettings{true, false}) {
        engine.AddModule<PhysicsModule>(engine);
        engine.input().SetDevice(&device);
    }
    // The engine was given a pointer to device, which is declared after it and so destroyed first.
    // Detaching it here keeps the engine from holding a dangling pointer during its own
    // destruction.
    ~UtilityScene() { engine.input().SetDevice(nullptr); }
    World& world() { return engine.world(); }
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i)
            engine.Tick(dt);
    }
    Engine engine;
    ScriptedInputDevice device;
};

TEST(AutoDestroyAndDisable, ActAfterTheirDelay) {
    UtilityScene s;
    GameObject& doomed = s.world().CreateGameObject("Doomed");
    doomed.AddComponent<AutoDestroy>().SecondsToDestroy = 0.5f;
    GameObject& fading = s.world().CreateGameObject("Fading");
    fading.AddComponent<AutoDisable>().SecondsToDisable = 0.5f;
    s.Frames(27); // 0.45 s
    EXPECT_NE(s.world().Find("Doomed"), nullptr);
    EXPECT_TRUE(fading.activeSelf());
    // Makes 33 frames, or 0.55 s, three past the 30-frame deadline.
    s.Frames(6);
    EXPECT_EQ(s.world().Find("Doomed"), nullptr);
    EXPECT_FALSE(fading.activeSelf());
    // Find skips inactive objects, so the disabled one is checked through its reference; IsAlive
    // tells it from a destroyed one.
    EXPECT_TRUE(fading.IsAlive());
}

TEST(AutoInstantiate, SpawnsCopiesAtItsPoseOnceOrRepeatedly) {
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "repeat" : "once");
        UtilityScene s;
        GameObject& source = s.world().CreateGameObject("Source");
        // Copies are counted by this tag, which they take over from the source. The source stands
        // far away at (9, 9, 9), so a copy that kept its position would be noticed.
        source.tag = "Respawn";
        source.transform().SetPosition(Vector3(9, 9, 9));
        GameObject& parent = s.world().CreateGameObject("Parent");
        parent.transform().SetPosition(Vector3(1, 0, 0));
        GameObject& spawner = s.world().CreateGameObject("Spawner", &parent.transform());
        // The parent's (1, 0, 0) plus this local offset gives the world position (1, 2, 0)
        // expected of the copy. Using the local position by mistake would give (0, 2, 0).
        spawner.transform().SetLocalPosition(Vector3(0, 2, 0));
        // A quarter turn about Y carries forward from +Z to +X, which the copy must share.
        spawner.transform().SetRotation(Euler(0, 90, 0));
        auto& spawn = spawner.AddComponent<AutoInstantiate>();
        EXPECT_FLOAT_EQ(spawn.TimeToSpawn, 2.0f);
        EXPECT_FLOAT_EQ(spawn.RepeatingTime, 1.0f);
        spawn.Prefab = &source;
        spawn.TimeToSpawn = 1.0f;
        spawn.RepeatingTime = 0.5f;
        spawn.Repeat = repeat;
        std::vector<GameObject*> found;
        // Refills found and returns its size less one, because the source carries the tag too.
        auto copies = [&] {
            found.clear();
            s.world().FindGameObjectsWithTag("Respawn", found);
            return static_cast<int>(found.size()) - 1;
        };
        s.Frames(54); // 0.9 s
        EXPECT_EQ(copies(), 0);
        s.Frames(12); // 1.1 s
        ASSERT_EQ(copies(), 1);
        // Relies on the search listing the source before the copy.
        GameObject* copy = found.back();
        ExpectNear(copy->transform().position(), Vector3(1, 2, 0));
        ExpectNear(copy->transform().forward(), Vector3(1, 0, 0));
        EXPECT_EQ(copy->transform().parent(), nullptr);
        s.Frames(60); // 2.1 s
        // Repeats fall at 1.0, 1.5 and 2.0 s, so three copies exist at 2.1 s; the next is due at
        // 2.5 s.
        EXPECT_EQ(copies(), repeat ? 3 : 1);
    }
}

TEST(HideUI, TabTogglesTheTarget) {
    UtilityScene s;
    GameObject& panel = s.world().CreateGameObject("Panel");
    // The component sits on a separate object, so hiding the panel does not switch off what has to
    // show it again.
    s.world().CreateGameObject("Keys").AddComponent<HideUI>().target = &panel;
    s.Frames(1);
    for (bool expected : {false, true}) {
        s.device.Press(KeyCode::Tab);
        s.Frames(3); // held: one toggle per press
        s.device.Release(KeyCode::Tab);
        // A frame with the key up lets the next Press count as a new one.
        s.Frames(1);
        EXPECT_EQ(panel.activeSelf(), expected);
    }
}

TEST(SciFiDoor, OpensStrictlyInsideTheDistanceAndClosesWhenLeft) {
    struct Case {
        float playerDistance;
        bool opens;
    };
    for (const Case c : {Case{4.9f, true}, Case{5.0f, false}}) {
        SCOPED_TRACE(c.playerDistance);
        UtilityScene s;
        GameObject& frame = s.world().CreateGameObject("Door");
        frame.transform().SetPosition(Vector3(10, 0, 0));
        // Turned a quarter round: the wings' right axis is world -Z, which a wrong axis would miss.
        Transform& left = s.world().CreateGameObject("Left").transform();
        Transform& right = s.world().CreateGameObject("Right").transform();
        left.SetPositionAndRotation(Vector3(10, 0, 0.5f), Euler(0, 90, 0));
        right.SetPositionAndRotation(Vector3(10, 0, -0.5f), Euler(0, 90, 0));
        auto& door = frame.AddComponent<SciFiDoor>();
        EXPECT_FLOAT_EQ(door.PlayerDistanceToOpen, 5.0f);
        EXPECT_FLOAT_EQ(door.DoorMovementLenght, 2.0f);
        EXPECT_FLOAT_EQ(door.DoorSpeed, 8.0f);
        door.LeftDoor = &left;
        door.RightDoor = &right;
        GameObject& player = s.world().CreateGameObject("Player");
        player.AddComponent<IdlePlayer>();
        // The door is at x = 10, so 4.9 puts the player at x = 5.1, just inside the limit, and 5.0
        // puts it exactly on the limit, where the door must stay shut.
        player.transform().SetPosition(Vector3(10 - c.playerDistance, 0, 0));

        s.Frames(1);
        const Vector3 leftMoved = left.position() - Vector3(10, 0, 0.5f);
        // The first frame covers speed times frame time of the 2 m travel: 2 * 8 / 60 is about
        // 0.27 m. A jump would show the full 2 m.
        EXPECT_NEAR(Distance(leftMoved, Vector3(0.0f)), c.opens ? 2.0f * 8.0f * kFrame : 0.0f,
                    1e-3f); // eased, not jumped
        s.Frames(120);
        // The left wing slides from z = 0.5 by 2 m to 2.5 and the right one mirrors it. Easing
        // only approaches the end, so two seconds are allowed for the remainder to fall below the
        // tolerance.
        ExpectNear(left.position(), c.opens ? Vector3(10, 0, 2.5f) : Vector3(10, 0, 0.5f));
        ExpectNear(right.position(), c.opens ? Vector3(10, 0, -2.5f) : Vector3(10, 0, -0.5f));

        player.transform().SetPosition(Vector3(30, 0, 0));
        s.Frames(120);
        ExpectNear(left.position(), Vector3(10, 0, 0.5f));
        ExpectNear(right.position(), Vector3(10, 0, -0.5f));
    }
}

TEST(ShootTargetMovement, TurnsAtObstaclesAndKeepsGoingWhenBoxedIn) {
    struct Case {
        const char* name;
        bool wallRight, wallLeft, movesRight;
    };
    // movesRight is the direction after one frame. An unobstructed target goes left, a wall on
    // either side alone sends it right, and walls on both sides leave it going left.
    const Case cases[] = {
        {"open", false, false, false},
        {"wall right", true, false, true},
        {"wall left", false, true, true},
        {"boxed in", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UtilityScene s;
        // Walls 0.4 m either side of the probe's origin, which sits half a metre above the target.
        auto wall = [&](float x) {
            GameObject& w = s.world().CreateGameObject("Wall");
            w.transform().SetPosition(Vector3(x, 0.5f, 0));
            w.AddComponent<BoxCollider>().SetSize(Vector3(0.2f, 0.2f, 0.2f));
        };
        // A centre at 0.5 less half the 0.2 m box puts the near face at 0.4.
        if (c.wallRight) wall(0.5f);
        if (c.wallLeft) wall(-0.5f);
        s.Frames(2); // physics has seen the walls
        // Created after the physics frames, so the target has neither moved nor turned before the
        // single measured frame.
        GameObject& target = s.world().CreateGameObject("Target");
        auto& mover = target.AddComponent<ShootTargetMovement>();
        EXPECT_FLOAT_EQ(mover.Speed, 3.0f);
        s.Frames(1); // one frame only: next to a wall the direction flips every frame
        EXPECT_EQ(mover.movingRight(), c.movesRight);
        // One frame at 3 m/s is 0.05 m. The sign must already match the new direction, so the turn
        // takes effect before the move.
        EXPECT_NEAR(target.transform().position().x, (c.movesRight ? 3.0f : -3.0f) * kFrame, 1e-4f);
    }
}

TEST(VornAutoRotator, SpinsInItsOwnOrTheWorldFrame) {
    for (Space space : {Space::Self, Space::World}) {
        SCOPED_TRACE(space == Space::Self ? "self" : "world");
        UtilityScene s;
        GameObject& spinner = s.world().CreateGameObject("Spinner");
        spinner.transform().SetRotation(Euler(0, 0, 90)); // rolled: its up axis lies along world X
        auto& rotator = spinner.AddComponent<VornAutoRotator>();
        EXPECT_FLOAT_EQ(rotator.Speed, 1.0f);
        EXPECT_EQ(rotator.Space, Space::Self);
        rotator.Speed = 2;
        // The axis holds degrees per second and Speed multiplies it: 90 * 2 is 180 degrees a
        // second, or 90 in half a second.
        rotator.RotateAxis = Vector3(0, 90, 0);
        rotator.Space = space;
        s.Frames(30); // 0.5 s: a quarter turn
        const Vector3 forward = spinner.transform().forward();
        // The roll leaves forward on +Z. A quarter turn about world Y takes it to +X, while one
        // about the spinner's own up axis, lying along X, takes it to vertical; either sign of y
        // is accepted there.
        if (space == Space::World)
            ExpectNear(forward, Vector3(1, 0, 0));
        else
            EXPECT_NEAR(std::abs(forward.y), 1.0f, 1e-3f);
    }
}

} // namespace
} // namespace vorn::test
