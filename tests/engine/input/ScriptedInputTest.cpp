// Input scripts: parse errors, and replays driving the input system frame by frame.

#include "InputTestWorld.h"

#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace vorn::test {
namespace {

TEST(ScriptedInput, ParseErrorsNameTheLineAndTheProblemAndLoadNothing) {
    struct Case {
        const char* text;
        const char* expected; ///< the whole error after "walk.txt:"
    };
    const Case cases[] = {
        {"0 press", "1: \"press\" takes 1 argument(s) (press KEY), got 0"},
        {"0 press W S", "1: \"press\" takes 1 argument(s) (press KEY), got 2"},
        {"# header\n\n0 press Spce", "3: unknown key \"Spce\""},
        {"0 jump",
         "1: unknown verb \"jump\" (press, release, tap, hold, mouse, look, wheel, gamepad, touch_down, "
         "touch_move, touch_up, quit)"},
        {"0", "1: expected \"<when> <verb> <args...>\""},
        {"x press W", "1: frame \"x\" is not a whole number >= 0 nor a time such as 1.25s"},
        {"-1 press W", "1: frame \"-1\" is not a whole number >= 0 nor a time such as 1.25s"},
        {"1.5 press W", "1: frame \"1.5\" is not a whole number >= 0 nor a time such as 1.25s"},
        {"99999999999 press W",
         "1: frame \"99999999999\" is not a whole number >= 0 nor a time such as 1.25s"},
        {"5 press W\n3 release W", "2: frame 3 comes after frame 5; events must be in frame order"},
        {"0 hold W 0", "1: hold length \"0\" is not a whole number >= 1"},
        {"0 hold W x", "1: hold length \"x\" is not a whole number >= 1"},
        {"0 mouse 10", "1: \"mouse\" takes 2 argument(s) (mouse X Y), got 1"},
        {"0 look 1 up", "1: \"up\" is not a number"},
        {"0 wheel nan", "1: \"nan\" is not a number"},
        {"0 gamepad LeftZ 1",
         "1: unknown gamepad axis \"LeftZ\" (LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger)"},
        {"0 gamepad LeftX 1.5", "1: gamepad value 1.5 is outside -1..1"},
        {"0 gamepad LeftTrigger -0.5", "1: gamepad value -0.5 is outside 0..1"},
        {"0 touch_move 1 5 5", "1: finger 1 is not down"},
        {"0 touch_down 1 5 5\n1 touch_down 1 6 6", "2: finger 1 is already down"},
        {"0 touch_down 1 5 5\n2 touch_up 1\n2 touch_up 1", "3: finger 1 is not down"},
        {"0 touch_down 1 5 5\n0 touch_up 1\n1 touch_down 1 5 5",
         "3: finger 1 is still ending; put it down again from frame 2"},
        {"0 touch_down -1 5 5", "1: finger id \"-1\" is not a whole number >= 0"},
        {"0 touch_down 0 0 0\n0 touch_down 1 0 0\n0 touch_down 2 0 0\n0 touch_down 3 0 0\n0 touch_down 4 0 "
         "0\n"
         "0 touch_down 5 0 0\n0 touch_down 6 0 0\n0 touch_down 7 0 0\n0 touch_down 8 0 0\n0 touch_down 9 0 "
         "0\n"
         "0 touch_down 10 0 0",
         "11: more than 10 fingers down"},
        {"0 quit now", "1: \"quit\" takes 0 argument(s) (quit), got 1"},
        // Scripts in seconds.
        {"-1s press W", "1: time \"-1s\" is not a number of seconds >= 0 such as 1.25s"},
        {"1.5.2s press W", "1: time \"1.5.2s\" is not a number of seconds >= 0 such as 1.25s"},
        {"infs press W", "1: time \"infs\" is not a number of seconds >= 0 such as 1.25s"},
        {"2s press W\n1.5s release W", "2: time 1.5s comes after 2s; events must be in time order"},
        {"0.5s press W\n40 release W",
         "2: \"40\" is a frame but this script counts seconds (line 1); one script uses one clock"},
        {"# frames\n10 press W\n1s release W",
         "3: \"1s\" is a time but this script counts frames (line 2); one script uses one clock"},
        {"0s hold W 18", "1: hold length \"18\" is not a time in seconds > 0 such as 0.3s"},
        {"0s hold W 0s", "1: hold length \"0s\" is not a time in seconds > 0 such as 0.3s"},
        {"0 hold W 0.3s", "1: hold length \"0.3s\" is in seconds but this script counts frames"},
        {"0 look 1 1 0.3s", "1: look length \"0.3s\" is in seconds but this script counts frames"},
        {"0s look 1 1 2", "1: look length \"2\" is not a time in seconds > 0 such as 0.3s"},
        {"0s look 1 1 1s 2", "1: \"look\" takes 2 or 3 argument(s) (look DX DY [LENGTH]), got 4"},
        {"0s touch_down 1 5 5\n1s touch_up 1\n1s touch_down 1 5 5",
         "3: finger 1 is still ending; put it down again after 1s"},
    };
    // Each case first loads a valid one-event script into a fresh device. The rejected script then
    // has something to destroy, which is how the test tells a load that changes nothing from one
    // that clears or half fills the event list.
    for (const Case& c : cases) {
        ScriptedInputDevice device;
        ASSERT_EQ(device.LoadScriptText("0 press Z\n", "first.txt"), "");
        // Capturing starts after the valid load, just before the failing one. The returned error
        // has to appear in the log exactly once at error level, with the same text the caller
        // gets.
        LogCapture log;
        const std::string error = device.LoadScriptText(c.text, "walk.txt");
        EXPECT_EQ(error, std::string("walk.txt:") + c.expected) << c.text;
        EXPECT_EQ(log.Count(error, LogLevel::Error), 1);
        ASSERT_EQ(device.events().size(), 1u) << "the previous script stays: " << c.text;
        EXPECT_EQ(device.events()[0].key, KeyCode::Z);
    }
}

TEST(ScriptedInput, AcceptsCommentsBlankLinesAnyCaseAndTabs) {
    ScriptedInputDevice device;
    // One text mixes what the parser has to tolerate: a full-line comment, blank lines, leading
    // spaces, tabs, repeated spaces, a trailing comment, a Windows line ending, and key names in
    // the wrong case.
    const std::string error = device.LoadScriptText("# a walk\n\n  0\tpress  w   # forward\r\n"
                                                    "0 tap SPACE\n3 hold mouse0 2\n3 wheel -1\n\n",
                                                    "ok.txt");
    ASSERT_EQ(error, "");
    using Kind = ScriptedInputDevice::Event::Kind;
    const auto& e = device.events();
    // The four script lines expand to six events: press gives one, tap and hold give a press and a
    // release each, and wheel gives one, so 1 + 2 + 2 + 1. The assertion stops the test before the
    // fixed indices below could run past the end.
    ASSERT_EQ(e.size(), 6u);
    // Play order: frame by frame, file order within a frame, taps and holds releasing later.
    EXPECT_EQ(e[0].frame, 0);
    EXPECT_EQ(e[0].key, KeyCode::W);
    EXPECT_EQ(e[1].key, KeyCode::Space);
    EXPECT_EQ(e[1].kind, Kind::Press);
    // A tap on frame 0 releases on frame 1, so its release sorts ahead of the frame 3 events
    // although it stems from an earlier line than they do.
    EXPECT_EQ(e[2].frame, 1);
    EXPECT_EQ(e[2].kind, Kind::Release);
    EXPECT_EQ(e[2].key, KeyCode::Space);
    EXPECT_EQ(e[3].key, KeyCode::Mouse0);
    EXPECT_EQ(e[4].kind, Kind::Wheel);
    // The hold starts on frame 3 and lasts 2 frames, so the release falls on 3 + 2 = 5, after the
    // wheel event of frame 3.
    EXPECT_EQ(e[5].frame, 5);
    EXPECT_EQ(e[5].kind, Kind::Release);
    // The last frame counts generated releases too: the highest stamp written in the text is 3,
    // but the hold ends on 5.
    EXPECT_EQ(device.lastScriptFrame(), 5);
}

TEST(ScriptedInput, ReplayPressesJumpOnTheScriptedFrame) {
    InputTestWorld w;
    // The replay runs against the shipped settings, so it also depends on them binding both Space
    // and GamepadSouth to "Jump".
    ASSERT_EQ(w.input.LoadSettings(ContentInputPath()), "");
    ASSERT_EQ(w.device.LoadScriptText(
                  "0 hold W 10\n4 tap Space\n8 press GamepadSouth\n9 release GamepadSouth\n", "jump.txt"),
              "");
    std::vector<int> downFrames, upFrames, heldFrames;
    for (int frame = 0; frame < 12; ++frame) {
        // Read before the frame runs, the device's counter is the number of the frame about to be
        // played; this keeps the loop index and the script stamps in step.
        EXPECT_EQ(w.device.frame(), frame);
        w.Frame();
        if (w.input.GetButtonDown("Jump")) downFrames.push_back(frame);
        if (w.input.GetButtonUp("Jump")) upFrames.push_back(frame);
        if (w.input.GetButton("Jump")) heldFrames.push_back(frame);
        // A hold of 10 frames from frame 0 covers frames 0 to 9, and on frame 10 the key is
        // already up.
        EXPECT_EQ(w.input.GetKey(KeyCode::W), frame < 10) << frame;
    }
    // The tap of Space goes down on 4 and up on 5, the explicit gamepad press and release do the
    // same on 8 and 9. Each press is held for a single frame, so the held list equals the down
    // list.
    EXPECT_EQ(downFrames, (std::vector<int>{4, 8}));
    EXPECT_EQ(upFrames, (std::vector<int>{5, 9}));
    EXPECT_EQ(heldFrames, (std::vector<int>{4, 8}));
    EXPECT_TRUE(w.device.finished());
}

// A script in seconds: each stamp plays at the first frame that starts at or after it, whatever the
// frame rate (a frame time a hair under 1/60 s plays it a frame later); taps and short holds are down for
// exactly one frame; a steady look's motion times the frame time adds up to the same at every rate.
TEST(ScriptedInput, SecondsPlayAtTheSameTimeAtEveryFrameRate) {
    // One frame length with the frame numbers on which the scripted stamps have to show up at that
    // rate.
    struct Rate {
        float dt;
        int walkUp;  ///< frame on which W goes up (hold W 1s from 0.5s)
        int jump;    ///< frame of the tap at 0.76s
        int pointer; ///< frame of the look at 1.01s
    };
    // Each number is the stamp divided by the frame time, rounded up. For the tap at 0.76 s that
    // is 22.8 to 23 at 30 Hz, 45.6 to 46 at 60 Hz and 182.4 to 183 at 240 Hz. In the last row 1.5
    // / 0.016666 is just over 90, so W goes up on 91.
    const Rate rates[] = {{1.0f / 30, 45, 23, 31},
                          {1.0f / 60, 90, 46, 61},
                          {1.0f / 240, 360, 183, 243},
                          {0.016666f, 91, 46, 61}};
    for (const Rate& r : rates) {
        InputTestWorld w;
        ASSERT_EQ(w.device.LoadScriptText("0.5s hold W 1s\n0.76s tap Space\n0.76s hold E 0.001s\n"
                                          "1.01s look 5 0\n1.2s look 0 4 0.5s\n2s quit\n",
                                          "walk.txt"),
                  "");
        ASSERT_TRUE(w.device.timed());
        // Frame 0 is a real frame, so -1 stands for an event that was not seen.
        int walkDown = -1, walkUp = -1, jumpDown = -1, jumpUp = -1, eDown = -1, eUp = -1, look = -1;
        double steady = 0.0;
        int frame = 0;
        // The limit ends the loop if the quit event never arrives; the fastest rate needs only
        // about 480 frames to reach 2 s.
        for (; frame < 1000 && !w.input.quitRequested(); ++frame) {
            w.Frame(r.dt);
            if (w.input.GetKeyDown(KeyCode::W)) walkDown = frame;
            if (w.input.GetKeyUp(KeyCode::W)) walkUp = frame;
            if (w.input.GetKeyDown(KeyCode::Space)) jumpDown = frame;
            if (w.input.GetKeyUp(KeyCode::Space)) jumpUp = frame;
            if (w.input.GetKeyDown(KeyCode::E)) eDown = frame;
            if (w.input.GetKeyUp(KeyCode::E)) eUp = frame;
            // Space may be held only on the frame it went down, which catches a tap that stretches
            // over several frames at high rates.
            if (w.input.GetKey(KeyCode::Space)) {
                EXPECT_EQ(frame, jumpDown) << r.dt;
            }
            if (w.input.mouseDelta().x != 0.0f) look = frame;
            // The y motion has to total 120 at every rate, since 120 / 60 gives the 2.0 checked
            // below: the 4 in the script times its 0.5 s length.
            steady += w.input.mouseDelta().y / 60.0; // the motion a steady look gives is a speed
        }
        SCOPED_TRACE(r.dt);
        // W goes down one second before it goes up, so the frames in a second are subtracted: 90 -
        // 60 = 30 at 60 Hz, and 91 - 60 = 31 for the slightly short frame time.
        EXPECT_EQ(walkDown, r.walkUp - static_cast<int>(std::lround(1.0 / r.dt)));
        EXPECT_EQ(walkUp, r.walkUp);
        EXPECT_EQ(jumpDown, r.jump);
        EXPECT_EQ(jumpUp, r.jump + 1);
        EXPECT_EQ(eDown, r.jump);
        EXPECT_EQ(eUp, r.jump + 1) << "a hold shorter than a frame still lasts one frame";
        EXPECT_EQ(look, r.pointer);
        EXPECT_NEAR(steady, 2.0, 1e-3);
        // The loop increments once more after the frame that saw the quit, hence the minus one.
        // The small slack keeps float rounding in the frame time from pushing an exact 120 up to
        // 121, while 2 / 0.016666, about 120.005, still rounds up to 121.
        EXPECT_EQ(frame - 1, static_cast<int>(std::ceil(2.0 / r.dt - 1e-4)))
            << "quit on the first frame from 2s";
        EXPECT_TRUE(w.device.finished());
    }
}

TEST(ScriptedInput, ReplayMouseLookWheelGamepadAndQuit) {
    InputTestWorld w;
    ASSERT_EQ(w.input.LoadSettings(ContentInputPath()), "");
    ASSERT_EQ(w.device.LoadScriptText("1 look 20 -5\n1 look 10 0\n1 mouse 320 240\n2 wheel 1\n"
                                      "2 gamepad LeftX -0.6\n3 quit\n",
                                      "look.txt"),
              "");
    w.Frame(); // frame 0
    EXPECT_EQ(w.input.GetAxis("Mouse X"), 0.0f);
    w.Frame(); // frame 1
    // The two look events on frame 1 add up to 30 and -5, which the shipped sensitivity has to
    // scale by 0.1. The absolute mouse position set on the same frame contributes nothing to this
    // motion.
    EXPECT_NEAR(w.input.GetAxis("Mouse X"), 3.0f, 1e-5f);
    EXPECT_NEAR(w.input.GetAxis("Mouse Y"), -0.5f, 1e-5f);
    EXPECT_EQ(w.input.mousePosition(), glm::vec2(320.0f, 240.0f));
    w.Frame(); // frame 2
    EXPECT_EQ(w.input.GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(w.input.mousePosition(), glm::vec2(320.0f, 240.0f)) << "the position stays";
    EXPECT_NEAR(w.input.GetAxis("Mouse ScrollWheel"), 0.1f, 1e-5f);
    // No key is down, so the stick alone decides the value, and it comes through unscaled.
    EXPECT_NEAR(w.input.GetAxis("Horizontal"), -0.6f, 1e-5f);
    EXPECT_FALSE(w.input.quitRequested());
    w.Frame(); // frame 3
    EXPECT_TRUE(w.input.quitRequested());
    EXPECT_NEAR(w.input.GetAxis("Horizontal"), -0.6f, 1e-5f) << "the stick stays where it was put";
}

TEST(ScriptedInput, DirectCallsAndScriptMix) {
    InputTestWorld w;
    ASSERT_EQ(w.device.LoadScriptText("1 release LeftShift\n", "mix.txt"), "");
    // A direct press made before the first frame shows up on frame 0, and the script then releases
    // the same key on frame 1. Both routes act on one key state, so neither has to undo what it
    // did itself.
    w.device.Press(KeyCode::LeftShift);
    w.Frame();
    EXPECT_TRUE(w.input.GetKeyDown(KeyCode::LeftShift));
    w.Frame();
    EXPECT_TRUE(w.input.GetKeyUp(KeyCode::LeftShift));
    // Direct calls clamp an out-of-range value, whereas a script containing one is refused when it
    // is loaded.
    w.device.SetGamepadAxis(GamepadAxis::LeftTrigger, -3.0f); // clamped to the trigger range
    w.Frame();
    EXPECT_EQ(w.input.GetGamepadAxis(GamepadAxis::LeftTrigger), 0.0f);
}

TEST(ScriptedInput, LoadingRestartsAtFrameZero) {
    ScriptedInputDevice device;
    RawInputState state;
    // The polls move the device past frame 0 before the script is loaded. Without a restart on
    // load, the press stamped for frame 0 would already lie in the past.
    device.Poll(state);
    device.Poll(state);
    ASSERT_EQ(device.LoadScriptText("0 press A\n", "a.txt"), "");
    EXPECT_EQ(device.frame(), 0);
    EXPECT_FALSE(device.finished());
    state.ClearFrameEvents();
    device.Poll(state);
    EXPECT_TRUE(state.Held(KeyCode::A));
    // The script counts as finished as soon as the poll that plays its last event returns, with no
    // extra frame in between.
    EXPECT_TRUE(device.finished());
}

TEST(ScriptedInput, ScriptFilesOnDisk) {
    const std::string path = testing::TempDir() + "/tour_input.txt";
    std::ofstream(path) << "0 tap F\n2 press\n";
    ScriptedInputDevice device;
    LogCapture log;
    EXPECT_EQ(device.LoadScript(path), path + ":2: \"press\" takes 1 argument(s) (press KEY), got 0");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the message open.
    EXPECT_EQ(device.LoadScript("/nonexistent/tour.txt").rfind("/nonexistent/tour.txt: cannot read", 0), 0u);
    // Two failed loads give exactly two records, so neither failure is logged twice or accompanied
    // by other messages.
    EXPECT_EQ(log.Records().size(), 2u);
}

} // namespace
} // namespace vorn::test
