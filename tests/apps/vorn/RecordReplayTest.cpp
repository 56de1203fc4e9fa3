// Recording a run and replaying it: a headless recording replays to the same hash and a changed one
// does not; damaged recordings and recordings of another build are refused with the line and the
// problem; a scripted window run under Xvfb, at measured frame times, replays headless to its hash.

#include "engine/render/XvfbServer.h"
#include "tests/apps/vorn/GameProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/vorn/HeadlessRun.h"
#include "apps/vorn/Replay.h"
#include "engine/platform/Log.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Records headless runs to a text file, edits that text as plain strings and plays it back,
// judging the outcome by exit code, transform hash and logged errors. RecordTour has to come
// before Replay, because the file on disk is what links the two runs. The field test leaves the
// game out: it polls an InputRecorder over prepared device states and reads the file back with
// LoadRecording. The last test runs the game binary twice, first in a window and then headless.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened adds no characters here, so the caller gets an empty string and
    // no error.
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    // The temporary stream replaces any earlier content and closes at the end of the statement, so
    // the text is on disk before the next line opens the file.
    std::ofstream(path, std::ios::binary) << text;
}

/// Replaces the first occurrence of `from`; the test fails when there is none.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // EXPECT and not ASSERT, since a fatal assertion needs a void function. When the pattern is
    // missing, the text comes back unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

/// A short headless run of the tour, recorded.
std::string RecordTour(const std::string& path, RunSummary& summary) {
    HeadlessOptions options;
    // The tests below depend on this number: they look for "end 400" and work out line numbers
    // from 400 frames.
    options.frames = 400;
    options.inputScript = "content/tours/Hub.txt";
    options.tools.record = path;
    EXPECT_EQ(RunHeadless(options, summary), 0);
    return ReadFile(path);
}

// Returns the exit code unchecked because callers expect different ones: 0 for a faithful replay,
// 6 for one whose hash differs and 2 for a refused file.
int Replay(const std::string& path, RunSummary& summary) {
    HeadlessOptions options;
    options.tools.replay = path;
    return RunHeadless(options, summary);
}

TEST(RecordReplay, AHeadlessRecordingReplaysToItsHashAndAChangedOneDoesNot) {
    const std::string path = ::testing::TempDir() + "/tour_recording.txt";
    RunSummary recorded;
    const std::string text = RecordTour(path, recorded);
    // The newline ties the match to the start of a line and the trailing space to the whole
    // number, so "end 4000" would not match.
    ASSERT_NE(text.find("\nend 400 "), std::string::npos);

    RunSummary replayed;
    ASSERT_EQ(Replay(path, replayed), 0);
    EXPECT_EQ(replayed.frames, 400);
    EXPECT_EQ(replayed.level, "Hub");
    EXPECT_EQ(replayed.transformHash, recorded.transformHash);

    // W held from the 200th frame on: the replay plays what the file says and then reports that the
    // game went elsewhere than the recorded one.
    std::istringstream lines(text);
    std::string changed, line;
    int frames = 0;
    while (std::getline(lines, line)) {
        // rfind with position 0 is a starts-with test. The counter moves only on frame lines, so
        // header lines do not shift which one is the 200th.
        if (line.rfind("frame ", 0) == 0 && ++frames == 200) line += " held=A,W,LeftShift";
        // getline strips the newline, so it is put back to keep the line structure of the
        // recording.
        changed += line + "\n";
    }
    WriteFile(path, changed);
    // Created after the faithful replay, so the count below covers the changed one alone.
    LogCapture log;
    EXPECT_EQ(Replay(path, replayed), 6);
    EXPECT_NE(replayed.transformHash, recorded.transformHash);
    EXPECT_EQ(log.Count("the game took another course", LogLevel::Error), 1);
}

