/*
 * Checks how the engine turns names and environment variables into paths. SafeContentPath is tried
 * with names it must refuse, each with a reason, and with names it must join under the content
 * root. ContentRoot and ConfigDir are checked for which source wins when several are set.
 * ScopedEnv sets the variables in each test, so the results do not hang on the environment of
 * whoever runs them.
 */
#include "engine/platform/Paths.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::ScopedEnv;

TEST(Paths, SafeContentPathRefusesEveryUnsafeName) {
    ScopedEnv content("VORN_CONTENT_DIR", "/data/content");
    struct Case {
        std::string name, subfolder, extension;
        // Just a fragment, searched for within the message, so the rest of the wording can change
        // without breaking the test.
        const char* reason; ///< expected in the explanation
    };
    // Each row breaks a rule for the name, subfolder or extension. The NUL row passes its length,
    // 9, because a plain literal would end at "Hub" and be accepted. The length limit is 255 with
    // the extension counted: 251 letters and ".json" make 256.
    const Case cases[] = {
        {"", "levels", ".json", "name \"\" is empty"},
        {"..", "levels", ".json", "\"..\""},
        {".", "levels", ".json", "starts with '.'"},
        {".hidden", "levels", ".json", "starts with '.'"},
        {"a..b", "levels", ".json", "\"..\""},
        {"../secret", "levels", ".json", "path separator"},
        {"sub/Hub", "levels", ".json", "path separator"},
        {"sub\\Hub", "levels", ".json", "path separator"},
        {"/etc/passwd", "levels", ".json", "path separator"},
        {std::string("Hub\0.json", 9), "levels", ".json", "NUL"},
        {"Hub\n", "levels", ".json", "\"Hub\\x0a\" contains a character outside"},
        {"Ammo (any)", "templates", ".json", "outside [A-Za-z0-9 _.-]"},
        {"Größe", "levels", ".json", "outside"},
        {"~user", "levels", ".json", "outside"},
        {"$HOME", "levels", ".json", "outside"},
        {"C:level", "levels", ".json", "outside"},
        {std::string(256, 'a'), "levels", "", "longer than 255"},
        {std::string(251, 'a'), "levels", ".json", "with its extension"},
        {"Hub", "/levels", ".json", "subfolder \"/levels\" is empty"},
        {"Hub", "levels/", ".json", "subfolder"},
        {"Hub", "../levels", ".json", "subfolder"},
        {"Hub", "levels/../..", ".json", "subfolder"},
        {"Hub", "levels//x", ".json", "subfolder"},
        {"Hub", "levels", "./json", "extension"},
        {"Hub", "levels", ".js/on", "extension"},
        {"Hub", "levels", "..", "extension"},
        {"Hub", "levels", ".", "extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name '" << c.name << "' subfolder '" << c.subfolder
                                        << "' extension '" << c.extension << "'");
        std::string why;
        EXPECT_EQ(SafeContentPath(c.name, c.subfolder, c.extension, &why), std::nullopt);
        // A refusal for the wrong reason also fails here, which shows that the row reaches the
        // rule it was written for.
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(SafeContentPath(c.name, c.subfolder, c.extension), std::nullopt); // reason optional
    }
}

TEST(Paths, SafeContentPathJoinsAcceptedNamesUnderTheContentRoot) {
    ScopedEnv content("VORN_CONTENT_DIR", "/data/content");
    struct Case {
        std::string name, subfolder, extension, expected;
    };
    // One letter more is refused in the test above, so the two rows together fix the limit
    // exactly.
    const std::string longest(250, 'a'); // 255 bytes with ".json"
    // The extension may come with or without its dot and gives the same path. An empty subfolder
    // puts the file directly in the root, and with an empty extension the name is used as it
    // stands, as in "input.json".
    const Case cases[] = {
        {"Hub", "levels", ".json", "/data/content/levels/Hub.json"},
        {"Hub", "levels", "json", "/data/content/levels/Hub.json"},
        {"Level 2_final-v1.2", "levels", ".json", "/data/content/levels/Level 2_final-v1.2.json"},
        {"walk", "anim/humanoid", ".json", "/data/content/anim/humanoid/walk.json"},
        {"input.json", "", "", "/data/content/input.json"},
        {longest, "", ".json", "/data/content/" + longest + ".json"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(SafeContentPath(c.name, c.subfolder, c.extension, &why), std::filesystem::path(c.expected))
            << c.name << ": " << why;
    }
}

TEST(Paths, ContentRootPrefersTheEnvironmentThenTheSourceTree) {
    {
        // The inner scope ends this override before the next one for the same variable begins.
        ScopedEnv content("VORN_CONTENT_DIR", "/elsewhere/content");
        EXPECT_EQ(ContentRoot(), std::filesystem::path("/elsewhere/content"));
    }
    ScopedEnv content("VORN_CONTENT_DIR", ""); // empty counts as unset
    // VORN_SOURCE_DIR is fixed when the test is built, so the tree may be gone where it runs. The
    // expected result is therefore chosen at run time.
    if (std::filesystem::is_directory(std::filesystem::path(VORN_SOURCE_DIR) / "content")) {
        EXPECT_EQ(ContentRoot(), std::filesystem::path(VORN_SOURCE_DIR) / "content");
    } else {
        // This fallback is relative, so it depends on the working directory.
        EXPECT_EQ(ContentRoot(), std::filesystem::path("content"));
    }
}

// VORN_CONFIG_DIR is taken as it is, while the other two get a "vorn" folder added: "/xdg" becomes
// "/xdg/vorn" and "/home/p" becomes "/home/p/.config/vorn".
TEST(Paths, ConfigDirFollowsItsPrecedence) {
    struct Case {
        const char* vornConfig;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A null pointer stands for an unset variable. The third row shows that an empty
    // VORN_CONFIG_DIR counts as unset too.
    const Case cases[] = {
        {"/tmp/vc", "/xdg", "/home/p", "/tmp/vc"},
        {nullptr, "/xdg", "/home/p", "/xdg/vorn"},
        {"", "/xdg", "/home/p", "/xdg/vorn"},
        {nullptr, "relative/xdg", "/home/p", "/home/p/.config/vorn"}, // relative XDG values are invalid
        {nullptr, nullptr, "/home/p", "/home/p/.config/vorn"},
    };
    for (const Case& c : cases) {
        // All three are set for each row, since one left over from the real environment could take
        // precedence and change the answer.
        ScopedEnv vorn("VORN_CONFIG_DIR", c.vornConfig);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(ConfigDir(), std::filesystem::path(c.expected)) << c.expected;
    }
    // Without HOME the account's home directory is used.
    ScopedEnv vorn("VORN_CONFIG_DIR", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    const std::filesystem::path dir = ConfigDir();
    // The account's home differs between machines, so just the last two parts of the path are
    // compared.
    EXPECT_EQ(dir.filename(), "vorn");
    EXPECT_EQ(dir.parent_path().filename(), ".config");
}

} // namespace
} // namespace vorn
