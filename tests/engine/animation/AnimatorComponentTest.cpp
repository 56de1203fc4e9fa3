// The Animator component in a running engine: states, triggers, Play, the enabled switch, root
// motion, update modes, loading errors and parameter lookups.

#include <vector>

#include "engine/platform/Log.h"
#include "tests/engine/animation/AnimatorFixture.h"

namespace vorn::test {
namespace {

// Drives an Animator in a headless engine and reads back its states, bones, parameters and log
// lines. The tests build their own AnimatorWorld, put a character in it, set parameters or call
// Play, and then run frames, because a parameter leads to a new state only when the engine ticks.
// Small Behaviours on the character record the OnAnimatorMove calls, which is how root motion and
// update modes are observed. Frames last 1/60 second unless a test passes its own lengths, so 60
// frames are one second of animation.
struct StateCase {
    const char* name;
    const char* parameter;
    bool isTrigger;
    const char* expected;
};

// Each case gets a fresh world, so a bool or trigger set for one row cannot influence the next.
TEST(AnimatorComponent, CharacterParametersLeadToTheirStates) {
    const StateCase cases[] = {
        {"crouch", "crouched", false, "Crouch"},
        {"armed", "armed", false, "Armed Locomotion"},
        {"drive", "driving", false, "Driving"},
        {"jump", "jumping", false, "Jump"},
        {"roll", "roll", true, "Roll"},
        {"punch", "punch", true, "Punch Right"},
        {"die", "die", true, "Die"},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatorWorld w;
        Animator& a = w.Character();
        ASSERT_TRUE(a.hasController());
        w.Frames(3);
        // The starting state is checked first, so that the parameter alone accounts for the state
        // reached below.
        EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Locomotion"));
        if (c.isTrigger)
            a.SetTrigger(c.parameter);
        else
            a.SetBool(c.parameter, true);
        // FramesUntil also waits for the blend to finish, so the 60 frames have to cover both the
        // transition's start and its fade.
        EXPECT_TRUE(w.FramesUntil(a, c.expected, 60));
    }
}

// Setting the bool back only leads from Fall to Land. The step from Land to Locomotion happens
// without another parameter change, hence the longer limit of 120 frames.
TEST(AnimatorComponent, FallingWhenNotGroundedAndLandingBack) {
    AnimatorWorld w;
    Animator& a = w.Character();
    a.SetBool("isgrounded", false);
    ASSERT_TRUE(w.FramesUntil(a, "Fall", 60));
    a.SetBool("isgrounded", true);
    ASSERT_TRUE(w.FramesUntil(a, "Land", 60));
    EXPECT_TRUE(w.FramesUntil(a, "Locomotion", 120));
}

TEST(AnimatorComponent, ATriggerIsConsumedByTheTransitionItStarts) {
    AnimatorWorld w;
    Animator& a = w.Character();
    w.Frames(2);
    a.SetTrigger("punch");
    // A single frame is enough to start the transition and use up the trigger, but not to finish
    // the fade. The punch is therefore looked for as the next state, not the current one.
    w.Frames(1);
    EXPECT_TRUE(a.GetNextAnimatorStateInfo(0).IsName("Punch Right"));
    EXPECT_FALSE(a.instance()->IsTriggerSet("punch"));
    // One punch: back to locomotion without chaining into the left punch.
    ASSERT_TRUE(w.FramesUntil(a, "Punch Right", 30));
    bool sawLeft = false;
    // Stops as soon as locomotion is current again, or after 90 frames (1.5 seconds). The next
    // state is examined as well as the current one, so a left punch that was only being faded in
    // would also be noticed.
    for (int i = 0; i < 90 && !a.GetCurrentAnimatorStateInfo(0).IsName("Locomotion"); ++i) {
        w.Frames(1);
        sawLeft = sawLeft || a.GetCurrentAnimatorStateInfo(0).IsName("Punch Left") ||
                  a.GetNextAnimatorStateInfo(0).IsName("Punch Left");
    }
    EXPECT_FALSE(sawLeft);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Locomotion"));

    // A trigger no transition can take stays set until one can; ResetTrigger clears it.
    a.SetTrigger("die");
    ASSERT_TRUE(w.FramesUntil(a, "Die", 30));
    // Nothing leads from Die to Roll, so half a second later the trigger is still waiting. It
    // would stay set if ResetTrigger did not clear it.
    a.SetTrigger("roll");
    w.Frames(30);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Die"));
    EXPECT_TRUE(a.instance()->IsTriggerSet("roll"));
    a.ResetTrigger("roll");
    EXPECT_FALSE(a.instance()->IsTriggerSet("roll"));
}

TEST(AnimatorComponent, PlayJumpsToAStateAtANormalisedTime) {
    AnimatorWorld w;
    Animator& a = w.Character();
    w.Frames(5);
    a.Play("Get Up From Back", 0, 0.5f);
    // Evaluating with a step of zero poses the bones without advancing time, so the state is still
    // at exactly 0.5 when it is read.
    a.Evaluate(0.0f);
    const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Get Up From Back"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.5f);
    EXPECT_FALSE(a.IsInTransition(0));

    // The bones show the clip at half its length.
    const AnimatorController& c = a.instance()->Controller();
    // FindClip gives an index into the controller's clip list, not the clip itself.
    const AnimationClip& clip = *c.clips[c.FindClip("get_up_from_back")];
    int checked = 0;
    for (const BoneRotationTrack& track : clip.rotations) {
        if (track.bone == HumanBodyBones::Hips) continue; // its yaw may be root motion
        const Transform* bone = a.GetBoneTransform(track.bone);
        ASSERT_NE(bone, nullptr);
        // Curves are sampled in clip time, not normalised time: for a clip of 2 seconds, half way
        // means Sample(1.0).
        EXPECT_LT(Degrees(bone->localRotation(), track.curve.Sample(0.5f * clip.length)), 0.01f)
            << HumanBodyBoneName(track.bone);
        ++checked;
    }
    // Guards the loop above, which would pass without comparing anything if the clip had no tracks
    // apart from the hips.
    EXPECT_GT(checked, 3);

    // Without a time, a state already playing carries on; another state starts from 0.
    w.Frames(6);
    // The six frames have moved the state on from 0.5, so a restart by the next Play would show up
    // as a different time.
    const float before = a.GetCurrentAnimatorStateInfo(0).normalizedTime;
    a.Play("Get Up From Back");
    EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, before);
    // No frame runs between Play and the checks: the new state and its time can be read straight
    // after the call.
    a.Play("Get Up From Belly");
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Get Up From Belly"));
    EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);

