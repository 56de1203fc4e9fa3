/*
 * Checks the integer settings store that is kept in one JSON file. Most tests write a file, or let
 * Settings save one, then open a second Settings or read the raw bytes to see what really reached
 * the disk. Much of the code is about not losing the player's data: damaged files are moved aside,
 * entries of the wrong type are kept, and a failed save leaves the old file alone. The fixture's
 * log capture shows that problems are reported, and how often. The last test covers
 * PlayerSettings, the process-wide front to the same store.
 */
#include "engine/platform/Settings.h"

#include "TestSupport.h"
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vorn {
namespace {

using test::ScopedEnv;
using test::ScratchDir;

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string, not as an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test opens the file.
    std::ofstream(path, std::ios::binary) << content;
}

// GoogleTest builds a new fixture for each test, so each starts with its own scratch directory and
// log capture.
class SettingsTest : public testing::Test {
protected:
    ScratchDir dir;
    // Has to stay below dir: members are initialised in order of declaration, and this one is
    // built from it.
    std::filesystem::path file = dir / "settings.json";
    LogCapture log;

    // Counts errors as well as warnings, so an expected count of 0 rules out both.
    int Warnings() const {
        int n = 0;
        for (const LogRecord& r : log.Records())
            n += r.level >= LogLevel::Warning;
        return n;
    }
};

TEST_F(SettingsTest, RoundTripsValuesUnderAnyKeyWithoutTouchingOtherPaths) {
    // Keys are text, never paths: separators, dots and quotes stay inside the one file.
    const std::pair<std::string, int> entries[] = {
        {"screenresolutionWid", 2400},
        {"screenresolutionHi", 1080},
        {"", 0},
        {"../../etc/passwd", -1},
        {"a/b\\c", INT_MIN},
        {"quote \" and\nnewline", INT_MAX},
        {"Größe ✓", 7},
    };
    {
        // This store lives in its own scope, so the checks further down can rely on nothing but
        // the file.
        Settings s(file);
        EXPECT_FALSE(s.HasKey("screenresolutionWid"));
        EXPECT_EQ(s.GetInt("screenresolutionWid", 33), 33);
        for (const auto& [key, value] : entries)
            s.SetInt(key, value);
        // Set and deleted before the save, so the key must not reach the file.
        s.SetInt("gone", 5);
        s.DeleteKey("gone");
        EXPECT_TRUE(s.HasUnsavedChanges());
        ASSERT_TRUE(s.Save());
        EXPECT_FALSE(s.HasUnsavedChanges());
    }
    // One entry in the directory shows that keys such as "a/b\c" created no files or folders
    // there.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"settings.json"});

    Settings reloaded(file);
    for (const auto& [key, value] : entries) {
        EXPECT_TRUE(reloaded.HasKey(key)) << key;
        // The default 12345 is none of the stored values, so a lost key cannot pass as a found
        // one.
        EXPECT_EQ(reloaded.GetInt(key, 12345), value) << key;
    }
    EXPECT_FALSE(reloaded.HasKey("gone"));
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(SettingsTest, MissingFileIsAQuietFirstStartAndSaveCreatesTheDirectory) {
    // Neither folder exists yet, so Save has to create both levels.
    const std::filesystem::path nested = dir / "deeper/still/settings.json";
    Settings s(nested);
    EXPECT_FALSE(s.HasKey("x"));
    EXPECT_FALSE(std::filesystem::exists(nested)); // nothing written before Save
    s.SetInt("x", 3);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(Settings(nested).GetInt("x"), 3);
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(SettingsTest, DamagedFileGivesDefaultsOneWarningAndIsKeptAside) {
    struct Case {
        const char* label;
        std::string content;
        const char* problem; ///< expected in the warning
    };
    // The first five rows fail to parse. 1e999 fits the JSON grammar but no double, and in the bad
    // key \xc3 needs a continuation byte, which \x28 is not. The last four are valid JSON with
    // something other than an object at the top.
    const Case cases[] = {
        {"truncated", "{\"screenresolutionWid\": 24", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"number past the double range", "{\"screenresolutionWid\": 1e999}", "not valid JSON"},
        {"garbage", std::string("\x00\xff\x13 binary", 10), "not valid JSON"},
        {"bad UTF-8 key", "{\"\xc3\x28\": 1}", "not valid JSON"},
        {"array", "[1, 2, 3]", "holds a JSON array"},
        {"number", "42", "holds a JSON number"},
        {"string", "\"screenresolutionWid\"", "holds a JSON string"},
        {"null", "null", "holds a JSON null"},
    };
    const std::filesystem::path bad = dir / "settings.json.bad";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Rows share one capture, and each must produce exactly one warning.
        log.Clear();
        // From the second row on, this replaces the file saved by the row before, and that row's
        // ".bad" file is still there. The move aside therefore has to replace an older ".bad" too.
        WriteFile(file, c.content);

        Settings s(file);
        EXPECT_FALSE(s.HasKey("screenresolutionWid"));
        EXPECT_EQ(s.GetInt("screenresolutionWid", -1), -1);
        ASSERT_EQ(Warnings(), 1);
        const std::string warning = log.Records().at(0).message;
        EXPECT_NE(warning.find(file.string()), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.problem), std::string::npos) << warning;
        EXPECT_NE(warning.find(bad.string()), std::string::npos) << warning;

        // The damaged bytes survive, and a save afterwards does not touch them.
        EXPECT_EQ(ReadFile(bad), c.content);
        // The damaged file was moved, not copied, so its old place is free for the next save.
        EXPECT_FALSE(std::filesystem::exists(file));
        s.SetInt("screenresolutionWid", 2400);
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(ReadFile(bad), c.content);
        EXPECT_EQ(Settings(file).GetInt("screenresolutionWid"), 2400);
    }
}

TEST_F(SettingsTest, DamagedFileThatCannotBeMovedAsideIsNeverOverwritten) {
    // A non-empty directory in the way of "settings.json.bad" makes the rename fail, even for root.
    std::filesystem::create_directories(dir / "settings.json.bad" / "occupied");
    WriteFile(file, "{ damaged");

    Settings s(file);
    ASSERT_EQ(Warnings(), 1);
    EXPECT_TRUE(log.Contains("could not move it aside", LogLevel::Warning));
    s.SetInt("a", 1);
    // Saving now would destroy the one copy of the damaged data, so Save has to refuse.
    EXPECT_FALSE(s.Save());
    EXPECT_TRUE(log.Contains(file.string(), LogLevel::Error));
    EXPECT_EQ(ReadFile(file), "{ damaged");
}

TEST_F(SettingsTest, WrongTypedEntriesAreIgnoredWithOneWarningAndKeptInTheFile) {
    // "huge" is 2^32, which a careless narrowing would turn into 0, and "tiny" is one below
    // INT_MIN. "edge" is INT_MIN itself and must still be read.
    WriteFile(file, R"({ "ok": 7, "text": "2400", "fraction": 1.5, "flag": true, "huge": 4294967296,
                         "tiny": -2147483649, "nothing": null, "list": [1], "object": {"a": 1},
                         "edge": -2147483648 })");
    Settings s(file);
    EXPECT_EQ(s.GetInt("ok"), 7);
    EXPECT_EQ(s.GetInt("edge"), INT_MIN);
    for (const char* key : {"text", "fraction", "flag", "huge", "tiny", "nothing", "list", "object"}) {
        EXPECT_FALSE(s.HasKey(key)) << key;
        EXPECT_EQ(s.GetInt(key, -9), -9) << key;
    }
    // Eight bad entries share one warning, which gives their number and names them with their
    // types.
    ASSERT_EQ(Warnings(), 1);
    const std::string warning = log.Records().at(0).message;
    for (const std::string& part :
         {file.string(), std::string("ignored 8 entries"), std::string("\"text\" (string)"),
          std::string("\"huge\" (integer out of range)"), std::string("\"fraction\" (number)")}) {
        EXPECT_NE(warning.find(part), std::string::npos) << part << " in: " << warning;
    }
    // The file as a whole is valid JSON, so it stays where it is.
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.bad"));

    // Saving keeps what it could not read; setting a key replaces the bad entry.
    s.SetInt("text", 1);
    ASSERT_TRUE(s.Save());
    // Read with the JSON library because Settings hides the entries it ignores, and so could not
    // show that they survived.
    const nlohmann::json saved = nlohmann::json::parse(ReadFile(file));
    EXPECT_EQ(saved["text"], 1);
    EXPECT_EQ(saved["fraction"], 1.5);
    EXPECT_EQ(saved["object"], nlohmann::json({{"a", 1}}));
    EXPECT_EQ(saved["huge"], 4294967296ULL);
}

