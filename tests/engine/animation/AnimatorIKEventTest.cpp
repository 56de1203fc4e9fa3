// The Animator's IK pass (OnAnimatorIK hooks, goals, look-at, body position) and its animation
// events (VORN_METHODs called by name), in a running engine.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/scene/FieldTraits.h"
#include "tests/engine/animation/AnimatorFixture.h"

namespace vorn::test {

// Registered so animation events can reach its methods by name.
class EventListener : public Behaviour {
public:
    // One entry per call, in the order the events fired, with the argument written into the text
    // so that a plain vector comparison checks both.
    std::vector<std::string> calls;
    void Hit(int strength) { calls.push_back("Hit " + std::to_string(strength)); }
    void Step() { calls.push_back("Step"); }
    // Stands for a faulty script method: the exception leaves through the animator's event call.
    void Boom() { throw std::runtime_error("boom"); }
};
// Events find methods by these registered names, so they must match the "function" strings in the
// controller text. A method left out here cannot be reached by an event.
VORN_COMPONENT(EventListener, VORN_METHOD(Hit), VORN_METHOD(Step), VORN_METHOD(Boom));

namespace {

/// Sets one hand goal in the base layer's IK pass and remembers what the pass reported.
class HandReacher : public Behaviour {
public:
    AvatarIKGoal goal = AvatarIKGoal::RightHand;
    Vector3 target{0.0f};
    float weight = 1.0f;
    Vector3 animated{0.0f}; ///< the goal's position before this hook set it
    // The layer passed to each call, which shows both how often the hook ran and for which layers.
    std::vector<int> layers;
    void OnAnimatorIK(int layer) override {
        layers.push_back(layer);
        Animator* a = GetComponent<Animator>();
        // Has to be read before SetIKPosition: afterwards the getter returns the target, as the
        // last check in this hook confirms.
        animated = a->GetIKPosition(goal);
        EXPECT_EQ(a->GetIKPositionWeight(goal), 0.0f); // every pass starts without goals
        a->SetIKPosition(goal, target);
        a->SetIKPositionWeight(goal, weight);
        EXPECT_EQ(a->GetIKPosition(goal), target);
    }
};

// Runs the hook for different limbs and weights and compares where the bone ends up in world
// space, not just the values stored on the animator.
TEST(AnimatorIK, HandGoalsThroughTheHook) {
    struct Case {
        const char* name;
        AvatarIKGoal goal;
        Vector3 target;
        float weight;
    };
    const Case cases[] = {
        {"right hand reached", AvatarIKGoal::RightHand, Vector3(0.35f, 1.1f, 0.3f), 1.0f},
        {"left hand reached", AvatarIKGoal::LeftHand, Vector3(-0.3f, 1.2f, 0.35f), 1.0f},
        {"right hand halfway", AvatarIKGoal::RightHand, Vector3(0.35f, 1.1f, 0.3f), 0.5f},
        {"left foot reached", AvatarIKGoal::LeftFoot, Vector3(-0.1f, 0.3f, 0.25f), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatorWorld w;
        Animator& a = w.Character();
        auto& reacher = a.gameObject().AddComponent<HandReacher>();
        reacher.goal = c.goal;
        reacher.target = c.target;
        reacher.weight = c.weight;
        w.Frames(3);
        // Any goal other than the two hands maps to the left foot, so a case for another limb
        // needs its own branch here.
        const HumanBodyBones end = c.goal == AvatarIKGoal::RightHand  ? HumanBodyBones::RightHand
                                   : c.goal == AvatarIKGoal::LeftHand ? HumanBodyBones::LeftHand
                                                                      : HumanBodyBones::LeftFoot;
        // Weight 1 gives the target itself and 0.5 the point half way from the animated position.
        // The reacher holds the value from the last frame's hook, which belongs to the same pose
        // as the bone.
        const Vector3 expected = Lerp(reacher.animated, c.target, c.weight);
        // Three frames with one IK layer must have left exactly three entries, all 0.
        EXPECT_LT(Distance(a.GetBoneTransform(end)->position(), expected), 0.001f);
        // Only the base layer has the IK pass.
        EXPECT_EQ(reacher.layers, std::vector<int>(3, 0));
    }
}

TEST(AnimatorIK, AnUnreachableGoalStretchesTheArmStraightTowardsIt) {
    AnimatorWorld w;
    Animator& a = w.Character();
    auto& reacher = a.gameObject().AddComponent<HandReacher>();
    // About 2.8 m away horizontally, while the arm measures 0.55 m, so the hand cannot get there.
    reacher.target = Vector3(2.0f, 1.6f, 2.0f);
    w.Frames(2);
    const Vector3 upper = a.GetBoneTransform(HumanBodyBones::RightUpperArm)->position();
    const Vector3 lower = a.GetBoneTransform(HumanBodyBones::RightLowerArm)->position();
    const Vector3 hand = a.GetBoneTransform(HumanBodyBones::RightHand)->position();
    // An angle near zero between the upper arm and the forearm means the elbow is straight. The
    // next check makes sure the straight arm also points from the shoulder to the target.
    EXPECT_LT(Angle(lower - upper, hand - lower), 0.5f);
    EXPECT_LT(Angle(hand - upper, reacher.target - upper), 0.5f);
    EXPECT_NEAR(Distance(upper, hand), 0.29f + 0.26f, 1e-3f); // bone lengths kept
}

class Looker : public Behaviour {
public:
    Vector3 target{0.0f};
    float weight = 1.0f;
    void OnAnimatorIK(int) override {
        Animator* a = GetComponent<Animator>();
        a->SetLookAtPosition(target);
        // Passed on in every call, so a weight the test changes between frames takes effect in the
        // next pass.
        a->SetLookAtWeight(weight, 0.0f, 1.0f, 0.0f, 0.0f);
    }
};

// The head's own +Z is its viewing direction, and the direction to the target is measured from the
// head's position, not from the character's origin.
TEST(AnimatorIK, LookAtTurnsTheHeadToTheTarget) {
    AnimatorWorld w;
    Animator& a = w.Character();
    auto& looker = a.gameObject().AddComponent<Looker>();
    looker.target = Vector3(2.0f, 2.2f, 1.0f); // up, right and ahead
    w.Frames(2);
    const Transform* head = a.GetBoneTransform(HumanBodyBones::Head);
    EXPECT_LT(Angle(head->rotation() * Vector3(0, 0, 1), looker.target - head->position()), 1.0f);

    // Weight 0: the head stays with the animation (facing ahead within the idle sway).
    looker.weight = 0.0f;
    w.Frames(2);
    // A head still turned to the old target would be roughly 60 degrees off, far outside this
    // limit, so a look that lingers after the weight drops to 0 is noticed.
    EXPECT_LT(Angle(head->rotation() * Vector3(0, 0, 1), Vector3(0, 0, 1)), 10.0f);
}

class BodyLowerer : public Behaviour {
public:
    Vector3 seen{0.0f};
    void OnAnimatorIK(int) override {
        Animator* a = GetComponent<Animator>();
        // Read before it is changed, so it shows whether the pass starts from the animated pose or
        // from what the previous frame left behind.
        seen = a->bodyPosition();
        a->SetBodyPosition(seen + Vector3(0, -0.2f, 0));
    }
};

TEST(AnimatorIK, BodyPositionMovesTheHips) {
    AnimatorWorld w;
    Animator& a = w.Character();
    auto& lowerer = a.gameObject().AddComponent<BodyLowerer>();
    w.Frames(2);
    // Also checks that the lowering does not add up: if the second frame started from the lowered
    // hips, this would be about 0.75 and fall outside the tolerance.
    EXPECT_NEAR(lowerer.seen.y, 0.95f, 0.1f); // the animated hips height
    EXPECT_LT(
        Distance(a.GetBoneTransform(HumanBodyBones::Hips)->position(), lowerer.seen + Vector3(0, -0.2f, 0)),
        1e-4f);
    // After the frame the getter must agree with the hips bone and return the position that was
    // set, not the animated one.
    EXPECT_LT(Distance(a.bodyPosition(), lowerer.seen + Vector3(0, -0.2f, 0)), 1e-4f);
}

// --- Events ----------------------------------------------------------------------------------------

const char* kEventController = R"({
  "parameters": [],
  "clips": { "swing": { "length": 0.5, "loop": true,
      "bones": { "Spine": [[0, 0, 0, 0], [0.5, 0, 0, 0]] },
      "events": [ { "time": 0.1, "function": "Hit", "int": 3 },
                  { "time": 0.2, "function": "Step" },
                  { "time": 0.3, "function": "Missing" },
                  { "time": 0.4, "function": "Boom" } ] } },
  "layers": [ { "name": "Base", "defaultState": "Swing", "states": [ { "name": "Swing", "clip": "swing" } ] } ] })";

// The clip lasts 0.5 seconds and its events lie at 0.1 to 0.4, away from the point where it loops,
// so each of the four passes is expected to fire each event once.
TEST(AnimatorEvents, EventsCallMethodsByNameAndAMissingOneIsReportedOnce) {
    AnimatorWorld w;
    Animator& a = w.CharacterWith(kEventController, "Events");
    auto& listener = a.gameObject().AddComponent<EventListener>();
    LogCapture log;
    w.Frames(120); // two seconds: four passes of the clip
    // Only Hit and Step leave an entry. Boom throws before it could record anything, and Missing
    // has no method.
    const std::vector<std::string> pass = {"Hit 3", "Step"};
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), pass.begin(), pass.end());
    EXPECT_EQ(listener.calls, expected);

    // The event fires in each of the four passes but is reported for the first one only. A
    // throwing method, by contrast, is reported every time.
    EXPECT_EQ(log.Count("'Missing'", LogLevel::Error), 1);
    for (const auto& r : log.Records())
        if (r.message.find("'Missing'") != std::string::npos) {
            // The message has to name the clip and the object, the two things needed to find the
            // faulty event.
            EXPECT_NE(r.message.find("swing"), std::string::npos) << r.message;
            EXPECT_NE(r.message.find("Character"), std::string::npos) << r.message;
        }
    // A method that throws is reported like any hook error and the animator carries on.
    EXPECT_GE(log.Count("boom", LogLevel::Error), 4);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Swing"));
}