    // CrossFade fades over time; an unknown state warns once and changes nothing.
    a.CrossFade("Locomotion", 0.2f, 0);
    EXPECT_TRUE(a.IsInTransition(0));
    // The capture starts here so that it counts the warnings of the two calls below. They differ
    // in their time argument but share one name, and the warning is per name.
    LogCapture log;
    a.Play("No Such State");
    a.Play("No Such State", 0, 0.3f);
    EXPECT_EQ(log.Count("No Such State", LogLevel::Warning), 1);
    // During a fade the state being left still counts as the current one, so this is the belly
    // state and not Locomotion. It also shows that the unknown name did not disturb the running
    // fade.
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Get Up From Belly"));
}

TEST(AnimatorComponent, LayerWeightsAndTheArmedUpperBody) {
    AnimatorWorld w;
    Animator& a = w.Character();
    ASSERT_EQ(a.layerCount(), 2);
    EXPECT_EQ(a.GetLayerIndex("armed"), 1);
    EXPECT_FLOAT_EQ(a.GetLayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.0f);
    a.SetLayerWeight(0, 0.2f); // the base layer stays at 1
    a.SetLayerWeight(1, 7.0f); // clamped
    EXPECT_FLOAT_EQ(a.GetLayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 1.0f);
    // The weight reaches the bones when a frame poses them, so the arm is compared only after
    // ticking.
    w.Frames(2);

    // At weight 1 the arm follows the aim clip; the legs stay with the base layer.
    const AnimatorController& c = a.instance()->Controller();
    const AnimationClip& aim = *c.clips[c.FindClip("armed_aim")];
    const RotationCurve* arm = aim.RotationOf(HumanBodyBones::RightUpperArm);
    ASSERT_NE(arm, nullptr);
    // Normalised time can run past 1 when a state loops. The fmod below keeps the fraction, so
    // 2.25 becomes 0.25, and the clip length turns that into seconds.
    const float t = a.GetCurrentAnimatorStateInfo(1).normalizedTime;
    EXPECT_LT(Degrees(a.GetBoneTransform(HumanBodyBones::RightUpperArm)->localRotation(),
                      arm->Sample(std::fmod(t, 1.0f) * aim.length)),
              0.5f);
    a.SetTrigger("reload");
    // The last argument selects layer 1. With the default of 0 the wait would watch the base
    // layer, which does not play Reload.
    EXPECT_TRUE(w.FramesUntil(a, "Reload", 30, 1));
}

