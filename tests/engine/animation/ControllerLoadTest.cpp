// Controller files: the demo character's contract, and load errors that name file, layer, state and
// parameter while loading nothing.

#include <set>

#include "AnimTestUtil.h"
#include "engine/platform/Log.h"

namespace vorn {
namespace {

TEST(CharacterController, DefinesEveryParameterWithItsType) {
    const auto c = test::CharacterController();
    ASSERT_TRUE(c);
    using T = AnimatorParameterType;
    // The names and types that code driving the character relies on. Adding, removing or retyping
    // a parameter in the controller file means changing this list with it.
    const std::vector<std::pair<const char*, T>> expected = {
        {"vertical", T::Float},     {"horizontal", T::Float},     {"velocity", T::Float},
        {"bodyrotation", T::Float}, {"LeftFootHeight", T::Float}, {"RightFootHeight", T::Float},
        {"armed", T::Bool},         {"crouched", T::Bool},        {"isgrounded", T::Bool},
        {"jumping", T::Bool},       {"running", T::Bool},         {"driving", T::Bool},
        {"die", T::Trigger},        {"roll", T::Trigger},         {"punch", T::Trigger},
        {"reload", T::Trigger},     {"pullbolt", T::Trigger}};
    for (const auto& [name, type] : expected) {
        const int i = c->FindParameter(name);
        // Fatal because i is used as an index on the next line, and a missing parameter gives a
        // negative one.
        ASSERT_GE(i, 0) << name;
        EXPECT_EQ(c->parameters[i].type, type) << name;
    }
    // The loop finds missing or mistyped parameters; comparing the sizes finds extra ones that the
    // loop would never look at.
    EXPECT_EQ(c->parameters.size(), expected.size());
    // Grounded by default means a new animator does not begin by falling before a controller has
    // written anything. Tests that jump have to clear it first.
    EXPECT_TRUE(c->parameters[c->FindParameter("isgrounded")].defaultBool);
}

TEST(CharacterController, HasTheBaseIKLayerTheArmedLayerAndTheGetUpStates) {
    const auto c = test::CharacterController();
    ASSERT_TRUE(c);
    // Fatal because both layers are indexed directly below. The order counts as well: other tests
    // address the armed layer by its index 1.
    ASSERT_EQ(c->layers.size(), 2u);
    EXPECT_TRUE(c->layers[0].ikPass);
    EXPECT_EQ(c->layers[0].mask, BodyMask::FullBody);
    EXPECT_EQ(c->layers[1].name, "armed");
    // The upper-body mask and override blending belong together: at full weight the layer replaces
    // the upper body, while the legs keep the base layer's motion.
    EXPECT_EQ(c->layers[1].mask, BodyMask::UpperBody);
    EXPECT_EQ(c->layers[1].blending, LayerBlending::Override);
    EXPECT_FALSE(c->layers[1].ikPass);
    // These states are played by name after a ragdoll, so a rename in the file would break that
    // call without any load error. This check catches it.
    EXPECT_GE(c->FindState(0, "Get Up From Back"), 0);
    EXPECT_GE(c->FindState(0, "Get Up From Belly"), 0);
}

TEST(CharacterController, ClipEventsCallOnlyCharacterEntryPointsAndCoverThemAll) {
    const auto c = test::CharacterController();
    ASSERT_TRUE(c);
    // Event functions are plain strings in the clip files, so a spelling mistake there loads
    // without complaint. This list is what they are held against.
    const std::set<std::string> entryPoints = {"reload",  "bulletcasing", "nomove", "move",
                                               "uppunch", "Rpunch",       "Lpunch", "noik",
                                               "ik",      "roll",         "rollout"};
    std::set<std::string> used;
    for (const auto& clip : c->clips)
        for (const auto& e : clip->events) {
            // Checking each event on its own lets the failure name the clip at fault, which the
            // comparison of whole sets at the end cannot do.
            EXPECT_TRUE(entryPoints.count(e.function)) << clip->name << " calls " << e.function;
            used.insert(e.function);
        }
    // Equality also works the other way round: an entry point that no clip calls any more fails
    // here.
    EXPECT_EQ(used, entryPoints);
}

TEST(CharacterController, LocomotionClipsCarryFootLiftCurves) {
    const auto c = test::CharacterController();
    ASSERT_TRUE(c);
    // These clips are blended with one another as the speed or direction changes, and the foot
    // parameters are read back by name, so each one listed must carry both curves.
    for (const char* name : {"idle", "walk", "run", "sprint", "armed_forward", "armed_left", "crouch_walk"}) {
        const int i = c->FindClip(name);
        // Fatal because i indexes the clips below; the streamed name tells which clip is absent.
        ASSERT_GE(i, 0) << name;
        EXPECT_NE(c->clips[i]->FloatOf("LeftFootHeight"), nullptr) << name;
        EXPECT_NE(c->clips[i]->FloatOf("RightFootHeight"), nullptr) << name;
    }
}

// A small valid controller; each bad case below edits one spot of it.
const std::string kBase = R"({
  "parameters": [ { "name": "velocity", "type": "float" }, { "name": "armed", "type": "bool" },
                  { "name": "jump", "type": "trigger" }, { "name": "count", "type": "int" } ],
  "clips": { "idle": { "length": 1, "loop": true, "curves": { "velocity": [[0, 0]] } },
             "walk": { "length": 1, "loop": true } },
  "layers": [ { "name": "Base", "mask": "fullBody", "defaultState": "Idle", "states": [
      { "name": "Idle", "clip": "idle",
        "transitions": [ { "to": "Walk", "conditions": [ { "parameter": "velocity", "greater": 0.1 } ] } ] },
      { "name": "Walk", "clip": "walk" } ] } ]
})";

