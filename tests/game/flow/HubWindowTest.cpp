// The game binary in a window under Xvfb: a scripted click on the HUD's menu button opens the menu,
// which the screenshot shows. Skipped cleanly when no X server can be had.

#include "engine/render/Texture.h"
#include "engine/render/XvfbServer.h"
#include "tests/apps/vorn/GameProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

/// Runs the game binary with `args` and `env` added; its exit status, or -1.
int RunGame(const std::vector<std::string>& args, std::vector<std::string> env) {
    return test::GameProcess{args, std::move(env), "", "", test::kNoLimitMs}.Run(VORN_GAME_BINARY);
}

TEST(HubWindow, AScriptedClickOnTheMenuButtonOpensTheMenu) {
    std::string whyNot;
    const auto server = testing::XvfbServer::Start(&whyNot);
    if (!server) GTEST_SKIP() << "no X server: " << whyNot;
    const fs::path dir = fs::temp_directory_path() / ("vorn-hub-window-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // At 640 x 360 the HUD is drawn at half its 1280 x 720 layout: the menu button's middle is at
    // (37, 341) from the lower-left corner, the restart button spans x 215..425 around y 180.
    std::ofstream(dir / "click.txt") << "3 mouse 37 341\n4 tap mouse0\n";
    const fs::path shot = dir / "menu.png";
    // A seed whose first draw shows no interstitial over the menu.
    const int code =
        RunGame({"--level", "Hub", "--input", (dir / "click.txt").string(), "--frames", "10", "--width",
                 "640", "--height", "360", "--no-vsync", "--screenshot", shot.string()},
                {"VORN_AD_RANDOM_SEED=2"});
    const auto image = Texture::LoadPng(shot.string());
    fs::remove_all(dir);
    ASSERT_EQ(code, 0);
    ASSERT_NE(image, nullptr);
    const glm::vec4 button = image->GetPixel(222, 180); // left of the label, inside the amber button
    EXPECT_GT(button.x, 0.8f);
    EXPECT_GT(button.y, 0.55f);
    EXPECT_LT(button.z, 0.35f);
    const glm::vec4 card = image->GetPixel(200, 180); // the menu's dark card beside the button
    EXPECT_LT(card.x, 0.2f);
    EXPECT_LT(card.z, 0.25f);
}

} // namespace
} // namespace vorn
