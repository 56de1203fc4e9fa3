/*
 * Plays the Hub twice from one written input script and compares the two run summaries, so
 * anything that differs between runs shows up in the transform hash. A second case demands a
 * failing status for a level name that is really a path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/vorn/HeadlessRun.h"

namespace vorn {
namespace {

TEST(HeadlessGame, TheSameScriptGivesTheSameGameBitForBit) {
    auto script = std::filesystem::temp_directory_path() / "vorn-headless-test.txt";
    std::ofstream(script) << "# walk forward, jump, look around\n"
                             "0 press W\n10 tap Space\n20 look 15 -4\n40 release W\n45 hold LeftShift 20\n";
    HeadlessOptions options;
    options.level = "Hub";
    options.frames = 120;
    options.inputScript = script.string();
    RunSummary first, second;
    ASSERT_EQ(RunHeadless(options, first), 0);
    ASSERT_EQ(RunHeadless(options, second), 0);
    EXPECT_EQ(first.level, "Hub");
    EXPECT_EQ(first.frames, 120);
    EXPECT_GT(first.objects, 0u);
    EXPECT_EQ(first.transformHash, second.transformHash);
    // 120 frames must come to 2.0 s, which makes the default step 1/60 s.
    EXPECT_NEAR(first.gameTime, 2.0, 1e-3);
    std::filesystem::remove(script);
}

TEST(HeadlessGame, ALevelOutsideTheBuildOrderIsRefused) {
    HeadlessOptions options;
    options.level = "../../etc/passwd";
    RunSummary summary;
    EXPECT_NE(RunHeadless(options, summary), 0);
}

} // namespace
} // namespace vorn
