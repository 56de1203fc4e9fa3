// The touch list: phases, deltas, order and capacity, as read through the input system.

#include "InputTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::test {
namespace {

// The touch fields these tests compare, used both for what was read and for what is expected.
struct Seen {
    int fingerId;
    TouchPhase phase;
    glm::vec2 position;
    glm::vec2 delta;
};

std::vector<Seen> Touches(const InputSystem& input) {
    std::vector<Seen> out;
    for (int i = 0; i < input.touchCount(); ++i) {
        const Touch t = input.GetTouch(i);
        out.push_back({t.fingerId, t.phase, t.position, t.deltaPosition});
    }
    return out;
}

// The size assertion returns from this helper before the loop could index past the shorter list.
// It does not stop the caller, which goes on to the next frame; the frame number in each message
// tells the failures apart.
void ExpectTouches(const InputSystem& input, const std::vector<Seen>& expected, int frame) {
    const auto seen = Touches(input);
    ASSERT_EQ(seen.size(), expected.size()) << "frame " << frame;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].fingerId, expected[i].fingerId) << "frame " << frame << " touch " << i;
        EXPECT_EQ(seen[i].phase, expected[i].phase) << "frame " << frame << " touch " << i;
        EXPECT_EQ(seen[i].position, expected[i].position) << "frame " << frame << " touch " << i;
        EXPECT_EQ(seen[i].delta, expected[i].delta) << "frame " << frame << " touch " << i;
    }
}

TEST(Touches, PhasesDeltasAndOrderOverAScript) {
    InputTestWorld w;
    ASSERT_EQ(w.device.LoadScriptText("0 touch_down 3 100 50\n"
                                      "1 touch_down 7 400 60\n"
                                      "1 touch_move 3 110 45\n"
                                      "3 touch_up 3\n"
                                      "3 touch_move 7 405 60\n"
                                      "5 touch_down 3 10 10\n"
                                      "5 touch_up 3\n",
                                      "fingers.txt"),
              "");
    using P = TouchPhase;
    const glm::vec2 zero(0.0f);
    // Row n lists the touches after frame n, in the order the fingers went down. A delta is the
    // change since the previous frame: finger 3 going from (100, 50) to (110, 45) gives (10, -5).
    // A lifted finger is listed for one more frame as Ended at its last position, then dropped.
    const std::vector<std::vector<Seen>> frames = {
        {{3, P::Began, {100, 50}, zero}},
        {{3, P::Moved, {110, 45}, {10, -5}}, {7, P::Began, {400, 60}, zero}},
        {{3, P::Stationary, {110, 45}, zero}, {7, P::Stationary, {400, 60}, zero}},
        {{3, P::Ended, {110, 45}, zero}, {7, P::Moved, {405, 60}, {5, 0}}},
        {{7, P::Stationary, {405, 60}, zero}},                                // finger 7 moves to the front
        {{7, P::Stationary, {405, 60}, zero}, {3, P::Began, {10, 10}, zero}}, // down and up in one frame...
        {{7, P::Stationary, {405, 60}, zero}, {3, P::Ended, {10, 10}, zero}}, // ...still shows both phases
        {{7, P::Stationary, {405, 60}, zero}},
    };
    // The rows run past the script's last stamp, because the finger that goes down and up on frame
    // 5 ends on frame 6 and is gone on 7.
    for (std::size_t f = 0; f < frames.size(); ++f) {
        w.Frame();
        ExpectTouches(w.input, frames[f], static_cast<int>(f));
    }
}

TEST(Touches, CapacityIsTenFingersAndRefusalsChangeNothing) {
    InputTestWorld w;
    for (int id = 0; id < kMaxTouches; ++id)
        EXPECT_TRUE(w.device.TouchDown(id, {float(id), 0.0f}));
    // All ten places are taken, so an eleventh finger is refused. The refused calls come before
    // the first frame, so any trace they left would show in the checks after it.
    EXPECT_FALSE(w.device.TouchDown(99, {0.0f, 0.0f}));
    EXPECT_FALSE(w.device.TouchDown(0, {5.0f, 5.0f})) << "already down";
    EXPECT_FALSE(w.device.TouchMove(42, {1.0f, 1.0f}));
    EXPECT_FALSE(w.device.TouchUp(42));
    w.Frame();
    ASSERT_EQ(w.input.touchCount(), kMaxTouches);
    // Finger 0 still has its first position, not the (5, 5) of the refused second touch.
    EXPECT_EQ(w.input.GetTouch(0).position, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(w.input.GetTouch(9).fingerId, 9);
}

TEST(Touches, OutOfRangeIndexGivesAnEmptyTouch) {
    InputTestWorld w;
    w.device.TouchDown(1, {5.0f, 5.0f});
    w.Frame();
    // With one finger down only index 0 is valid; 1 is the first index past the end.
    for (int index : {-1, 1, 10, 1000}) {
        const Touch t = w.input.GetTouch(index);
        EXPECT_EQ(t.fingerId, -1) << index;
        EXPECT_EQ(t.phase, TouchPhase::Canceled) << index;
    }
}

TEST(Touches, CanceledFingerReportsCanceled) {
    TouchTracker tracker;
    RawInputState state;
    tracker.Down(2, {1.0f, 1.0f});
    tracker.Write(state);
    // Cancelling takes effect at once for IsDown, yet the finger stays listed for the next write.
    // A reader therefore sees the Canceled phase once before the write after that empties the
    // list.
    EXPECT_TRUE(tracker.Cancel(2));
    EXPECT_FALSE(tracker.IsDown(2));
    tracker.Write(state);
    ASSERT_EQ(state.touchCount, 1);
    EXPECT_EQ(state.touches[0].phase, TouchPhase::Canceled);
    tracker.Write(state);
    EXPECT_EQ(state.touchCount, 0);
}

} // namespace
} // namespace vorn::test
