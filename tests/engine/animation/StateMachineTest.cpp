// State machine rules on small controllers: triggers, exit times, cross-fades, any-state, Play,
// blend trees, events, float curves, speed parameters and name errors.

#include "AnimTestUtil.h"
#include "engine/platform/Log.h"

namespace vorn {
namespace {

using test::AngleDeg;

// Clips "a" (head straight), "b" (head yawed 90 degrees), "c" (head pitched 90) and "d" (head rolled 90).
const char* kClips = R"(
  "a": { "length": 1, "loop": true, "bones": { "Head": [[0, 0, 0, 0]] } },
  "b": { "length": 1, "loop": true, "bones": { "Head": [[0, 0, 90, 0]] } },
  "c": { "length": 1, "loop": true, "bones": { "Head": [[0, 90, 0, 0]] } },
  "d": { "length": 1, "loop": true, "bones": { "Head": [[0, 0, 0, 90]] } },
  "once": { "length": 1, "loop": false, "bones": { "Head": [[0, 0, 90, 0]] } })";

// Loads a controller made of the shared clips plus the given parameters and layers. The operators
// dereference `anim` unchecked, and a failed load leaves it null, so tests assert on `rig.anim`
// first.
struct Rig {
    test::ScratchDir dir;
    std::unique_ptr<AnimatorInstance> anim;

    explicit Rig(const std::string& paramsAndLayers) {
        const std::string text = "{ \"clips\": {" + std::string(kClips) + "}, " + paramsAndLayers + " }";
        const auto result = LoadAnimatorController(dir.Write("Test.json", text));
        EXPECT_TRUE(result) << result.error;
        if (result) anim = std::make_unique<AnimatorInstance>(result.controller, test::Humanoid());
    }
    AnimatorInstance& operator*() { return *anim; }
    AnimatorInstance* operator->() { return anim.get(); }
    std::string State(int layer = 0) const { return std::string(anim->GetCurrentStateInfo(layer).name); }
    /// Head yaw relative to rest, degrees (signed by the Y component).
    float HeadYaw() const {
        const glm::quat q = test::Rot(*anim, HumanBodyBones::Head);
        // Exact only for a rotation purely about Y: at 90 degrees y and w are both 0.7071, atan2
        // gives 45 and doubling gives 90. A negated quaternion is the same rotation but reads 360
        // degrees away, and any pitch or roll in the pose makes the result something other than a
        // plain yaw.
        return glm::degrees(2.0f * std::atan2(q.y, q.w));
    }
};

// A to B needs both the trigger and the bool, while B to A needs only the bool to be false. No
// transition has a duration, so the tests expect the new state straight after the update that
// takes it. "ok" is declared second, and the parameter test relies on its index being 1.
const std::string kTwoStates = R"(
  "parameters": [ { "name": "go", "type": "trigger" }, { "name": "ok", "type": "bool" } ],
  "layers": [ { "name": "Base", "defaultState": "A", "states": [
    { "name": "A", "clip": "a", "transitions": [
        { "to": "B", "conditions": [ { "parameter": "go" }, { "parameter": "ok", "is": true } ] } ] },
    { "name": "B", "clip": "b", "transitions": [ { "to": "A", "conditions": [ { "parameter": "ok", "is": false } ] } ] }
  ] } ])";

TEST(Triggers, AreConsumedOnlyByTheTransitionThatTakesThem) {
    Rig rig(kTwoStates);
    ASSERT_TRUE(rig.anim);
    rig->SetTrigger("go");
    rig->Update(0.02f); // "ok" is false: no transition, the trigger waits
    EXPECT_EQ(rig.State(), "A");
    EXPECT_TRUE(rig->IsTriggerSet("go"));
    rig->SetBool("ok", true);
    // The trigger set before the failed attempt is still pending, so turning the bool on is enough
    // and no second SetTrigger is needed.
    rig->Update(0.02f);
    EXPECT_EQ(rig.State(), "B");
    EXPECT_FALSE(rig->IsTriggerSet("go"));
    rig->SetTrigger("go"); // nothing in B uses it: stays set
    rig->Update(0.02f);
    EXPECT_TRUE(rig->IsTriggerSet("go"));
    rig->ResetTrigger("go");
    EXPECT_FALSE(rig->IsTriggerSet("go"));
    // The way back to A does not use the trigger, so it works even though "go" has just been
    // reset.
    rig->SetBool("ok", false);
    rig->Update(0.02f);
    EXPECT_EQ(rig.State(), "A");
}

