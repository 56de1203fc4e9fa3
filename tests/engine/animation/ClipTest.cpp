// Curves, clip files and the Euler convention of clip keys.

#include <glm/gtc/quaternion.hpp>

#include "AnimTestUtil.h"
#include "engine/platform/Log.h"

namespace vorn {
namespace {

using test::AngleDeg;

// Builds a curve from two parallel lists, where t[i] is the time of v[i]. They must be equally
// long, and the callers list times in rising order. Fields not set here, such as the cyclic ones,
// keep their defaults.
FloatCurve MakeFloat(std::vector<float> t, std::vector<float> v, CurveInterpolation i) {
    FloatCurve c;
    c.times = std::move(t);
    c.values = std::move(v);
    c.interpolation = i;
    return c;
}

TEST(Curve, LinearAndHermitePassThroughKeysAndHoldOutside) {
    for (const auto interp : {CurveInterpolation::Linear, CurveInterpolation::Hermite}) {
        // The gaps between keys are uneven, 1 s and then 2 s, so code that assumes even spacing
        // would miss the middle value checked below.
        const FloatCurve c = MakeFloat({0.0f, 1.0f, 3.0f}, {0.0f, 10.0f, 4.0f}, interp);
        EXPECT_FLOAT_EQ(c.Sample(-1.0f), 0.0f);
        EXPECT_FLOAT_EQ(c.Sample(0.0f), 0.0f);
        EXPECT_FLOAT_EQ(c.Sample(1.0f), 10.0f);
        EXPECT_FLOAT_EQ(c.Sample(3.0f), 4.0f);
        EXPECT_FLOAT_EQ(c.Sample(9.0f), 4.0f);
    }
    // Time 2 lies halfway between the keys at 1 and 3, so the value is 10 + (4 - 10) * 0.5 = 7.
    // Only the linear curve is held to this, as a Hermite curve may bend between keys.
    EXPECT_FLOAT_EQ(
        MakeFloat({0.0f, 1.0f, 3.0f}, {0.0f, 10.0f, 4.0f}, CurveInterpolation::Linear).Sample(2.0f), 7.0f);
}

TEST(Curve, HermiteIsSmoothThroughAKey) {
    const FloatCurve c = MakeFloat({0.0f, 1.0f, 2.0f}, {0.0f, 1.0f, 4.0f}, CurveInterpolation::Hermite);
    const float h = 1e-3f;
    // One-sided slopes just before and after the middle key. A linear curve would give 1 on the
    // left and 3 on the right; the smooth one must give 2 on both sides.
    const float left = (c.Sample(1.0f) - c.Sample(1.0f - h)) / h;
    const float right = (c.Sample(1.0f + h) - c.Sample(1.0f)) / h;
    EXPECT_NEAR(left, 2.0f, 0.02f); // Catmull-Rom tangent (4 - 0) / 2
    EXPECT_NEAR(right, 2.0f, 0.02f);
}

TEST(Curve, RotationSlerpsHalfway) {
    RotationCurve c;
    c.times = {0.0f, 1.0f};
    c.values = {glm::quat(1, 0, 0, 0), glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))};
    // With only two keys both modes must agree: halfway from no turn to 90 degrees is 45 degrees
    // about the same axis.
    for (const auto interp : {CurveInterpolation::Linear, CurveInterpolation::Hermite}) {
        c.interpolation = interp;
        EXPECT_NEAR(AngleDeg(c.Sample(0.5f), glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0))), 0.0f,
                    0.05f);
    }
}