TEST(AnimatorComponent, SwitchedOffTheBonesStayWhereTheyWereLeft) {
    AnimatorWorld w;
    Animator& a = w.Character();
    a.SetFloat("velocity", 1.0f);
    w.Frames(10);
    // A copy of the local rotation of each bone, indexed by its HumanBodyBones value, to compare
    // with after the switch.
    std::vector<Quaternion> held;
    for (int b = 0; b < kHumanBodyBoneCount; ++b)
        held.push_back(a.GetBoneTransform(static_cast<HumanBodyBones>(b))->localRotation());
    const float time = a.GetCurrentAnimatorStateInfo(0).normalizedTime;

    // The comparisons that follow are exact for the bones, without a tolerance, because a disabled
    // animator must not write to them at all.
    a.set_enabled(false);
    w.Frames(20);
    for (int b = 0; b < kHumanBodyBoneCount; ++b)
        EXPECT_EQ(a.GetBoneTransform(static_cast<HumanBodyBones>(b))->localRotation(), held[b]);
    EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, time);

    // A bone moved by someone else meanwhile (a ragdoll) keeps that pose too.
    Transform* arm = a.GetBoneTransform(HumanBodyBones::LeftLowerArm);
    arm->SetLocalRotation(Euler(40, 0, 0));
    w.Frames(3);
    EXPECT_LT(Degrees(arm->localRotation(), Euler(40, 0, 0)), 1e-3f);

    a.set_enabled(true);
    w.Frames(3);
    // A state that restarted from zero would have only three frames behind it against the ten
    // before the switch. A larger time therefore means playback resumed where it stopped.
    EXPECT_GT(a.GetCurrentAnimatorStateInfo(0).normalizedTime, time);
    EXPECT_GT(Degrees(a.GetBoneTransform(HumanBodyBones::LeftUpperLeg)->localRotation(),
                      held[static_cast<int>(HumanBodyBones::LeftUpperLeg)]),
              0.1f);
}

TEST(AnimatorComponent, AHipsBoneDetachedFromTheBodyIsPosedInTheCharactersSpace) {
    AnimatorWorld w;
    Animator& a = w.Character("Character", Vector3(3, 0, 5));
    // With root motion off the character stays where it is, so the hips position taken below
    // remains a valid reference after the next frame.
    a.applyRootMotion = false;
    w.Frames(2);
    Transform* hips = a.GetBoneTransform(HumanBodyBones::Hips);
    const Vector3 attached = hips->position();
    hips->SetParent(nullptr, true); // what a ragdoll does
    hips->SetPosition(Vector3(-10, 0, 0));
    w.Frames(1);
    // The animator has to convert the pose through the character's transform. Written as a plain
    // local position to a bone without a parent, the hips would land near the origin instead of
    // near (3, 0, 5). The 5 cm allow for the animation moving on by a frame.
    EXPECT_LT(Distance(hips->position(), attached), 0.05f);
}

// --- Root motion ---------------------------------------------------------------------------------

class MoveTaker : public Behaviour {
public:
    // Sum of the per-frame movement. It is collected here but not applied to the transform, so the
    // object stays in place while this grows.
    Vector3 total{0.0f};
    int calls = 0;
    void OnAnimatorMove() override {
        total += GetComponent<Animator>()->deltaPosition();
        ++calls;
    }
};

class Bystander : public Behaviour {}; // no animation hooks: must not stop the animator's own motion