// Destroys its own object, and with it the Animator, while that Animator is still delivering the
// event.
class SelfDestroyer : public Behaviour {
public:
    void Step() { gameObject().world().DestroyImmediate(gameObject()); }
};
// Only Step is registered, so the Hit event at 0.1 finds no method and the object lives until Step
// fires at 0.2.
VORN_COMPONENT(SelfDestroyer, VORN_METHOD(Step));

TEST(AnimatorEvents, AnEventThatDestroysTheCharacterEndsItsUpdateSafely) {
    AnimatorWorld w;
    Animator& doomed = w.CharacterWith(kEventController, "Events");
    doomed.gameObject().AddComponent<SelfDestroyer>();
    // A Ref turns false once its object is destroyed. The plain reference above must not be used
    // after the frames have run.
    const Ref<GameObject> doomedObject(doomed.gameObject());
    // A second character in the same world, to show that the others are still updated after one
    // vanishes in the middle of a frame.
    Animator& other = w.CharacterWith(kEventController, "Events");
    auto& listener = other.gameObject().AddComponent<EventListener>();
    LogCapture log;
    // 20 frames are a third of a second, enough to pass the Step event at 0.2 and to keep ticking
    // without the destroyed object.
    w.Frames(20);
    EXPECT_FALSE(doomedObject);
    EXPECT_EQ(listener.calls.front(), "Hit 3");
}

// Compares in both directions: the first loop finds events that name an unknown entry point, the
// second finds entry points that no clip calls. Names must match in case as well.
TEST(AnimatorEvents, TheCharacterClipsCallTheControllersEntryPoints) {
    // Every event of the demo character's clips names one of the character's entry points.
    const std::vector<std::string> entryPoints = {"reload",  "bulletcasing", "nomove", "move",
                                                  "uppunch", "Rpunch",       "Lpunch", "noik",
                                                  "ik",      "roll",         "rollout"};
    auto controller = AnimationModule::LoadController("Character");
    // Fatal on failure, because the loops below dereference the controller.
    ASSERT_NE(controller, nullptr);
    std::vector<std::string> used;
    for (const auto& clip : controller->clips)
        for (const AnimationEvent& e : clip->events) {
            EXPECT_NE(std::find(entryPoints.begin(), entryPoints.end(), e.function), entryPoints.end())
                << clip->name << ": " << e.function;
            used.push_back(e.function);
        }
    for (const std::string& name : entryPoints)
        EXPECT_NE(std::find(used.begin(), used.end(), name), used.end()) << name;
}

} // namespace
} // namespace vorn::test