// A looping clip whose hips travel: the seam must not brake the motion (tangents wrap with the travel).
TEST(Curve, CyclicTravellingCurveKeepsItsSpeedAcrossTheSeam) {
    PositionCurve c;
    c.interpolation = CurveInterpolation::Hermite;
    c.cyclic = true;
    c.period = 1.0f;
    for (int i = 0; i <= 4; ++i) {
        c.times.push_back(0.25f * i);
        // z gains 0.375 every 0.25 s, a steady 1.5 per second. y alternates between 0.93 and 0.95,
        // and the first and last keys share 0.93, so the bob closes on itself while z does not.
        c.values.emplace_back(0.0f, i % 2 ? 0.95f : 0.93f, 0.375f * i);
    }
    const float h = 1e-3f;
    // The key before the first one is key 3 moved back by a whole loop, z = 1.125 - 1.5 = -0.375,
    // which gives (0.375 + 0.375) / 0.5 = 1.5. Left at 1.125 it would give -1.5, a backward jerk
    // at the seam.
    EXPECT_NEAR((c.Sample(h).z - c.Sample(0.0f).z) / h, 1.5f, 0.01f);
    // Sampling at exactly the period must return the last key, z = 1.5. Wrapping to the first key
    // would make this difference hugely negative.
    EXPECT_NEAR((c.Sample(1.0f).z - c.Sample(1.0f - h).z) / h, 1.5f, 0.01f);
    // The periodic bob has zero slope at its extremes, the seam included.
    EXPECT_NEAR((c.Sample(h).y - c.Sample(0.0f).y) / h, 0.0f, 0.01f);
}

TEST(ClipFile, EulerKeysAreDegreesAppliedZThenXThenY) {
    test::ScratchDir dir;
    // A key is the time followed by the x, y and z angles. Head, Neck and Chest test one axis
    // each, while Spine combines two to pin down their order.
    const auto file = dir.Write("clips/pose.json", R"({ "length": 1, "bones": {
        "Head": [[0, 0, 90, 0]], "Neck": [[0, 90, 0, 0]], "Spine": [[0, 90, 90, 0]], "Chest": [[0, 0, 0, 90]] } })");
    const auto result = LoadAnimationClip(file);
    ASSERT_TRUE(result) << result.error;
    const auto& clip = *result.clip;
    auto apply = [&](HumanBodyBones b, glm::vec3 v) { return clip.RotationOf(b)->Sample(0.0f) * v; };
    const auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-5f; };
    EXPECT_TRUE(near(apply(HumanBodyBones::Head, {0, 0, 1}), {1, 0, 0}));   // yaw +90 turns forward right
    EXPECT_TRUE(near(apply(HumanBodyBones::Neck, {0, 0, 1}), {0, -1, 0}));  // pitch +90 turns forward down
    // X by 90 turns up into forward, then Y by 90 turns forward into right. In the other order Y
    // would leave up unchanged and X would end at forward, (0, 0, 1).
    EXPECT_TRUE(near(apply(HumanBodyBones::Spine, {0, 1, 0}), {1, 0, 0}));  // X first, then Y
    EXPECT_TRUE(near(apply(HumanBodyBones::Chest, {0, 1, 0}), {-1, 0, 0})); // roll +90 tips up to the left
}

TEST(ClipFile, ReadsEventsInTimeOrderWithTheirArgument) {
    test::ScratchDir dir;
    // The events are out of order on purpose, and "c" and "d" share time 1.0. The checks expect a,
    // c, d, b, so sorting must keep the file order of events at equal times.
    const auto file = dir.Write("clips/ev.json", R"({ "length": 2, "events": [
        { "time": 1.5, "function": "b", "string": "s" },
        { "time": 0.5, "function": "a", "float": 2.5 },
        { "time": 1.0, "function": "c", "int": 7 },
        { "time": 1.0, "function": "d" } ] })");
    const auto result = LoadAnimationClip(file);
    ASSERT_TRUE(result) << result.error;
    const auto& ev = result.clip->events;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].function, "a");
    EXPECT_EQ(ev[0].argument, EventArgument::Float);
    EXPECT_FLOAT_EQ(ev[0].floatValue, 2.5f);
    EXPECT_EQ(ev[1].function, "c");
    EXPECT_EQ(ev[1].intValue, 7);
    EXPECT_EQ(ev[2].function, "d");
    EXPECT_EQ(ev[2].argument, EventArgument::None);
    EXPECT_EQ(ev[3].stringValue, "s");
}

// One row of the error table. The name becomes part of the test's name, so it must be unique and
// use only letters and digits.
struct BadClip {
    const char* name;
    const char* json;
    std::vector<const char*> expected; // all must appear in the one error
};