TEST_F(SettingsTest, SaveReplacesTheFileWholeAndLeavesNoTempFile) {
    Settings s(file);
    s.SetInt("a", 1);
    ASSERT_TRUE(s.Save());
    const std::string first = ReadFile(file);

    // A second name for the old file: an in-place rewrite would change it too, a rename does not.
    std::filesystem::create_hard_link(file, dir / "old-link");
    s.SetInt("a", 2);
    ASSERT_TRUE(s.Save());
    // The link still leads to the old contents, so the new file took over the name and nothing was
    // written into the old one.
    EXPECT_EQ(ReadFile(dir / "old-link"), first);
    EXPECT_EQ(Settings(file).GetInt("a"), 2);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"old-link", "settings.json"}));
}

TEST_F(SettingsTest, FailedSaveReportsLeavesNoTempFileAndKeepsTheOldFile) {
    Settings s(file);
    s.SetInt("a", 1);
    ASSERT_TRUE(s.Save());
    const std::string before = ReadFile(file);

    // A directory where the file should go: the final rename must fail (also for root).
    Settings blocked(dir / "blocked.json");
    std::filesystem::create_directory(dir / "blocked.json");
    blocked.SetInt("a", 2);
    EXPECT_FALSE(blocked.Save());
    EXPECT_TRUE(log.Contains((dir / "blocked.json").string(), LogLevel::Error));
    // The change is still pending after the failure, so a later Save can try again.
    EXPECT_TRUE(blocked.HasUnsavedChanges());

    // The listing has to match exactly, so a leftover temporary file would show up.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"blocked.json", "settings.json"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "blocked.json"));
    EXPECT_EQ(ReadFile(file), before);
}