TEST(RecordReplay, DamagedRecordingsAndOtherBuildsAreRefusedWithTheLineAndTheProblem) {
    const std::string path = ::testing::TempDir() + "/damaged_recording.txt";
    RunSummary recorded;
    const std::string good = RecordTour(path, recorded);
    const auto endLine = good.rfind("end ");
    ASSERT_NE(endLine, std::string::npos);
    // Keeps everything before the last "end ", so the text still finishes with a complete frame
    // line.
    const std::string noEnd = good.substr(0, endLine);
    struct Case {
        std::string text;
        std::string expected; ///< the error after "path:"
    };
    const Case cases[] = {
        {"hello\n", "1: expected \"vorn-recording ...\" (this is not a vorn recording)"},
        {Replace(good, "vorn-recording 1", "vorn-recording 2"),
         "2: recording format 2 is not the one this build reads (1)"},
        {Replace(good, "build " + BuildId(), "build 0123456789abcdef"),
         "3: recorded by another build (0123456789abcdef, this one is " + BuildId() +
             "); a replay only repeats the game on the build that recorded it"},
        {Replace(good, "seed random 0", "seed random x"), "6: the random seed is not a whole number"},
        {noEnd, " the recording has no end line: it is cut short or its run did not finish"},
        {noEnd.substr(0, noEnd.size() / 2), ""}, // cut in the middle of a line: an error naming the file
        {Replace(good, "held=A,LeftShift", "held=A,Shiift"), "9: unknown key \"Shiift\""},
        {Replace(good, "frame 0.0166666675 held", "frame -1 held"),
         "9: a frame starts with its time in seconds (> 0)"},
        {Replace(good, "pressed=A,LeftShift", "pressed=A,LeftShift jump"), "9: unknown item \"jump\""},
        {Replace(good, "\nend 400 ", "\nend 399 "),
         std::to_string(9 + 400) +
             ": the end line counts 399 frames, the recording has 400: the file is damaged"},
        {good + "frame 0.0166666675\n", std::to_string(9 + 401) + ": more lines after the end line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Every case overwrites the same file. That is fine because the case texts were built from
        // the copy in memory beforehand.
        WriteFile(path, c.text);
        Recording recording;
        const std::string error = LoadRecording(path, recording);
        if (c.expected.empty()) {
            // Where half the text ends depends on its length, so only the path prefix of the
            // message is fixed for this case.
            EXPECT_EQ(error.rfind(path + ":", 0), 0u) << error;
        } else {
            EXPECT_EQ(error, path + ":" + c.expected);
        }
        // A new capture per case, so exactly one error naming the file is expected from each
        // refused replay.
        LogCapture log;
        RunSummary replayed;
        EXPECT_EQ(Replay(path, replayed), 2) << "a refused recording plays nothing";
        EXPECT_EQ(log.Count(path, LogLevel::Error), 1);
    }
    // No line was read from this file, so the message carries no line number after the path.
    Recording recording;
    EXPECT_EQ(LoadRecording("/nonexistent/recording.txt", recording),
              "/nonexistent/recording.txt: cannot read the recording (missing or not a file)");
}

/// Gives a prepared device state each poll.
struct StatesDevice : InputDevice {
    std::vector<RawInputState> states;
    std::size_t next = 0;
    // Hands out the states in order, one per call. There must be at least as many states as polls.
    void Poll(RawInputState& state) override { state = states[next++]; }
};

TEST(RecordReplay, EveryDeviceFieldAndFrameTimeReadsBackBitForBit) {
    StatesDevice device;
    // One object is changed step by step, and push_back copies it, so the device holds three
    // separate snapshots.
    RawInputState s;
    s.keysHeld.set(RawInputState::Index(KeyCode::W));
    s.keysPressed = s.keysHeld;
    s.mousePosition = {0.1f, 719.99f};
    device.states.push_back(s); // keys down, the cursor somewhere
    s.ClearFrameEvents();
    s.keysHeld.set(RawInputState::Index(KeyCode::Mouse0));
    s.keysPressed.set(RawInputState::Index(KeyCode::Mouse0));
    // One third has no finite decimal form and -1e-7 is small and negative, so a writer that
    // prints too few digits would fail the exact comparison.
    s.mouseDelta = {1.0f / 3.0f, -1e-7f};
    s.wheelDelta = {0.0f, -2.0f};
    s.gamepadAxes[0] = -0.3333333f;
    s.gamepadAxes[5] = 1.0f;
    s.touches[0] = Touch{3, {10.5f, 20.25f}, {0.0f, 0.0f}, TouchPhase::Began};
    s.touches[1] = Touch{7, {100.0f, 1.0f / 7.0f}, {-3.0f, 4.0f}, TouchPhase::Moved};
    s.touchCount = 2;
    device.states.push_back(s); // motion, wheel, sticks, two fingers
    s.ClearFrameEvents();
    s.keysHeld.reset();
    s.keysReleased.set(RawInputState::Index(KeyCode::W));
    s.keysReleased.set(RawInputState::Index(KeyCode::Mouse0));
    s.touches[0].phase = TouchPhase::Ended;
    // Only the first touchCount entries are compared below, so touches[1] plays no part in this
    // state.
    s.touchCount = 1;
    s.quitRequested = true;
    device.states.push_back(s); // everything let go, the window closed
    // Three different times show that each frame keeps its own.
    const float dts[] = {1.0f / 60.0f, 0.0123456789f, 0.25f};

    const std::string path = ::testing::TempDir() + "/fields.rec";
    InputRecorder recorder(device);
    RunSetup setup;
    setup.level = "Hub";
    // This and the next seed are the largest unsigned 32-bit and 64-bit values, which a signed or
    // narrower parse could not bring back.
    setup.randomSeed = 4294967295u;
    setup.adSeed = 18446744073709551615ull;
    ASSERT_EQ(recorder.Open(path, setup), "");
    RawInputState polled;
    for (float dt : dts) {
        // BeginFrame comes before Poll: the time given here is expected in the same recorded frame
        // as the state polled next.
        recorder.BeginFrame(dt);
        recorder.Poll(polled);
    }
    // The count must equal the number of frames written, or loading refuses the file. The hash has
    // its top bit set, so it does not fit a signed 64-bit integer.
    ASSERT_EQ(recorder.Finish(3, 0xfedcba9876543210ull), "");

    Recording recording;
    ASSERT_EQ(LoadRecording(path, recording), "");
    EXPECT_EQ(recording.setup.randomSeed, setup.randomSeed);
    EXPECT_EQ(recording.setup.adSeed, setup.adSeed);
    EXPECT_EQ(recording.transformHash, 0xfedcba9876543210ull);
    ASSERT_EQ(recording.frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const RawInputState& want = device.states[i];
        const RawInputState& got = recording.frames[i].state;
        // Exact equality even for floats, since a replay with slightly different times would drift
        // from the recorded run.
        EXPECT_EQ(recording.frames[i].dt, dts[i]);
        EXPECT_EQ(got.keysHeld, want.keysHeld);
        EXPECT_EQ(got.keysPressed, want.keysPressed);
        EXPECT_EQ(got.keysReleased, want.keysReleased);
        EXPECT_EQ(got.mousePosition, want.mousePosition);
        EXPECT_EQ(got.mouseDelta, want.mouseDelta);
        EXPECT_EQ(got.wheelDelta, want.wheelDelta);
        EXPECT_EQ(got.gamepadAxes, want.gamepadAxes);
        EXPECT_EQ(got.quitRequested, want.quitRequested);
        ASSERT_EQ(got.touchCount, want.touchCount);
        for (int t = 0; t < want.touchCount; ++t) {
            EXPECT_EQ(got.touches[t].fingerId, want.touches[t].fingerId);
            EXPECT_EQ(got.touches[t].position, want.touches[t].position);
            EXPECT_EQ(got.touches[t].deltaPosition, want.touches[t].deltaPosition);
            EXPECT_EQ(got.touches[t].phase, want.touches[t].phase);
        }
    }
}

/// Runs the game binary with `args`; its standard output goes to `out`. Returns the exit status, or -1
/// (also when it had to be stopped after a minute).
int RunGame(const std::vector<std::string>& args, const std::string& out) {
    return test::GameProcess{args, {}, out}.Run(VORN_GAME_BINARY);
}

TEST(RecordReplay, AScriptedWindowRunReplaysHeadlessToTheSameHash) {
    std::string whyNot;
    // Held until the test ends, because the window run needs the X server to be up.
    const auto server = vorn::testing::XvfbServer::Start(&whyNot);
    if (!server) GTEST_SKIP() << "no X server: " << whyNot;
    // The process id keeps test processes running at the same time out of each other's directory.
    const fs::path dir = fs::path(::testing::TempDir()) / ("vorn-record-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string script = (dir / "walk.txt").string(), recording = (dir / "walk.rec").string();
    const std::string out = (dir / "out.txt").string();
    // The quit at 3 s ends the run, which is why no frame count is passed.
    WriteFile(script, "0s press A\n0s press LeftShift\n1s tap Space\n1.5s release A\n1.5s press W\n"
                      "2s look 20 0 0.2s\n2.5s tap E\n3s quit\n");
    // Measured frame times (no --dt): the recording must carry them for the replay to repeat the run.
    ASSERT_EQ(
        RunGame({"--window", "--no-vsync", "--level", "Hub", "--input", script, "--record", recording}, out),
        0)
        << ReadFile(out);
    const std::string text = ReadFile(recording);
    const auto end = text.rfind("\nend ");
    ASSERT_NE(end, std::string::npos) << "the recording is complete";
    // "\nend " is five characters, so end + 5 is the first digit of the frame count. The next
    // space ends the count, and the 16 characters after it are the hash: in "end 180 fedc..." they
    // start at the f.
    const std::string recordedHash = text.substr(text.find(' ', end + 5) + 1, 16);
    EXPECT_NE(text.find("\nmode window\n"), std::string::npos);

    ASSERT_EQ(RunGame({"--headless", "--replay", recording}, out), 0) << ReadFile(out);
    EXPECT_NE(ReadFile(out).find("transform_hash=" + recordedHash), std::string::npos)
        << ReadFile(out) << " against " << recordedHash;
    // A failed ASSERT returns before this line, so the script, recording and output then stay on
    // disk for a look.
    fs::remove_all(dir);
}

} // namespace
} // namespace vorn