class ClipFileErrors : public ::testing::TestWithParam<BadClip> {};

TEST_P(ClipFileErrors, NameTheFileAndTheField) {
    const BadClip& c = GetParam();
    test::ScratchDir dir;
    const auto file = dir.Write("clips/broken.json", c.json);
    // The capture has to exist before the load, or the logged error would be missed.
    LogCapture log;
    const auto result = LoadAnimationClip(file);
    EXPECT_FALSE(result);
    // rfind with position 0 can only match at the start, so this checks that the error begins with
    // the file's path.
    EXPECT_EQ(result.error.rfind(file.generic_string(), 0), 0u) << result.error;
    for (const char* text : c.expected)
        EXPECT_NE(result.error.find(text), std::string::npos) << result.error;
    // One broken file must log one error, not one per layer of the loader it passes through.
    EXPECT_EQ(log.Count("broken.json", LogLevel::Error), 1);
}

// Key and event numbers in the messages count from 1, so "key 2" is the second one. The misspelt
// names are deliberate. 1e999 is beyond the range of a double, and the test expects it to be
// reported as invalid JSON rather than as a bad length.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipFileErrors,
    ::testing::Values(
        BadClip{"NotJson", R"({ "length": 1, )", {"not valid JSON"}},
        BadClip{"HugeNumber", R"({ "length": 1e999 })", {"not valid JSON"}},
        BadClip{"MissingLength", R"({ "loop": true })", {"missing field 'length'"}},
        BadClip{"ZeroLength", R"({ "length": 0 })", {"'length' must be above 0"}},
        BadClip{"UnknownField", R"({ "length": 1, "lenght": 2 })", {"unknown field 'lenght'"}},
        BadClip{"UnknownBone",
                R"({ "length": 1, "bones": { "LeftUperArm": [[0, 1, 2, 3]] } })",
                {"bone 'LeftUperArm'", "not a humanoid bone"}},
        BadClip{"KeyAfterEnd",
                R"({ "length": 1, "bones": { "Head": [[0, 0, 0, 0], [1.5, 0, 0, 0]] } })",
                {"bone 'Head', key 2", "outside the clip"}},
        BadClip{"KeysOutOfOrder",
                R"({ "length": 1, "bones": { "Head": [[0.5, 0, 0, 0], [0.2, 0, 0, 0]] } })",
                {"key 2", "not after the previous key"}},
        BadClip{"WrongKeySize",
                R"({ "length": 1, "hips": [[0, 0, 1]] })",
                {"hips, key 1", "expected [time, 3 values]"}},
        BadClip{"KeyValueNotNumber",
                R"({ "length": 1, "curves": { "x": [[0, "a"]] } })",
                {"curve 'x', key 1", "must be a number"}},
        BadClip{
            "BadInterpolation", R"({ "length": 1, "interpolation": "cubic" })", {"interpolation 'cubic'"}},
        BadClip{
            "ZeroQuaternion",
            R"({ "length": 1, "bones": { "Head": { "format": "quaternion", "keys": [[0, 0, 0, 0, 0]] } } })",
            {"bone 'Head', key 1", "zero length"}},
        BadClip{"TwoEventArguments",
                R"({ "length": 1, "events": [ { "time": 0, "function": "f", "int": 1, "float": 2 } ] })",
                {"event 1", "at most one argument"}},
        BadClip{"EventWithoutFunction",
                R"({ "length": 1, "events": [ { "time": 0 } ] })",
                {"event 1", "missing field 'function'"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipFile, MissingFileIsOneError) {
    LogCapture log;
    const auto result = LoadAnimationClip("/nonexistent/clips/none.json");
    EXPECT_FALSE(result);
    // The message must carry the path as it was passed in, directly followed by the reason.
    EXPECT_NE(result.error.find("/nonexistent/clips/none.json: cannot open"), std::string::npos)
        << result.error;
    EXPECT_EQ(log.Count("none.json", LogLevel::Error), 1);
}

} // namespace
} // namespace vorn
