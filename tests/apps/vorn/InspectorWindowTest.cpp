// The inspector in the game's window under Xvfb: drawn over the game and into its screenshot.
// Skipped cleanly when no X server can be had.

#include "engine/render/XvfbServer.h"
#include "tests/apps/vorn/GameProcess.h"

#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

/// Runs the game binary with `args`; its exit status, or -1 (also when it had to be stopped).
int RunGame(const std::vector<std::string>& args) {
    return test::GameProcess{args}.Run(VORN_GAME_BINARY);
}

class InspectorWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = vorn::testing::XvfbServer::Start(&whyNot_).release(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "no X server: " << whyNot_;
        dir_ = fs::temp_directory_path() / ("vorn-inspector-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::shared_ptr<Texture> Shoot(const std::string& name, const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--level",
                                         "Hub",
                                         "--frames",
                                         "6",
                                         "--dt",
                                         "0.02",
                                         "--width",
                                         "640",
                                         "--height",
                                         "360",
                                         "--no-vsync",
                                         "--screenshot",
                                         (dir_ / name).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(RunGame(args), 0) << name;
        return Texture::LoadPng((dir_ / name).string());
    }
    static vorn::testing::XvfbServer* server_;
    static std::string whyNot_;
    fs::path dir_;
};
vorn::testing::XvfbServer* InspectorWindow::server_ = nullptr;
std::string InspectorWindow::whyNot_;

/// Share of pixels inside the rectangle that differ between the two pictures.
float ChangedShare(const Texture& a, const Texture& b, int x0, int y0, int x1, int y1) {
    int changed = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++total)
            if (glm::length(a.GetPixel(x, y) - b.GetPixel(x, y)) > 0.05f) ++changed;
    return total ? static_cast<float>(changed) / total : 0.0f;
}

TEST_F(InspectorWindow, TheOpenInspectorIsInTheScreenshotAndLeavesTheGameVisible) {
    auto game = Shoot("game.png", {});
    auto open = Shoot("open.png", {"--inspect", "Player"});
    auto lines = Shoot("lines.png", {"--physics-debug"});
    ASSERT_TRUE(game && open && lines);
    ASSERT_EQ(open->Width(), 640);
    // The object tree on the left and the object panel on the right cover much of their halves; the
    // strip between them is still the game.
    EXPECT_GT(ChangedShare(*game, *open, 10, 40, 200, 320), 0.5f) << "no tree panel";
    EXPECT_GT(ChangedShare(*game, *open, 450, 40, 630, 320), 0.5f) << "no object panel";
    EXPECT_LT(ChangedShare(*game, *open, 305, 150, 335, 200), 0.2f) << "the game is hidden";
    // Physics lines alone draw over the game without panels.
    const float drawn = ChangedShare(*game, *lines, 0, 0, 640, 360);
    EXPECT_GT(drawn, 0.005f) << "no debug lines";
    EXPECT_LT(drawn, 0.5f) << "lines should not cover the picture";
}

} // namespace
} // namespace vorn