TEST_F(SettingsTest, KeysThatAreNotTextAreRefused) {
    Settings s(file);
    // The byte 0xff cannot occur in UTF-8 at all.
    s.SetInt(std::string("\xff\xfe", 2), 1);
    s.SetInt(std::string("\xc0\xaf", 2), 1); // overlong '/'
    EXPECT_EQ(log.Count("not UTF-8", LogLevel::Error), 2);
    ASSERT_TRUE(s.Save());
    // The save still succeeds and writes an empty object, so neither refused key was stored.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), nlohmann::json::object());
}

TEST_F(SettingsTest, PlayerSettingsUseTheConfigDirectory) {
    // Must come before Reopen, so that the store is opened with this directory in force.
    ScopedEnv config("VORN_CONFIG_DIR", dir.path().c_str());
    EXPECT_EQ(Settings::DefaultFile(), file);
    // The store is shared by the whole process and may already be open on another file from
    // earlier use.
    PlayerSettings::Reopen();
    EXPECT_EQ(PlayerSettings::Store().File(), file);
    PlayerSettings::SetInt("screenresolutionHi", 1080);
    ASSERT_TRUE(PlayerSettings::Save());
    // A separate Settings reads the file, which proves that the value was written and is not just
    // held in memory.
    EXPECT_EQ(Settings(file).GetInt("screenresolutionHi"), 1080);
    PlayerSettings::DeleteKey("screenresolutionHi");
    EXPECT_FALSE(PlayerSettings::HasKey("screenresolutionHi"));
}

} // namespace
} // namespace vorn
