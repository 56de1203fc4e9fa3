// The player settings outlive the game: what a level stores is on disk after the game ends and read
// back by the next start; changes are written as they come, a burst of them in one write.

#include "apps/vorn/SettingsSaver.h"
#include "tests/apps/vorn/GameProcess.h"

#include "engine/platform/Settings.h"
#include "engine/scene/Scene.h"
#include "tests/engine/platform/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;

/// Runs the game binary headless with `args` and `env`; its log goes to `log`. Returns its exit status.
int RunHeadlessGame(std::vector<std::string> args, const std::vector<std::string>& env, const fs::path& log) {
    args.insert(args.begin(), "--headless");
    return test::GameProcess{args, env, log.string(), log.string(), test::kNoLimitMs}.Run(VORN_GAME_BINARY);
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StoredSettings, TheNativeSizeStoredByOneRunIsWhatTheNextRunDivides) {
    // A content tree of its own: one level that scales the render resolution by 2.
    test::ScratchDir dir;
    const fs::path content = dir.path() / "content";
    fs::create_directories(content / "levels");
    for (const char* file : {"input.json", "physics.json"})
        fs::copy_file(fs::path(VORN_SOURCE_DIR) / "content" / file, content / file);
    std::ofstream(content / "levels" / "build.json") << R"({ "levels": ["Scaled"] })";
    std::ofstream(content / "levels" / "Scaled.json") << R"({ "objects": [
      { "name": "Scale", "components": [ { "type": "PixelQualityScale", "ResolutionQuality": 2 } ] } ] })";
    const fs::path config = dir.path() / "config";
    const std::vector<std::string> env = {"VORN_CONTENT_DIR=" + content.string(),
                                          "VORN_CONFIG_DIR=" + config.string()};
    const fs::path log = dir.path() / "log.txt";

    // First start on a 1600 x 900 screen: the size is stored and still there once the game has ended.
    ASSERT_EQ(RunHeadlessGame({"--level", "Scaled", "--frames", "3", "--width", "1600", "--height", "900"},
                              env, log),
              0)
        << ReadText(log);
    EXPECT_NE(ReadText(log).find("Resolution: Width: 800Height: 450"), std::string::npos) << ReadText(log);
    Settings stored(config / "settings.json");
    EXPECT_EQ(stored.GetInt("screenresolutionWid"), 1600);
    EXPECT_EQ(stored.GetInt("screenresolutionHi"), 900);

    // The next start, on a smaller screen, divides the stored size.
    ASSERT_EQ(RunHeadlessGame({"--level", "Scaled", "--frames", "3"}, env, log), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("Resolution: Width: 800Height: 450"), std::string::npos) << ReadText(log);
}

TEST(StoredSettings, ChangesAreWrittenAsTheyComeABurstInOneWriteAndTheRestAtTheEnd) {
    test::ScratchDir dir;
    const fs::path file = dir.path() / "settings.json";
    Settings store(file);
    Engine engine(EngineSettings{true, false});
    auto saver = std::make_unique<SettingsSaver>(store, 1.0f);
    const auto frame = [&] {
        engine.Tick(0.1f);
        saver->EndFrame(engine); // as the engine calls a module at the end of its frame
    };
    const auto onDisk = [&](const char* key) { return Settings(file).GetInt(key, -1); };

    frame(); // nothing changed: nothing written
    EXPECT_EQ(saver->writes(), 0);
    EXPECT_FALSE(fs::exists(file));

    store.SetInt("a", 1);
    frame(); // the first change is written at the end of its frame
    EXPECT_EQ(saver->writes(), 1);
    EXPECT_EQ(onDisk("a"), 1);

    for (int i = 2; i <= 5; ++i) { // a burst within the second
        store.SetInt("a", i);
        frame();
    }
    EXPECT_EQ(saver->writes(), 1);
    EXPECT_EQ(onDisk("a"), 1);
    for (int i = 0; i < 8; ++i) // the second is over
        frame();
    EXPECT_EQ(saver->writes(), 2) << "one write for the whole burst";
    EXPECT_EQ(onDisk("a"), 5);

    store.SetInt("b", 7); // changed just before the end: written by the saver going
    frame();
    saver.reset();
    EXPECT_EQ(onDisk("a"), 5);
    EXPECT_EQ(onDisk("b"), 7);
    EXPECT_FALSE(store.HasUnsavedChanges());
}

} // namespace
} // namespace vorn