// Exit times are normalised; the result must not depend on the frame rate.
class ExitTime : public ::testing::TestWithParam<float> {};

TEST_P(ExitTime, NonLoopingLeavesOnceItsTimeIsPassed) {
    Rig rig(R"("layers": [ { "name": "Base", "defaultState": "Once", "states": [
        { "name": "Once", "clip": "once", "transitions": [ { "to": "A", "exitTime": 0.5 } ] },
        { "name": "A", "clip": "a" } ] } ])");
    ASSERT_TRUE(rig.anim);
    const float dt = GetParam();
    float t = 0.0f;
    // The 2 s limit ends the loop if the transition is never taken; `t` is then far from 0.5 and
    // the check below fails instead of the test hanging.
    while (rig.State() == "Once" && t < 2.0f) {
        rig->Update(dt);
        t += dt;
    }
    // An exit can be noticed only at an update, so the measured time may be up to one step late:
    // at 30 updates a second, 0.5 may read as 0.533. The small extra covers the rounding of the
    // summed steps.
    EXPECT_NEAR(t, 0.5f, dt + 1e-4f);
}

TEST_P(ExitTime, LoopingWaitsForTheNextPassOfItsTime) {
    Rig rig(R"("parameters": [ { "name": "ok", "type": "bool" } ],
      "layers": [ { "name": "Base", "defaultState": "A", "states": [
        { "name": "A", "clip": "a", "transitions": [
            { "to": "B", "exitTime": 0.25, "conditions": [ { "parameter": "ok", "is": true } ] } ] },
        { "name": "B", "clip": "b" } ] } ])");
    ASSERT_TRUE(rig.anim);
    const float dt = GetParam();
    // The condition is false during these updates, so the 0.25 mark goes by without the state
    // leaving.
    test::Run(*rig, 0.5f, dt);
    rig->SetBool("ok", true); // at 0.5: the 0.25 mark of this pass is gone
    float t = 0.5f;
    while (rig.State() == "A" && t < 3.0f) {
        rig->Update(dt);
        t += dt;
    }
    // The next 0.25 mark lies in the second pass, at 1 + 0.25 = 1.25 s. Leaving as soon as the
    // bool turned true would give about 0.5 instead.
    EXPECT_NEAR(t, 1.25f, dt + 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Rates, ExitTime, ::testing::Values(1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 120.0f));

TEST(CrossFade, LastsItsDurationInSecondsAndBlendsThePose) {
    Rig rig(R"("parameters": [ { "name": "go", "type": "trigger" } ],
      "layers": [ { "name": "Base", "defaultState": "A", "states": [
        { "name": "A", "clip": "a", "transitions": [ { "to": "B", "duration": 0.5, "conditions": [ { "parameter": "go" } ] } ] },
        { "name": "B", "clip": "b" } ] } ])");
    ASSERT_TRUE(rig.anim);
    rig->SetTrigger("go");
    rig->Update(0.01f); // the transition starts
    EXPECT_TRUE(rig->IsInTransition(0));
    EXPECT_EQ(rig->GetNextStateInfo(0).name, "B");
    // Twenty-five steps bring the 0.5 s fade to its middle, where the head is halfway between 0
    // and 90 degrees. One step more is worth about 1.8 degrees, so the 1 degree tolerance also
    // requires that the update that started the fade does not count towards it.
    test::Run(*rig, 0.25f, 0.01f);
    EXPECT_TRUE(rig->IsInTransition(0));
    EXPECT_NEAR(rig.HeadYaw(), 45.0f, 1.0f);
    // Together with the steps above this makes 0.51 s, one step past the end of the fade, so that
    // rounding in the summed steps cannot leave it unfinished.
    test::Run(*rig, 0.26f, 0.01f);
    EXPECT_FALSE(rig->IsInTransition(0));
    EXPECT_EQ(rig.State(), "B");
    // With no fade running there is no next state, which is reported as index -1.
    EXPECT_EQ(rig->GetNextStateInfo(0).state, -1);
    EXPECT_NEAR(rig.HeadYaw(), 90.0f, 0.01f);
}

TEST(AnyState, TransitionsToTheCurrentStateOnlyWhenAllowed) {
    // Both settings run the same steps on a fresh rig, so the flag alone accounts for the
    // different outcomes.
    for (const bool self : {false, true}) {
        Rig rig(std::string(R"("parameters": [ { "name": "hit", "type": "trigger" } ],
          "layers": [ { "name": "Base", "defaultState": "A",
            "anyState": [ { "to": "A", "canTransitionToSelf": )") +
                (self ? "true" : "false") + R"(, "conditions": [ { "parameter": "hit" } ] } ],
            "states": [ { "name": "A", "clip": "a" } ] } ])");
        ASSERT_TRUE(rig.anim);
        // Moves A to the middle of its clip, so that a restart (time near 0) can be told from
        // plain playback (just past 0.5).
        test::Run(*rig, 0.5f);
        rig->SetTrigger("hit");
        rig->Update(0.01f);
        const float t = rig->GetCurrentStateInfo(0).normalizedTime;
        if (self) {
            EXPECT_LT(t, 0.05f); // restarted
            EXPECT_FALSE(rig->IsTriggerSet("hit"));
        } else {
            EXPECT_GT(t, 0.5f);
            // A blocked transition takes nothing, so the trigger stays pending, by the same rule
            // as in the Triggers test.
            EXPECT_TRUE(rig->IsTriggerSet("hit"));
        }
    }
}

TEST(Play, JumpsToAStateAtANormalisedTimeAndCancelsACrossFade) {
    Rig rig(R"("parameters": [ { "name": "go", "type": "trigger" } ],
      "layers": [ { "name": "Base", "defaultState": "A", "states": [
        { "name": "A", "clip": "a", "transitions": [ { "to": "B", "duration": 1, "conditions": [ { "parameter": "go" } ] } ] },
        { "name": "B", "clip": "b" }, { "name": "Once", "clip": "once" } ] } ])");
    ASSERT_TRUE(rig.anim);
    rig->SetTrigger("go");
    // The fade lasts 1 s, so after this update it is still running and Play has something to
    // cancel.
    rig->Update(0.1f);
    ASSERT_TRUE(rig->IsInTransition(0));
    EXPECT_TRUE(rig->Play("Once", 0, 0.25f));
    EXPECT_FALSE(rig->IsInTransition(0));
    // Read before any further update: Play must change the state, its time and the fade at once,
    // not on the next tick.
    const auto info = rig->GetCurrentStateInfo(0);
    EXPECT_EQ(info.name, "Once");
    EXPECT_EQ(info.nameHash, AnimatorHash("Once"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
    EXPECT_FALSE(info.loop);
    // The clip is 1 s long, so 0.25 s adds 0.25 of normalised time to the starting 0.25.
    rig->Update(0.25f);
    EXPECT_FLOAT_EQ(rig->GetCurrentStateInfo(0).normalizedTime, 0.5f);

    LogCapture log;
    EXPECT_FALSE(rig->Play("Nope", 0));
    // Repeats the call to show that the same unknown name fails again but is not logged again. The
    // bad layer below is a separate problem with its own single warning.
    EXPECT_FALSE(rig->Play("Nope", 0));
    EXPECT_FALSE(rig->Play("A", 5));
    EXPECT_EQ(log.Count("no state 'Nope'", LogLevel::Warning), 1);
    EXPECT_EQ(log.Count("no layer 5", LogLevel::Warning), 1);
    // None of the failed calls may disturb the state that was playing.
    EXPECT_EQ(rig.State(), "Once");
}

TEST(Play, CrossFadeBlendsFromTheCurrentState) {
    Rig rig(R"("layers": [ { "name": "Base", "defaultState": "A", "states": [
        { "name": "A", "clip": "a" }, { "name": "B", "clip": "b" } ] } ])");
    ASSERT_TRUE(rig.anim);
    // The controller has no transitions at all, so the fade can come only from this call. Its
    // length is in seconds: 0.2 of 0.4 gives the halfway yaw below.
    EXPECT_TRUE(rig->CrossFade("B", 0.4f));
    test::Run(*rig, 0.2f, 0.01f);
    EXPECT_NEAR(rig.HeadYaw(), 45.0f, 1.0f);
    // Brings the total to 0.41 s, one step past the 0.4 s fade.
    test::Run(*rig, 0.21f, 0.01f);
    EXPECT_EQ(rig.State(), "B");
}

// Blend weights seen through the pose: children are 90 degrees apart on distinct axes.
TEST(BlendTrees, OneDimensionalBlendsNeighboursByThreshold) {
    // The children are listed with the higher threshold first, so the blend must pick neighbours
    // by threshold and not by their order in the file.
    Rig rig(R"("parameters": [ { "name": "x", "type": "float" } ],
      "layers": [ { "name": "Base", "defaultState": "S", "states": [ { "name": "S", "blend1d": { "parameter": "x",
        "children": [ { "clip": "b", "threshold": 1 }, { "clip": "a", "threshold": 0 } ] } } ] } ])");
    ASSERT_TRUE(rig.anim);
    // Values outside the thresholds hold the nearest child: -1 gives all of "a" and 3 gives all of
    // "b", with no extrapolation.
    for (const auto& [x, yaw] : std::vector<std::pair<float, float>>{
             {-1, 0}, {0, 0}, {0.25f, 22.5f}, {0.5f, 45}, {1, 90}, {3, 90}}) {
        rig->SetFloat("x", x);
        // Evaluates the pose again with the new parameter without advancing time.
        rig->Update(0.0f);
        // Normalised lerp is slightly off the even angle between the ends. At x = 0.25 the sum has
        // y = 0.177 and w = 0.927, which is about 21.6 degrees instead of 22.5, so the tolerance
        // is 1 degree.
        EXPECT_NEAR(rig.HeadYaw(), yaw, 1.0f) << "x = " << x; // blend trees mix by normalised lerp
    }
}

TEST(BlendTrees, FreeformGivesEachChildFullWeightAtItsPosition) {
    Rig rig(R"("parameters": [ { "name": "x", "type": "float" }, { "name": "y", "type": "float" } ],
      "layers": [ { "name": "Base", "defaultState": "S", "states": [ { "name": "S", "blend2d": { "type": "freeform",
        "parameters": ["x", "y"], "children": [ { "clip": "a", "position": [0, 0] }, { "clip": "b", "position": [0, 3] },
        { "clip": "c", "position": [3, 0] }, { "clip": "d", "position": [-3, 0] } ] } } ] } ])");
    ASSERT_TRUE(rig.anim);
    const glm::quat yaw90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const glm::quat pitch90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    const glm::quat roll90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    // One case for each child, placed exactly at its position. The 0.01 degree limit below leaves
    // practically no room for a share from the other three, as each would turn the head towards
    // another axis.
    const std::vector<std::pair<glm::vec2, glm::quat>> cases = {
        {{0, 0}, glm::quat(1, 0, 0, 0)}, {{0, 3}, yaw90}, {{3, 0}, pitch90}, {{-3, 0}, roll90}};
    for (const auto& [p, q] : cases) {
        rig->SetFloat("x", p.x);
        rig->SetFloat("y", p.y);
        rig->Update(0.0f);
        EXPECT_LT(AngleDeg(test::Rot(*rig, HumanBodyBones::Head), q), 0.01f) << p.x << ", " << p.y;
    }
    rig->SetFloat("x", 0.0f);
    // With equal halves of "a" (0 degrees) and "b" (90 degrees), normalised lerp gives exactly the
    // middle angle, 45.
    rig->SetFloat("y", 1.5f); // halfway between the centre and the forward child
    rig->Update(0.0f);
    EXPECT_NEAR(rig.HeadYaw(), 45.0f, 1.0f);
}

TEST(BlendTrees, SimpleDirectionalSharesBetweenNeighbouringDirectionsAndTheCentre) {
    Rig rig(R"("parameters": [ { "name": "x", "type": "float" }, { "name": "y", "type": "float" } ],
      "layers": [ { "name": "Base", "defaultState": "S", "states": [ { "name": "S", "blend2d": { "type": "simpleDirectional",
        "parameters": ["x", "y"], "children": [ { "clip": "a", "position": [0, 0] }, { "clip": "b", "position": [0, 1] },
        { "clip": "c", "position": [1, 0] }, { "clip": "d", "position": [0, -1] } ] } } ] } ])");
    ASSERT_TRUE(rig.anim);
    // All four points lie on the forward axis. At (0, 0.5) the centre and the forward child share
    // equally, giving 45 degrees; at (0, 2), beyond the child, the forward child keeps full weight
    // and the yaw stays at 90.
    const std::vector<std::pair<glm::vec2, float>> yawCases = {
        {{0, 0}, 0}, {{0, 1}, 90}, {{0, 0.5f}, 45}, {{0, 2}, 90}};
    for (const auto& [p, yaw] : yawCases) {
        rig->SetFloat("x", p.x);
        rig->SetFloat("y", p.y);
        rig->Update(0.0f);
        EXPECT_NEAR(rig.HeadYaw(), yaw, 1.0f) << p.x << ", " << p.y;
    }
    // Diagonal (1, 1): forward and right share the whole weight, nothing from the centre or back.
    rig->SetFloat("x", 1.0f);
    rig->SetFloat("y", 1.0f);
    rig->Update(0.0f);
    const glm::quat q = test::Rot(*rig, HumanBodyBones::Head);
    const glm::quat yaw90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const glm::quat pitch90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    // Equal angles to both poses mean that forward and right have equal shares.
    EXPECT_NEAR(AngleDeg(q, yaw90), AngleDeg(q, pitch90), 0.5f);
    // The two angles add up to the direct angle (120 degrees, so 60 each) only if the pose lies on
    // the arc between the two. A share of the centre or the back child would pull it off that arc
    // and make the sum larger.
    EXPECT_NEAR(AngleDeg(q, yaw90) + AngleDeg(q, pitch90), AngleDeg(yaw90, pitch90), 0.5f);
}

const std::string kEventLayers =
    R"("layers": [ { "name": "Base", "defaultState": "E", "states": [ { "name": "E", "clip": "ev" } ] } ])";

struct EventRig {
    test::ScratchDir dir;
    std::unique_ptr<AnimatorInstance> anim;
    // Builds a controller with a single one-second clip that has events and no bone keys. As in
    // Rig, a failed load leaves `anim` null.
    EventRig(const std::string& events, bool loop) {
        const std::string text = std::string(R"({ "clips": { "ev": { "length": 1, "loop": )") +
                                 (loop ? "true" : "false") + R"(, "events": [ )" + events + " ] } }, " +
                                 kEventLayers + " }";
        const auto result = LoadAnimatorController(dir.Write("Ev.json", text));
        EXPECT_TRUE(result) << result.error;
        if (result) anim = std::make_unique<AnimatorInstance>(result.controller, test::Humanoid());
    }
};

class Events : public ::testing::TestWithParam<float> {};

TEST_P(Events, FireOncePerPassInOrderWhateverTheRate) {
    EventRig rig(
        R"({ "time": 0, "function": "start" }, { "time": 0.5, "function": "mid" }, { "time": 1, "function": "end" })",
        true);
    ASSERT_TRUE(rig.anim);
    // Two full passes give six names, and the third reaches 0.5 but not 1, adding "start" and
    // "mid" for eight in all. At each seam the "end" of one pass and the "start" of the next fall
    // on the same instant, and "end" must come first.
    const auto names = test::Run(*rig.anim, 2.75f, GetParam());
    EXPECT_EQ(names,
              (std::vector<std::string>{"start", "mid", "end", "start", "mid", "end", "start", "mid"}));
}

TEST_P(Events, NonLoopingClipFiresEachEventOnceAndStops) {
    EventRig rig(R"({ "time": 0, "function": "start" }, { "time": 1, "function": "end" })", false);
    ASSERT_TRUE(rig.anim);
    // Runs two seconds beyond the end of the clip: holding the last frame must not fire "end"
    // again, and the event at time 0 must still fire on the way in.
    const auto names = test::Run(*rig.anim, 3.0f, GetParam());
    EXPECT_EQ(names, (std::vector<std::string>{"start", "end"}));
}

INSTANTIATE_TEST_SUITE_P(Rates, Events, ::testing::Values(1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 144.0f));

TEST(EventsBuffer, OneUpdateOverManyPassesKeepsTimeOrder) {
    EventRig rig(R"({ "time": 0.25, "function": "a" }, { "time": 0.75, "function": "b" })", true);
    ASSERT_TRUE(rig.anim);
    // One step over two passes, so the events fall at 0.25, 0.75, 1.25 and 1.75 s into the update.
    rig.anim->Update(2.0f);
    const auto events = rig.anim->Events();
    // Asserted rather than expected, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].event->function, "a");
    EXPECT_EQ(events[3].event->function, "b");
    for (std::size_t i = 1; i < events.size(); ++i)
        EXPECT_GT(events[i].timeInUpdate, events[i - 1].timeInUpdate);
    EXPECT_NEAR(events[0].timeInUpdate, 0.25f, 1e-4f);
    // The only clip of the only layer plays alone, so its events carry full weight.
    EXPECT_NEAR(events[0].weight, 1.0f, 1e-6f);
    EXPECT_FALSE(rig.anim->EventsOverflowed());
}

TEST(EventsBuffer, OverflowIsCappedFlaggedAndLoggedOnce) {
    std::string many;
    // Forty events from 0 to 0.78 s. The test needs kMaxEventsPerUpdate to stay below 40, or the
    // first update would not overflow; raise the count here if the cap grows.
    for (int i = 0; i < 40; ++i)
        many += (i ? ", " : "") + std::string(R"({ "time": )") + std::to_string(i * 0.02) +
                R"(, "function": "e" })";
    EventRig rig(many, true);
    ASSERT_TRUE(rig.anim);
    LogCapture log;
    rig.anim->Update(0.99f);
    EXPECT_EQ(rig.anim->Events().size(), static_cast<std::size_t>(AnimatorInstance::kMaxEventsPerUpdate));
    EXPECT_TRUE(rig.anim->EventsOverflowed());
    // Goes from 0.99 to 1.98, over the seam and past all forty events again. This second overflow
    // must not add another warning.
    rig.anim->Update(0.99f);
    EXPECT_EQ(log.Count("events in one update", LogLevel::Warning), 1);
    // The step from 1.98 to 1.981 holds no event, which shows that the flag describes the latest
    // update only and is not sticky.
    rig.anim->Update(0.001f);
    EXPECT_FALSE(rig.anim->EventsOverflowed());
}

TEST(Parameters, FloatCurvesDriveParametersAndSpeedParametersScaleTime) {
    test::ScratchDir dir;
    // The curve "lift" matches a float parameter and must drive it. "other" matches none, and the
    // controller must still load and run with it.
    const auto result = LoadAnimatorController(dir.Write("Cv.json", R"({
      "parameters": [ { "name": "lift", "type": "float", "default": 5 }, { "name": "rate", "type": "float", "default": 1 } ],
      "clips": { "up": { "length": 2, "loop": true, "curves": { "lift": [[0, 0], [2, 1]], "other": [[0, 3]] } } },
      "layers": [ { "name": "Base", "defaultState": "S", "states": [ { "name": "S", "clip": "up", "speedParameter": "rate" } ] } ] })"));
    ASSERT_TRUE(result) << result.error;
    AnimatorInstance a(result.controller, test::Humanoid());
    // Before the first update the curve has not been applied, so the default of 5 is still
    // visible.
    EXPECT_FLOAT_EQ(a.GetFloat("lift"), 5.0f);
    a.Update(0.5f);
    // The curve rises from 0 to 1 over 2 s, so it is at 0.25 after 0.5 s, replacing the default.
    EXPECT_NEAR(a.GetFloat("lift"), 0.25f, 1e-5f);
    a.SetFloat("rate", 2.0f);
    a.Update(0.5f); // one more second of clip time
    // Clip time is 0.5 + 0.5 * 2 = 1.5 s of 2, so both the curve and the normalised time read
    // 0.75.
    EXPECT_NEAR(a.GetFloat("lift"), 0.75f, 1e-5f);
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).speed, 2.0f);
}

