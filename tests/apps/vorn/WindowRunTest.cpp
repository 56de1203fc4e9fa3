// The game binary in a window under Xvfb: it opens, runs a few frames, writes a screenshot and exits.
// Skipped cleanly when no X server can be had.

#include "engine/render/XvfbServer.h"
#include "tests/apps/vorn/GameProcess.h"

#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

/// Runs the game binary with `args` (and `env` added); returns its exit status, or -1 (also when it
/// had to be stopped).
int RunGame(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    // No output file or time limit is passed, so the defaults of GameProcess apply.
    return test::GameProcess{args, env}.Run(VORN_GAME_BINARY);
}

// One X server serves the whole suite, while each test gets its own scratch directory, made in
// SetUp and removed in TearDown.
class GameWindow : public ::testing::Test {
protected:
    // release() hands the server to a plain static pointer, so it ends in TearDownTestSuite and
    // not at some point during static destruction. On failure the pointer is null and whyNot_
    // holds the reason for the skip message.
    static void SetUpTestSuite() { server_ = vorn::testing::XvfbServer::Start(&whyNot_).release(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // The skip returns from SetUp at once, so dir_ stays empty.
        if (!server_) GTEST_SKIP() << "no X server: " << whyNot_;
        dir_ = fs::temp_directory_path() / ("vorn-window-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too, and then there is no directory to remove.
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // Static because googletest builds a new fixture object for every test, and the server has to
    // outlive them.
    static vorn::testing::XvfbServer* server_;
    static std::string whyNot_;
    fs::path dir_;
};
vorn::testing::XvfbServer* GameWindow::server_ = nullptr;
std::string GameWindow::whyNot_;

int DistinctColours(const Texture& t) {
    std::set<std::uint32_t> colours;
    const auto& px = t.Pixels();
    // Steps through pixels of four values and stops before an incomplete one. The first three are
    // packed into one number and the fourth is ignored: 255, 0, 16 gives 255 + 16 * 65536 =
    // 1048831.
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        colours.insert(px[i] | px[i + 1] << 8 | px[i + 2] << 16);
    return static_cast<int>(colours.size());
}

TEST_F(GameWindow, TheHubRunsAFewFramesAndItsScreenshotIsNotBlank) {
    const fs::path shot = dir_ / "hub.png";
    ASSERT_EQ(RunGame({"--level", "Hub", "--frames", "5", "--width", "480", "--height", "270", "--no-vsync",
                       "--screenshot", shot.string()}),
              0);
    auto image = Texture::LoadPng(shot.string());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 480);
    EXPECT_EQ(image->Height(), 270);
    // A picture of one flat colour would count as 1.
    EXPECT_GT(DistinctColours(*image), 4) << "a blank picture";
}

TEST_F(GameWindow, ALevelIsDrawnThroughItsCamera) {
    // A content tree of its own: one level with a camera looking at a red box under the sun.
    const fs::path content = dir_ / "content";
    fs::create_directories(content / "levels");
    // Either file may be absent from the source tree, and copy_file would throw on a missing one.
    for (const char* file : {"input.json", "physics.json"})
        if (fs::exists(fs::path(VORN_SOURCE_DIR) / "content" / file))
            fs::copy_file(fs::path(VORN_SOURCE_DIR) / "content" / file, content / file);
    std::ofstream(content / "levels" / "build.json") << R"({ "levels": ["Box"] })";
    // Both level files are written through temporary streams that close at the end of their
    // statement, so they are complete before the game starts.
    std::ofstream(content / "levels" / "Box.json") << R"({ "objects": [
      { "name": "Camera", "tag": "MainCamera", "position": [0, 0, -3],
        "components": [ { "type": "Camera", "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1] } ] },
      { "name": "Sun", "rotation": [0, 0, 0], "components": [ { "type": "Light" } ] },
      { "name": "Box", "components": [ { "type": "MeshFilter", "mesh": "Cube" },
                                      { "type": "MeshRenderer", "color": [1, 0, 0, 1] } ] } ] })";
    const fs::path shot = dir_ / "box.png";
    ASSERT_EQ(RunGame({"--level", "Box", "--frames", "3", "--width", "320", "--height", "240", "--no-vsync",
                       "--screenshot", shot.string()},
                      {"VORN_CONTENT_DIR=" + content.string()}),
              0);
    auto image = Texture::LoadPng(shot.string());
    ASSERT_NE(image, nullptr);
    // The middle of the 320 x 240 picture, where the box in front of the camera should be.
    const glm::vec4 centre = image->GetPixel(160, 120);
    // The limits are loose because lighting changes the exact shade: clearly red, with little
    // green.
    EXPECT_GT(centre.x, 0.5f) << "the red box";
    EXPECT_LT(centre.y, 0.2f);
    // A pixel close to the corner, outside the box, shows the camera's clear colour.
    EXPECT_LT(image->GetPixel(3, 3).x, 0.05f) << "the black background";
}

// Gives an empty string for a file that cannot be opened, which the test below checks for.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(GameWindow, AScriptedRunWithAFixedFrameTimeRepeatsItsPicture) {
    // The script turns the orbit camera; with a fixed frame time two runs draw the same picture, and
    // the turn shows (a run without it differs).
    const fs::path turn = dir_ / "turn.txt";
    std::ofstream(turn) << "2 look 300 0\n";
    // The runs share every argument but the script, so a difference in the picture can be put down
    // to the script.
    const auto shoot = [&](const std::string& name, bool withScript) {
        std::vector<std::string> args = {"--level",
                                         "Hub",
                                         "--frames",
                                         "8",
                                         "--dt",
                                         "0.02",
                                         "--width",
                                         "320",
                                         "--height",
                                         "180",
                                         "--no-vsync",
                                         "--screenshot",
                                         (dir_ / name).string()};
        if (withScript) args.insert(args.end(), {"--input", turn.string()});
        EXPECT_EQ(RunGame(args), 0) << name;
        // Returns the bytes of the PNG file, so the comparison is of whole files and not of
        // decoded pixels.
        return ReadFile(dir_ / name);
    };
    const std::string a = shoot("a.png", true), b = shoot("b.png", true), still = shoot("still.png", false);
    // Two missing screenshots would both read as empty and count as equal.
    ASSERT_FALSE(a.empty());
    // EXPECT_TRUE on the comparison keeps the binary contents out of the failure message, where
    // EXPECT_EQ would print them.
    EXPECT_TRUE(a == b) << "the same script and frame time gave two different pictures";
    EXPECT_FALSE(a == still) << "the scripted turn did not reach the camera";
}

TEST_F(GameWindow, TheScriptPlaysInTheWindow) {
    struct Case {
        const char* name;
        const char* script;
        int exitCode;
    };
    // Neither case passes a frame count, so the first run ends through its script's quit. The
    // second has to stop with code 2 because "jump" is not accepted.
    for (const Case& c : {Case{"its quit ends the game", "3 quit\n", 0},
                          Case{"a broken script starts nothing", "3 jump Space\n", 2}}) {
        SCOPED_TRACE(c.name);
        const fs::path script = dir_ / "script.txt";
        // Opening the stream empties the file, so nothing of the first script is left for the
        // second.
        std::ofstream(script) << c.script;
        EXPECT_EQ(RunGame({"--level", "Hub", "--width", "160", "--height", "90", "--no-vsync", "--input",
                           script.string()}),
                  c.exitCode);
    }
}

// Without --frames the command line is refused with code 2, and no picture may be left behind.
TEST_F(GameWindow, AScreenshotNeedsAFrameCount) {
    EXPECT_EQ(RunGame({"--level", "Hub", "--screenshot", (dir_ / "x.png").string()}), 2);
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

} // namespace
} // namespace vorn
