/*
 * Drives the engine frame by frame with fixed time steps and checks what ran, and when. Recorder
 * components write each hook they receive to the shared HookLog(), which the tests read back in
 * order. The cases go from the order of hooks within a frame, through fixed steps and missing
 * references, to named timers and coroutines. Expected counts follow from the frame length given
 * to Frames() or Tick(), multiplied by the time scale.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"

namespace vorn::test {
namespace {

// Picks one object's entries from the shared log and strips its name. The dot belongs to the
// prefix, so "A" does not also match an object called "AB", and rfind from position 0 accepts a
// match only at the very start.
std::vector<std::string> Only(const std::string& object) {
    std::vector<std::string> out;
    for (auto& s : HookLog())
        if (s.rfind(object + ".", 0) == 0) out.push_back(s.substr(object.size() + 1));
    return out;
}

TEST(FrameLoop, HooksRunInFrameOrderWithStartBeforeAnyUpdate) {
    SceneTest t;
    t.world().CreateGameObject("A").AddComponent<Recorder>();
    t.Frames(1, 0.02f);
    EXPECT_EQ(Only("A"), (std::vector<std::string>{"Awake", "OnEnable", "Start", "FixedUpdate", "Update",
                                                   "LateUpdate"}));
}

class Spawner : public Behaviour {
public:
    void Update() override {
        // Without the flag a new "Late" would appear every frame and their hooks would mix in the
        // log, since Only() goes by name.
        if (!spawned) gameObject().world().CreateGameObject("Late").AddComponent<Recorder>();
        spawned = true;
    }
    bool spawned = false;
};

TEST(FrameLoop, ObjectsCreatedDuringUpdateStartNextFrame) {
    SceneTest t;
    t.world().CreateGameObject("Spawner").AddComponent<Spawner>();
    t.Frames(1, 0.01f); // no fixed step in the first frame
    EXPECT_EQ(Only("Late"), (std::vector<std::string>{"Awake", "OnEnable"}));
    // The second 0.01 s brings the total to 0.02 s, enough for a fixed step, and Start has to come
    // before it.
    t.Frames(1, 0.01f);
    EXPECT_EQ(Only("Late"), (std::vector<std::string>{"Awake", "OnEnable", "Start", "FixedUpdate", "Update",
                                                      "LateUpdate"}));
}

TEST(FrameLoop, FixedStepsFollowAccumulatedScaledTime) {
    struct Case {
        float timeScale, fixedStep, dt;
        int frames, expectedSteps;
    };
    // Steps are frames * dt * timeScale / fixedStep, rounded down. The third case is 30 / 30 * 0.5
    // = 0.5 s, which makes 25 steps of 0.02; the hitch is 2 * 1/3 = 0.667 s, which makes 33.
    const Case cases[] = {
        {1.0f, 0.02f, 1.0f / 60, 60, 50},
        {0.1f, 0.002f, 1.0f / 60, 60, 50}, // slow motion: the step shrinks with the scale
        {0.5f, 0.02f, 1.0f / 30, 30, 25},
        {0.0f, 0.02f, 1.0f / 60, 60, 0}, // paused
        {1.0f, 0.02f, 0.5f, 2, 33},      // a hitch counts as a third of a second
    };
    for (const Case& c : cases) {
        // A new engine for each case, so that no leftover time from the one before adds a step.
        SceneTest t;
        t.engine.time().timeScale = c.timeScale;
        t.engine.time().fixedDeltaTime = c.fixedStep;
        int steps = 0;
        for (int i = 0; i < c.frames; ++i) {
            t.engine.Tick(c.dt);
            steps += t.engine.lastFixedSteps();
        }
        EXPECT_EQ(steps, c.expectedSteps) << "scale " << c.timeScale << " step " << c.fixedStep;
    }
}

TEST(FrameLoop, MissingReferenceIsLoggedEachFrameAndTheSceneGoesOn) {
    SceneTest t;
    LogCapture log;
    GameObject& broken = t.world().CreateGameObject("Broken");
    broken.AddComponent<Linker>(); // Target never assigned
    auto& healthy = t.world().CreateGameObject("Healthy").AddComponent<Recorder>();
    t.Frames(3);
    EXPECT_EQ(log.Count("missing reference in Linker on 'Broken' during Update"), 3);
    EXPECT_EQ(healthy.Counter, 3);

    // A reference that was set and whose target died reads as destroyed.
    GameObject& target = t.world().CreateGameObject("Target");
    broken.GetComponent<Linker>()->Target = &target;
    t.Frames(1);
    EXPECT_EQ(broken.GetComponent<Linker>()->UpdatesWithTarget, 1);
    t.world().DestroyImmediate(target);
    // Clears the earlier messages, so the count belongs to the one frame after the target died.
    log.Clear();
    t.Frames(1);
    EXPECT_EQ(log.Count("has been destroyed"), 1);
    // Three frames, then one with the target set and one after its death: the healthy object
    // missed none.
    EXPECT_EQ(healthy.Counter, 5);
}

TEST(FrameLoop, NamedTimersRunInScaledTimeAndCanBeCancelled) {
    SceneTest t;
    auto& r = t.world().CreateGameObject("T").AddComponent<Recorder>();
    t.Frames(1, 0.1f);
    r.Invoke("Ping", 0.25f);
    EXPECT_TRUE(r.IsInvoking("Ping"));
    // Two frames reach 0.2 s, short of the 0.25 s delay; the third reaches 0.3 s and makes the
    // call.
    t.Frames(2, 0.1f);
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "T.Ping"), 0);
    t.Frames(1, 0.1f);
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "T.Ping"), 1);
    EXPECT_FALSE(r.IsInvoking("Ping"));

    HookLog().clear();
    r.InvokeRepeating("Ping", 0, 0.2f);
    t.engine.time().timeScale = 0.5f; // 0.05 game seconds per 0.1 s frame
    t.Frames(8, 0.1f);                // 0.4 game seconds: calls at 0, 0.2, 0.4
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "T.Ping"), 3);
    r.CancelInvoke("Ping");
    EXPECT_FALSE(r.IsInvoking());
    // Ten more frames are 0.5 game seconds, in which the timer would have called again had it not
    // been cancelled.
    t.Frames(10, 0.1f);
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "T.Ping"), 3);

    LogCapture log;
    r.Invoke("NoSuchMethod", 1);
    // No frame has run since Invoke(), so the unknown name is reported at the call and not when
    // the delay is over.
    EXPECT_TRUE(log.Contains("has no method 'NoSuchMethod'"));
}

class Waiter : public Behaviour {
public:
    std::vector<std::string> events;
    // The body runs up to its first co_await inside StartCoroutine(), which is why "started" is
    // logged before "late update".
    Routine AfterFrame() {
        events.push_back("started");
        co_await WaitForEndOfFrame{};
        events.push_back("end of frame " + std::to_string(Time::frameCount()));
        co_await WaitForSeconds{0.5f};
        events.push_back("after seconds at frame " + std::to_string(Time::frameCount()));
    }
    void LateUpdate() override {
        if (Time::frameCount() == 1) {
            StartCoroutine(AfterFrame());
            events.push_back("late update");
        }
    }
};

TEST(FrameLoop, RoutinesWaitForTheEndOfTheFrameAndForScaledSeconds) {
    SceneTest t;
    auto& w = t.world().CreateGameObject("W").AddComponent<Waiter>();
    t.Frames(1, 0.1f);
    EXPECT_EQ(w.events, (std::vector<std::string>{"started", "late update", "end of frame 1"}));
    // The half second starts at the end of frame 1. Frames 2 to 5 add up to 0.4 s, and frame 6
    // completes it.
    t.Frames(4, 0.1f);
    EXPECT_EQ(w.events.size(), 3u);
    t.Frames(1, 0.1f);
    ASSERT_EQ(w.events.size(), 4u);
    EXPECT_EQ(w.events[3], "after seconds at frame 6");
}

TEST(FrameLoop, RoutinesStopWithTheirObject) {
    SceneTest t;
    auto& go = t.world().CreateGameObject("W");
    auto& w = go.AddComponent<Waiter>();
    t.Frames(1, 0.1f);
    // The routine is in the middle of its 0.5 s wait here. The full second that follows would be
    // enough to end it, so a fourth event would mean that it outlived the deactivation.
    go.SetActive(false);
    t.Frames(10, 0.1f);
    EXPECT_EQ(w.events.size(), 3u);
}

} // namespace
} // namespace vorn::test