TEST(Parameters, UnknownNamesAndWrongTypesAreLoggedOnceAndIgnored) {
    Rig rig(kTwoStates);
    ASSERT_TRUE(rig.anim);
    LogCapture log;
    rig->SetFloat("speed", 1.0f);
    rig->SetFloat("speed", 2.0f);
    rig->SetFloat("ok", 1.0f); // a bool used as a float
    rig->SetFloat("ok", 1.0f);
    // The mistyped writes were dropped and not converted, so the bool keeps its value.
    EXPECT_FALSE(rig->GetBool("ok"));
    // Reading an unknown name gives 0 and not the value passed to SetFloat. It is the third use of
    // "speed", yet the log below still holds one warning.
    EXPECT_FLOAT_EQ(rig->GetFloat("speed"), 0.0f);
    EXPECT_EQ(log.Count("no parameter 'speed'", LogLevel::Warning), 1);
    EXPECT_EQ(log.Count("parameter 'ok' is a bool, used as a float", LogLevel::Warning), 1);
    EXPECT_EQ(rig->ParameterIndex("ok"), 1);
    // The index from ParameterIndex addresses the same parameter as the name, so the write is
    // visible through the lookup by name.
    rig->SetBool(rig->ParameterIndex("ok"), true);
    EXPECT_TRUE(rig->GetBool("ok"));
}

} // namespace
} // namespace vorn
