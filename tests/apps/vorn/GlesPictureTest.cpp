// The game drawn through an OpenGL ES 3.0 context (the browser's WebGL 2) looks like the game drawn
// through GL 3.3 core: the same scripted run, at a fixed frame time, shot under both and compared
// within a small tolerance. Skipped cleanly when no X server can be had.

#include "engine/render/XvfbServer.h"

#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

/// Runs the game binary with `args`, its log going to `log`; its exit status, or -1.
int RunGame(const std::vector<std::string>& args, const fs::path& log) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, STDERR_FILENO);
        putenv(const_cast<char*>("ALSOFT_DRIVERS=null"));   // no sound card on test machines
        putenv(const_cast<char*>("VORN_AD_RANDOM_SEED=2")); // no interstitial over the picture
        std::vector<char*> argv{const_cast<char*>(VORN_GAME_BINARY)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VORN_GAME_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct PictureDifference {
    double mean = 0.0;      ///< mean absolute difference over all pixels and colour channels, 0..255
    double differing = 0.0; ///< share of pixels with a channel off by more than kPixelTolerance
    int largest = 0;        ///< largest difference of one channel
};

constexpr int kPixelTolerance = 24;

PictureDifference Compare(const Texture& a, const Texture& b) {
    PictureDifference d;
    const auto& pa = a.Pixels();
    const auto& pb = b.Pixels();
    const std::size_t pixels = pa.size() / 4;
    std::size_t off = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(pa[i * 4 + c]) - int(pb[i * 4 + c])));
        for (std::size_t c = 0; c < 3; ++c)
            sum += std::abs(int(pa[i * 4 + c]) - int(pb[i * 4 + c]));
        if (worst > kPixelTolerance) ++off;
        d.largest = std::max(d.largest, worst);
    }
    d.mean = pixels ? sum / double(pixels * 3) : 0.0;
    d.differing = pixels ? double(off) / double(pixels) : 0.0;
    return d;
}

TEST(GlesPicture, TheHubAndTheRangeLookTheSameOnBothContexts) {
    std::string whyNot;
    const auto server = testing::XvfbServer::Start(&whyNot);
    if (!server) GTEST_SKIP() << "no X server: " << whyNot;
    const fs::path dir = fs::temp_directory_path() / ("vorn-gles-picture-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string tour = std::string(VORN_SOURCE_DIR) + "/content/tours/Hub.txt";
    struct Case {
        const char* name;
        std::vector<std::string> input; ///< extra arguments: the scripted input
        int frames;
    };
    // The spawn with the camera as the level sets it; the same with the skinned body (the skinned
    // programs); then the Hub's tour up to the shooting range, looking down at its table (the tour's
    // look starts at 9 s).
    const Case cases[] = {{"hub", {}, 30},
                          {"hub-skinned", {"--player-model", "Mannequin.glb"}, 30},
                          {"range", {"--input", tour}, 560}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Texture> shots[2];
        for (int es = 0; es < 2; ++es) {
            const fs::path shot = dir / (std::string(c.name) + (es ? "-es.png" : "-gl.png"));
            std::vector<std::string> args = {
                "--window", "--level",    "Hub",          "--frames",   std::to_string(c.frames),
                "--dt",     "0.0166667",  "--width",      "640",        "--height",
                "360",      "--no-vsync", "--screenshot", shot.string()};
            args.insert(args.end(), c.input.begin(), c.input.end());
            if (es) args.push_back("--gles");
            const fs::path log = dir / "log.txt";
            ASSERT_EQ(RunGame(args, log), 0) << (es ? "ES 3.0" : "GL 3.3");
            std::ifstream in(log);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // The context the run really had, as the window logs it.
            EXPECT_EQ(text.find("Window: OpenGL ES 3.") != std::string::npos, es == 1) << text;
            EXPECT_EQ(text.find("[error]"), std::string::npos) << text;
            shots[es] = Texture::LoadPng(shot.string());
            ASSERT_NE(shots[es], nullptr);
        }
        ASSERT_EQ(shots[0]->Width(), shots[1]->Width());
        ASSERT_EQ(shots[0]->Height(), shots[1]->Height());
        const PictureDifference d = Compare(*shots[0], *shots[1]);
        std::printf("%s: mean difference %.4f of 255, %.4f%% of the pixels off by more than %d, largest %d\n",
                    c.name, d.mean, d.differing * 100.0, kPixelTolerance, d.largest);
        EXPECT_LT(d.mean, 0.5);
        EXPECT_LT(d.differing, 0.002);
    }
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
} // namespace vorn