// The same walk is run three ways. In the last case applyRootMotion is on, yet the object must not
// move, because a component that overrides OnAnimatorMove takes the motion over.
TEST(AnimatorComponent, RootMotionMovesTheObjectUnlessOnAnimatorMoveTakesOver) {
    struct Case {
        const char* name;
        bool taker;
        bool apply;
        bool expectMoved;
    };
    const Case cases[] = {
        {"applied", false, true, true},
        {"switched off", false, false, false},
        {"taken over", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatorWorld w;
        Animator& a = w.Character();
        a.gameObject().AddComponent<Bystander>();
        // Null in the cases without a taker, which is what the checks at the end of the loop test
        // for.
        MoveTaker* taker = c.taker ? &a.gameObject().AddComponent<MoveTaker>() : nullptr;
        a.applyRootMotion = c.apply;
        a.SetFloat("velocity", 0.5f); // walking: a clip with root motion
        w.Frames(60);
        const Vector3 p = a.transform().position();
        const Vector3 delta = a.deltaPosition();
        EXPECT_GT(delta.z, 0.0f); // reported whatever happens to it
        // Velocity is the frame's movement divided by its duration. At 1/60 second a step of 0.02
        // gives 1.2 units a second.
        EXPECT_NEAR(a.velocity().z, delta.z * 60.0f, 1e-3f);
        if (c.expectMoved) {
            EXPECT_GT(p.z, 0.3f); // about a metre a second at walking pace
            EXPECT_LT(p.z, 3.0f);
        } else {
            // Exactly zero, since nothing may have been added to the position in any of the 60
            // frames.
            EXPECT_FLOAT_EQ(p.z, 0.0f);
        }
        if (taker) {
            // The hook is called once per frame, including frames that barely move.
            EXPECT_EQ(taker->calls, 60);
            EXPECT_GT(taker->total.z, 0.3f);
        }
    }
}

// A yaw of 90 degrees turns the clip's forward +Z into world +X, so the distance expected in z
// elsewhere appears in x here and z may only drift by 2 cm.
TEST(AnimatorComponent, RootMotionFollowsTheCharactersHeading) {
    AnimatorWorld w;
    Animator& a = w.Character();
    a.transform().SetRotation(Euler(0, 90, 0)); // facing +X
    a.SetFloat("velocity", 0.5f);
    w.Frames(60);
    const Vector3 p = a.transform().position();
    EXPECT_GT(p.x, 0.3f);
    EXPECT_NEAR(p.z, 0.0f, 0.02f);
    // The walk's hip sway stays in the pose: the character keeps its heading.
    EXPECT_LT(Angle(a.transform().rotation(), Euler(0, 90, 0)), 0.01f);
    EXPECT_LT(Angle(a.deltaRotation(), QuaternionIdentity()), 1e-3f);
}

class StepCounter : public Behaviour {
public:
    int moves = 0;
    void OnAnimatorMove() override { ++moves; }
};

TEST(AnimatorComponent, AnimatePhysicsRunsOncePerFixedStep) {
    AnimatorWorld w;
    Animator& a = w.Character();
    auto& counter = a.gameObject().AddComponent<StepCounter>();
    a.updateMode = AnimatorUpdateMode::AnimatePhysics;
    int fixedSteps = 0;
    // Uneven on purpose: depending on the fixed step, a frame may contain none, one or several
    // steps, and one frame has no duration at all.
    const float frames[] = {0.05f, 0.01f, 0.033f, 0.0f, 0.07f};
    for (float dt : frames) {
        w.engine.Tick(dt);
        // The count covers the last Tick only, so it has to be added up after each one. Taking it
        // from the engine keeps the test independent of the length of the fixed step.
        fixedSteps += w.engine.lastFixedSteps();
    }
    // Without this, the comparison below could hold as 0 == 0.
    EXPECT_GT(fixedSteps, 0);
    EXPECT_EQ(counter.moves, fixedSteps);

    a.updateMode = AnimatorUpdateMode::Normal;
    // Cleared after the mode change, so that just the four ordinary frames are counted.
    counter.moves = 0;
    w.Frames(4);
    EXPECT_EQ(counter.moves, 4);
}

// Both characters share one world, which also shows that speed belongs to the single animator. In
// 30 frames the slow one plays 0.25 seconds and the fast one 1 second, hence the factor of 4.
TEST(AnimatorComponent, SpeedScalesPlayback) {
    AnimatorWorld w;
    Animator& slow = w.Character();
    Animator& fast = w.Character();
    slow.speed = 0.5f;
    fast.speed = 2.0f;
    w.Frames(30);
    EXPECT_NEAR(fast.GetCurrentAnimatorStateInfo(0).normalizedTime,
                4.0f * slow.GetCurrentAnimatorStateInfo(0).normalizedTime, 1e-3f);
}

// --- Loading and lookups -----------------------------------------------------------------------

TEST(AnimatorComponent, ABrokenOrMissingControllerLeavesAnInertAnimator) {
    ScratchContent content;
    // The condition reads a parameter that the file does not declare. That alone is enough for the
    // whole controller to be refused, although its clip and state are well formed.
    content.Write("anim/Broken.json", R"({
      "parameters": [ { "name": "velocity", "type": "float" } ],
      "clips": { "idle": { "length": 1, "bones": { "Spine": [[0, 0, 0, 0]] } } },
      "layers": [ { "name": "Base", "defaultState": "Idle", "states": [
        { "name": "Idle", "clip": "idle",
          "transitions": [ { "to": "Idle", "conditions": [ { "parameter": "speeed", "greater": 1 } ] } ] } ] } ] })");
    struct Case {
        const char* controller;
        // Pieces of text the single error message has to contain, so that its reader can find the
        // file and the place in it.
        std::vector<const char*> named;
    };
    const Case cases[] = {
        {"Broken", {"Broken.json", "Idle", "speeed"}},
        {"Absent", {"Absent.json"}},
        {"../escape", {"../escape"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        AnimatorWorld w;
        LogCapture log;
        Animator& a = w.Character(c.controller);
        Animator& second = w.Character(c.controller); // the same broken name is not reported again
        EXPECT_FALSE(a.hasController());
        EXPECT_FALSE(second.hasController());
        // No frame has run so far: loading, and the error it reports, happen inside SetController.
        const auto errors = log.Records();
        int errorCount = 0;
        for (const auto& r : errors)
            if (r.level == LogLevel::Error) {
                ++errorCount;
                for (const char* n : c.named)
                    EXPECT_NE(r.message.find(n), std::string::npos) << r.message;
            }
        EXPECT_EQ(errorCount, 1);

        // Inert: calls are harmless and the body keeps its pose.
        Transform* spine = a.GetBoneTransform(HumanBodyBones::Spine);
        ASSERT_NE(spine, nullptr);
        // The bones come from the HumanoidBody, so they exist and can be looked up even without a
        // controller.
        const Quaternion rest = spine->localRotation();
        a.SetFloat("velocity", 1);
        a.SetTrigger("roll");
        a.Play("Idle");
        a.SetLayerWeight(1, 1);
        EXPECT_EQ(a.GetFloat("velocity"), 0.0f);
        EXPECT_FALSE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
        w.Frames(5);
        EXPECT_EQ(spine->localRotation(), rest);
        EXPECT_EQ(a.transform().position(), Vector3(0));
    }
}

TEST(AnimatorComponent, UnknownNamesAndWrongTypesWarnOncePerName) {
    AnimatorWorld w;
    Animator& a = w.Character();
    LogCapture log;
    // Repeating the calls separates one warning per name from one per call. Setting and getting
    // "speeed" makes ten lookups here, yet they share a single warning.
    for (int i = 0; i < 5; ++i) {
        a.SetFloat("speeed", 1);
        a.SetBool("velocity", true); // a float used as a bool
        EXPECT_EQ(a.GetFloat("speeed"), 0.0f);
    }
    EXPECT_EQ(log.Count("speeed", LogLevel::Warning), 1);
    // The quotes restrict the count to messages that name the parameter itself.
    EXPECT_EQ(log.Count("'velocity'", LogLevel::Warning), 1);
    EXPECT_EQ(a.GetFloat("velocity"), 0.0f);
    EXPECT_TRUE(a.HasParameter("roll"));
    EXPECT_FALSE(a.HasParameter("speeed"));

    // By hash id the same values are reached.
    a.SetFloat(Animator::StringToHash("velocity"), 0.75f);
    // Written by hash and read by name, so both routes must lead to the same stored value.
    EXPECT_FLOAT_EQ(a.GetFloat("velocity"), 0.75f);
    a.SetBool(Animator::StringToHash("crouched"), true);
    EXPECT_TRUE(a.GetBool("crouched"));
}

TEST(AnimatorComponent, DampedSetFloatApproachesWithoutOvershoot) {
    AnimatorWorld w;
    Animator& a = w.Character();
    float previous = 0.0f;
    float afterDampTime = 0.0f;
    const float dt = 1.0f / 60.0f;
    // No frames are run: the damping advances by the dt handed to each call, here 120 steps or 2
    // seconds.
    for (int i = 1; i <= 120; ++i) {
        a.SetFloat("velocity", 1.0f, 0.1f, dt);
        const float v = a.GetFloat("velocity");
        EXPECT_GE(v, previous);
        EXPECT_LE(v, 1.0f);
        previous = v;
        // Six steps of 1/60 second make 0.1 seconds, which is the damp time passed above. By then
        // the value must be well under way but not yet there.
        if (i == 6) afterDampTime = v;
    }
    EXPECT_GT(afterDampTime, 0.3f);
    EXPECT_LT(afterDampTime, 0.9f);
    EXPECT_NEAR(previous, 1.0f, 1e-3f);
}

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

// Assigns the public field instead of calling SetController, so the animator has to notice the
// changed name by itself during an update. Clearing the name must release the controller in the
// same way.
TEST(AnimatorComponent, AControllerNamedByScriptIsBoundOnTheNextUpdate) {
    AnimatorWorld w;
    Animator& a = w.Character("");
    w.Frames(2);
    EXPECT_FALSE(a.hasController());
    a.controller = "Character";
    w.Frames(2);
    ASSERT_TRUE(a.hasController());
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Locomotion"));
    a.controller.clear();
    w.Frames(1);
    EXPECT_FALSE(a.hasController());
}

} // namespace
} // namespace vorn::test
