// The state report: JSON lines every N frames with the log lines in between, the report of a level
// that does not load, and a report that cannot be written.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/vorn/HeadlessRun.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"
#include "game/destruction/DestructibleObject.h"

namespace vorn {
namespace {

// Runs the game headless inside the test process and reads its report back as JSON once
// RunHeadless has returned. The onFrame hook reaches into the running game to log a warning or
// drop a block at a chosen frame, and the report is then compared with what the hook did or
// counted. A report with an interval is read line by line, one without as a single document.
// Parsing does not throw, so is_object is asserted before fields are looked up.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    // A damaged line becomes a discarded value and a missing file an empty vector, so the caller's
    // assertions report either one.
    for (std::string line; std::getline(in, line);)
        out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

TEST(StateReport, JsonLinesEveryNFramesCarryTheLogLinesSinceTheLastOne) {
    struct Case {
        int frames;
        std::vector<int> lineFrames; ///< one line every 10 frames, and one at the end unless just written
    };
    // 25 frames leave five over after the line at 20, so a closing line is due. 20 frames end
    // right on a line, which must not be written twice.
    for (const Case& c : {Case{25, {10, 20, 25}}, Case{20, {10, 20}}}) {
        SCOPED_TRACE(c.frames);
        LogCapture log;
        HeadlessOptions options;
        options.frames = c.frames;
        options.tools.report = {::testing::TempDir() + "/report_lines.jsonl", 10};
        options.onFrame = [](Engine&, int frame) {
            // Frame 15 lies between the lines at 10 and 20, so the entry belongs to the second
            // line in both cases.
            if (frame == 15) Log::Warning("a warning at frame 15");
        };
        RunSummary summary;
        ASSERT_EQ(RunHeadless(options, summary), 0);
        const auto lines = ReadLines(options.tools.report.file);
        // Fatal, because the loop indexes lineFrames by line and the checks after it read
        // lines[1].
        ASSERT_EQ(lines.size(), c.lineFrames.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const nlohmann::json& line = lines[i];
            ASSERT_TRUE(line.is_object()) << "line " << i;
            EXPECT_EQ(line["frame"], c.lineFrames[i]);
            EXPECT_EQ(line["level"], "Hub");
            // The run advances 1/60 s a frame, so the line at frame 10 should read about 0.1667.
            // The tolerance allows for rounding.
            EXPECT_NEAR(line["unscaledTime"].get<double>(), c.lineFrames[i] / 60.0, 1e-4);
            EXPECT_TRUE(line["player"]["flags"]["IsGrounded"].is_boolean());
            EXPECT_EQ(line["player"]["position"].size(), 3u);
            EXPECT_GT(line["objects"], 100);
            // The warning is in the line after it and counted from then on.
            EXPECT_EQ(line["warnings"], c.lineFrames[i] > 15 ? 1 : 0);
            // Unlike the running warning count, the log starts afresh with each line: at frame 25
            // the count is still 1 but the log is empty.
            EXPECT_EQ(line["log"].size(), c.lineFrames[i] == 20 ? 1u : 0u);
        }
        EXPECT_EQ(lines[1]["log"][0]["message"], "a warning at frame 15");
        EXPECT_EQ(lines[1]["log"][0]["level"], "warning");
    }
}

// A heavy block dropped fast onto the Hub's stacked crates breaks them: the report counts one break
// per destructible object that left the level, each broken object gone within a frame or two.
TEST(StateReport, CountsEveryBreak) {
    HeadlessOptions options;
    options.frames = 60;
    options.tools.report.file = ::testing::TempDir() + "/report_breaks.json";
    int before = -1, after = -1;
    options.onFrame = [&](Engine& engine, int frame) {
        std::vector<DestructibleObject*> intact;
        // Counted on every frame: frame 1 sets before and each later frame overwrites after, which
        // ends up holding the last frame's count.
        engine.world().FindObjectsOfType(intact);
        (frame == 1 ? before : after) = static_cast<int>(intact.size());
        // The block is added once, after the first count has been taken.
        if (frame != 1) return;
        GameObject& block = engine.world().CreateGameObject("Falling Block");
        block.transform().SetPosition(Vector3(-21, 3.2f, 18));
        block.AddComponent<BoxCollider>().SetSize(Vector3(1, 1, 1));
        block.AddComponent<Rigidbody>().SetVelocity(Vector3(0, -20, 0));
    };
    RunSummary summary;
    ASSERT_EQ(RunHeadless(options, summary), 0);
    std::ifstream in(options.tools.report.file);
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(report.is_object());
    // Without a break the next check would compare 0 with 0 and prove nothing.
    ASSERT_GT(before, after) << "the block broke something";
    EXPECT_EQ(report["outcomes"]["breaks"], before - after);
    EXPECT_EQ(report["outcomes"]["hits"], 0);
}

TEST(StateReport, ALevelThatDoesNotLoadIsReportedWithItsError) {
    LogCapture log;
    HeadlessOptions options;
    options.level = "NoSuchLevel";
    options.tools.report.file = ::testing::TempDir() + "/report_missing_level.json";
    RunSummary summary;
    // The run fails with code 3 and still leaves a report, with no level, no player and frame 0.
    EXPECT_EQ(RunHeadless(options, summary), 3);
    std::ifstream in(options.tools.report.file);
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_TRUE(report["level"].is_null());
    EXPECT_TRUE(report["player"].is_null());
    EXPECT_EQ(report["frame"], 0);
    ASSERT_GE(report["errors"], 1);
    // Fatal, because the next line reads the first entry.
    ASSERT_FALSE(report["log"].empty());
    EXPECT_NE(report["log"][0]["message"].get<std::string>().find("NoSuchLevel"), std::string::npos)
        << report["log"][0]["message"];
}

TEST(StateReport, AReportThatCannotBeWrittenFailsTheRunWithOneError) {
    // Covers a report without an interval and one due every 10 frames. In the second case lines
    // fall due at frames 10 and 20, yet a single error is expected.
    for (const int every : {0, 10}) {
        SCOPED_TRACE(every);
        LogCapture log;
        HeadlessOptions options;
        options.frames = 20;
        options.tools.report = {"/nonexistent-dir/report.json", every};
        RunSummary summary;
        EXPECT_EQ(RunHeadless(options, summary), 6);
        EXPECT_EQ(log.Count("/nonexistent-dir/report.json", LogLevel::Error), 1);
    }
}

} // namespace
} // namespace vorn