// Returns a changed copy of the text, leaving the base as it was. Only the first match is
// replaced, so `from` must be long enough to hit the intended spot: "type": "int" occurs once in
// the base, whereas "name" alone would hit the first parameter.
std::string Edit(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // If the base changes and a row no longer matches, this says so directly. Without it the row
    // would load the untouched base and fail with a puzzling "expected an error".
    EXPECT_NE(at, std::string::npos) << "test case edits text that is not in the base: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One row of the table: a single replacement in the base and the texts its error must hold. One
// edit per row keeps the cause of a failure clear. The name becomes part of the test's name, so
// letters and digits only.
struct BadController {
    const char* name;
    const char* from; ///< text of kBase to replace
    const char* to;
    std::vector<const char*> expected; ///< all must appear in the error
};

// Must match the condition in the base character for character, spaces included, since rows use it
// as the text to replace.
const char* kCond = R"({ "parameter": "velocity", "greater": 0.1 })";
// The full path to that condition as an error has to spell it. Transitions and conditions have no
// names, so they are counted from 1, and the destination is added to help find the transition.
const char* kWhere = "layer 'Base', state 'Idle', transition 1 (to 'Walk'), condition 1";

class ControllerErrors : public ::testing::TestWithParam<BadController> {};

// Guards the table below: if the base itself did not load, rows could fail to load for a reason
// other than their own edit. It has a suite name of its own because GoogleTest does not allow
// plain tests and fixture tests in one suite.
TEST(ControllerErrorsBase, BaseLoads) {
    test::ScratchDir dir;
    const auto result = LoadAnimatorController(dir.Write("Base.json", kBase));
    ASSERT_TRUE(result) << result.error;
}

TEST_P(ControllerErrors, NameWhereAndLoadNothing) {
    const BadController& c = GetParam();
    test::ScratchDir dir;
    // This key has three numbers where a time and three angles are needed. The file is written for
    // every row, but only BrokenClipFile refers to it.
    dir.Write("clips/broken.json", R"({ "length": 1, "bones": { "Head": [[0, 0, 0]] } })");
    const auto file = dir.Write("Bad.json", Edit(kBase, c.from, c.to));
    LogCapture log;
    const auto result = LoadAnimatorController(file);
    EXPECT_FALSE(result);
    // Only the folder is compared, not the file, because the error may start with the controller's
    // path or, for BrokenClipFile, with that of the clip file beside it.
    EXPECT_EQ(result.error.rfind(file.parent_path().generic_string(), 0), 0u) << result.error;
    for (const char* text : c.expected)
        EXPECT_NE(result.error.find(text), std::string::npos) << result.error;
    // Whatever the cause, a failed load must log this message exactly once.
    EXPECT_EQ(log.Count("animator controller not loaded", LogLevel::Error), 1);
}

// Some rows need a closer look. In DirectionalSameDirection, (0, 1) and (0, 2) differ in length
// but point the same way, so they clash. In TransitionFiresAlways, a transition with neither
// conditions nor exit time would have nothing to wait for. BrokenClipFile must blame the clip's
// own file, while BrokenInlineClip must blame the controller file that contains it.
// ClipNameEscapes keeps clip names from reaching outside the clips folder. NotJson adds one
// bracket that is never closed. Misspelt names such as 'wlak' are deliberate.
INSTANTIATE_TEST_SUITE_P(
    Table, ControllerErrors,
    ::testing::Values(
        BadController{"UnknownConditionParameter",
                      "\"velocity\", \"greater\"",
                      "\"speed\", \"greater\"",
                      {"Bad.json: ", kWhere, "unknown parameter 'speed'"}},
        BadController{"BoolTestOnFloat",
                      kCond,
                      R"({ "parameter": "velocity", "is": true })",
                      {kWhere, "parameter 'velocity'", "is a float; 'is' needs a bool"}},
        BadController{"GreaterOnBool",
                      kCond,
                      R"({ "parameter": "armed", "greater": 1 })",
                      {kWhere, "parameter 'armed'", "need a float or int"}},
        BadController{"EqualsOnFloat",
                      kCond,
                      R"({ "parameter": "velocity", "equals": 1 })",
                      {kWhere, "'equals'/'notEquals' need an int"}},
        BadController{"TestOnTrigger",
                      kCond,
                      R"({ "parameter": "jump", "is": true })",
                      {kWhere, "parameter 'jump'", "is a trigger"}},
        BadController{"BoolWithoutTest",
                      kCond,
                      R"({ "parameter": "armed" })",
                      {kWhere, "parameter 'armed'", "needs a test"}},
        BadController{"TwoTests",
                      kCond,
                      R"({ "parameter": "count", "equals": 1, "notEquals": 2 })",
                      {kWhere, "takes one test"}},
        BadController{"UnknownClip",
                      R"("clip": "walk")",
                      R"("clip": "wlak")",
                      {"layer 'Base', state 'Walk'", "unknown clip 'wlak'"}},
        BadController{"UnknownDestination",
                      R"("to": "Walk")",
                      R"("to": "Wlak")",
                      {"state 'Idle'", "unknown destination state 'Wlak'"}},
        BadController{"MissingDefaultState",
                      R"("defaultState": "Idle")",
                      R"("defaultState": "Run")",
                      {"layer 'Base'", "default state 'Run'"}},
        BadController{"DuplicateParameter",
                      R"("name": "count", "type": "int")",
                      R"("name": "velocity", "type": "int")",
                      {"parameter 'velocity'", "defined twice"}},
        BadController{"DuplicateState",
                      R"({ "name": "Walk", "clip": "walk" })",
                      R"({ "name": "Idle", "clip": "walk" })",
                      {"state 'Idle'", "defined twice"}},
        BadController{"ParameterTypeUnknown",
                      R"("type": "int")",
                      R"("type": "integer")",
                      {"parameter 'count'", "type 'integer'"}},
        BadController{"ParameterDefaultWrongType",
                      R"("name": "armed", "type": "bool")",
                      R"("name": "armed", "type": "bool", "default": 1)",
                      {"parameter 'armed'", "'default' must be true or false"}},
        BadController{
            "Blend1DOnBool",
            R"("clip": "walk")",
            R"("blend1d": { "parameter": "armed", "children": [ { "clip": "walk", "threshold": 0 } ] })",
            {"state 'Walk', blend1d", "parameter 'armed' is a bool"}},
        BadController{"Blend2DOneParameter",
                      R"("clip": "walk")",
                      R"("blend2d": { "type": "freeform", "parameters": ["velocity"], "children": [] })",
                      {"state 'Walk', blend2d", "two float parameters"}},
        BadController{"DirectionalSameDirection",
                      R"("clip": "walk")",
                      R"("blend2d": { "type": "simpleDirectional", "parameters": ["velocity", "velocity"],
                          "children": [ { "clip": "walk", "position": [0, 1] }, { "clip": "idle", "position": [0, 2] } ] })",
                      {"state 'Walk', blend2d, child 2", "one child per direction"}},
        BadController{"CurveDrivesBool",
                      R"("curves": { "velocity": [[0, 0]] })",
                      R"("curves": { "armed": [[0, 0]] })",
                      {"clip 'idle', curve 'armed'", "parameter 'armed', which is a bool"}},
        BadController{"TransitionFiresAlways",
                      R"("conditions": [ { "parameter": "velocity", "greater": 0.1 } ])",
                      R"("conditions": [])",
                      {"state 'Idle', transition 1 (to 'Walk')", "needs conditions or an exit time"}},
        BadController{"NegativeDuration",
                      R"("to": "Walk",)",
                      R"("to": "Walk", "duration": -1,)",
                      {"transition 1 (to 'Walk')", "'duration' must not be negative"}},
        BadController{
            "BadMask", R"("mask": "fullBody")", R"("mask": "legs")", {"layer 'Base'", "mask 'legs'"}},
        BadController{"AdditiveBlending",
                      R"("mask": "fullBody")",
                      R"("mask": "fullBody", "blending": "additive")",
                      {"layer 'Base'", "blending 'additive' is not supported"}},
        BadController{"WeightOutOfRange",
                      R"("mask": "fullBody")",
                      R"("mask": "fullBody", "weight": 2)",
                      {"layer 'Base'", "'weight' must lie in 0..1"}},
        BadController{"TwoMotions",
                      R"("clip": "walk")",
                      R"("clip": "walk", "blend1d": {})",
                      {"state 'Walk'", "exactly one motion"}},
        BadController{"UnknownStateField",
                      R"({ "name": "Walk", "clip": "walk" })",
                      R"({ "name": "Walk", "clip": "walk", "speeed": 2 })",
                      {"state 'Walk'", "unknown field 'speeed'"}},
        BadController{"SpeedParameterNotFloat",
                      R"({ "name": "Walk", "clip": "walk" })",
                      R"({ "name": "Walk", "clip": "walk", "speedParameter": "count" })",
                      {"state 'Walk'", "parameter 'count' is an int"}},
        BadController{"ClipNameEscapes",
                      R"("clip": "walk")",
                      R"("clip": "../walk")",
                      {"state 'Walk'", "clip name '../walk' may hold only"}},
        BadController{"BrokenClipFile",
                      R"("clip": "walk")",
                      R"("clip": "broken")",
                      {"clips/broken.json, bone 'Head', key 1", "expected [time, 3 values]"}},
        BadController{"BrokenInlineClip",
                      R"("walk": { "length": 1, "loop": true })",
                      R"("walk": { "length": "1" })",
                      {"Bad.json: clip 'walk'", "'length' must be a number"}},
        BadController{"UnknownRootField",
                      R"("parameters": [)",
                      R"("paramters": [)",
                      {"Bad.json: unknown field 'paramters'"}},
        BadController{"NotJson", R"("parameters": [)", R"("parameters": [[)", {"Bad.json: not valid JSON"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControllerErrorsBase, MissingFileIsOneError) {
    LogCapture log;
    // The folder does not exist either, so the load stops at opening the file, before any parsing.
    const auto result = LoadAnimatorController("/nonexistent/anim/None.json");
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("/nonexistent/anim/None.json: cannot open"), std::string::npos)
        << result.error;
    // The count is taken by file name, so a second message about the same file from another level
    // would fail the test.
    EXPECT_EQ(log.Count("None.json", LogLevel::Error), 1);
}

TEST(ControllerFiles, ClipsComeInlineOrFromTheClipsFolder) {
    test::ScratchDir dir;
    // This clip differs from the inline one in the base, 2 s long instead of 1 and with an event,
    // so the checks below can tell which of the two was loaded.
    dir.Write("clips/walk.json",
              R"({ "length": 2, "loop": true, "events": [ { "time": 1, "function": "step" } ] })");
    // Renaming the inline clip leaves the state Walk asking for "walk" with no inline definition,
    // so it can only be found as clips/walk.json next to the controller. The inline "unused" clip
    // also shows that a clip no state plays is not an error.
    const auto result = LoadAnimatorController(dir.Write(
        "C.json", Edit(kBase, R"("walk": { "length": 1, "loop": true })", R"("unused": { "length": 1 })")));
    ASSERT_TRUE(result) << result.error;
    const auto& c = *result.controller;
    const int walk = c.FindClip("walk");
    // Fatal because walk is the index for the next checks.
    ASSERT_GE(walk, 0);
    EXPECT_FLOAT_EQ(c.clips[walk]->length, 2.0f);
    EXPECT_EQ(c.clips[walk]->events.size(), 1u);
    // "idle" has no file in the scratch folder, so finding it shows that inline clips and clip
    // files work side by side in one controller.
    EXPECT_GE(c.FindClip("idle"), 0);
}

} // namespace
} // namespace vorn
