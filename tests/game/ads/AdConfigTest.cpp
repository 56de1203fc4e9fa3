// The ad configuration: content/ads.json, the environment overrides and the validation errors.

#include "AdServiceFixture.h"

#include "game/ads/AdConfig.h"

#include <optional>

namespace vorn::test {
namespace {

// Well-formed like the fixture's ids, 32 upper-case hexadecimal digits, but with another value, so
// a test can tell an id taken from the environment from one taken from the file.
constexpr const char* kOtherId = "FEDCBA9876543210FEDCBA9876543210";

// Starts each test with the three id variables unset, so ids set on the developer's machine cannot
// replace those in the test's file. The directory is declared before the path because members are
// initialized in order and the path is built from it.
struct ConfigTest : ::testing::Test {
    ScopedEnv appEnv{"VORN_AD_APP_ID", nullptr};
    ScopedEnv rewardEnv{"VORN_AD_REWARDED_ID", nullptr};
    ScopedEnv interstitialEnv{"VORN_AD_INTERSTITIAL_ID", nullptr};
    ScratchDir dir;
    std::filesystem::path file = dir / "ads.json";
};

// The arguments are pasted in as raw JSON, not as strings. Callers quote ids with Q, or pass a
// bare 12 to produce a value of the wrong type. Text in `extra` must bring its own leading comma.
std::string WithIds(const std::string& app, const std::string& reward, const std::string& interstitial,
                    const std::string& extra = "") {
    return R"({ "appId": )" + app + R"(, "rewardedUnitId": )" + reward + R"(, "interstitialUnitId": )" +
           interstitial + extra + " }";
}

// Adds quotes but escapes nothing. The control-byte case relies on this: its backslash and n reach
// the file as a JSON escape, which the parser turns into a real newline inside the id.
std::string Q(const char* id) {
    return std::string("\"") + id + "\"";
}

// Each row spoils one thing and lists what the message must contain. Positions in an id count from
// 1: a lower-case first letter is at position 1, and a G after thirty Bs is at position 31. The
// last two rows keep the file good and spoil a variable, so the error has to name the variable as
// the source.
TEST_F(ConfigTest, BadConfigurationsGiveOneErrorNamingTheKeyAndTheSource) {
    const std::string a = Q(kAppId), r = Q(kRewardId), i = Q(kInterstitialId);
    const struct {
        const char* what;
        std::optional<std::string> file; ///< nothing: no file at all
        const char* variable;            ///< set to `value` when not null
        const char* value;
        std::vector<std::string> mentions; ///< all in the error ("@" = the file's path)
    } cases[] = {
        {"no file, no variables", std::nullopt, nullptr, nullptr, {"@", "file not found", "\"appId\""}},
        {"31 characters",
         WithIds(Q("0123456789ABCDEF0123456789ABCDE"), r, i),
         nullptr,
         nullptr,
         {"@", "\"appId\"", "31 characters instead of 32"}},
        {"lower case",
         WithIds(a, Q("aAAAAAAAAAAAAAAAAAAAAAAAAAAAAA01"), i),
         nullptr,
         nullptr,
         {"@", "\"rewardedUnitId\"", "upper-case hexadecimal", "'a' at position 1"}},
        {"not hexadecimal",
         WithIds(a, r, Q("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBG2")),
         nullptr,
         nullptr,
         {"@", "\"interstitialUnitId\"", "'G' at position 31"}},
        {"control byte",
         WithIds(a, r, Q("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\\n2")),
         nullptr,
         nullptr,
         {"@", "\"interstitialUnitId\"", "\\x0a"}},
        {"a number", WithIds("12", r, i), nullptr, nullptr, {"@", "\"appId\"", "must be a string"}},
        {"missing key",
         R"({ "appId": ")" + std::string(kAppId) + R"(" })",
         nullptr,
         nullptr,
         {"@", "\"rewardedUnitId\" is missing", "VORN_AD_REWARDED_ID"}},
        {"misspelt key",
         WithIds(a, r, i, R"(, "appID": "x")"),
         nullptr,
         nullptr,
         {"@", "unknown key \"appID\""}},
        {"broken JSON", std::string("{ \"appId\": "), nullptr, nullptr, {"@", "not valid JSON"}},
        {"not an object", std::string("[1, 2]"), nullptr, nullptr, {"@", "must be a JSON object, not array"}},
        {"fill rate out of range",
         WithIds(a, r, i, R"(, "localNetwork": { "fillRate": 1.5 })"),
         nullptr,
         nullptr,
         {"@", "\"localNetwork.fillRate\"", "from 0 to 1"}},
        {"unknown network key",
         WithIds(a, r, i, R"(, "localNetwork": { "fill": 1 })"),
         nullptr,
         nullptr,
         {"@", "unknown key \"localNetwork.fill\""}},
        {"negative seed",
         WithIds(a, r, i, R"(, "localNetwork": { "seed": -1 })"),
         nullptr,
         nullptr,
         {"@", "\"localNetwork.seed\""}},
        {"bad variable over a good file",
         WithIds(a, r, i),
         "VORN_AD_REWARDED_ID",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         {"environment variable VORN_AD_REWARDED_ID", "\"rewardedUnitId\""}},
        {"variable too long",
         WithIds(a, r, i),
         "VORN_AD_APP_ID",
         "0123456789ABCDEF0123456789ABCDEF0",
         {"VORN_AD_APP_ID", "33 characters"}},
    };
    for (const auto& c : cases) {
        // Removes the file of the previous row, so that a row without a file really finds none.
        std::filesystem::remove(file);
        if (c.file) WriteFile(file, *c.file);
        // Filled only for rows that name a variable, and destroyed at the end of each pass, so one
        // row's value does not reach the next.
        std::optional<ScopedEnv> env;
        if (c.variable) env.emplace(c.variable, c.value);
        std::string error;
        EXPECT_FALSE(LoadAdConfig(file, &error).has_value()) << c.what;
        // Matters most for the control-byte row, where the id holds a newline: the message must
        // show it as \x0a and stay on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": one line";
        for (const std::string& part : c.mentions) {
            const std::string wanted = part == "@" ? file.string() : part;
            EXPECT_NE(error.find(wanted), std::string::npos)
                << c.what << ": \"" << error << "\" lacks " << wanted;
        }
    }
}

TEST_F(ConfigTest, VariablesOverrideTheFileAndAnEmptyOneCountsAsUnset) {
    // The extra "notes" key must not stop the file from loading, although the table of bad
    // configurations has "appID" refused as unknown.
    WriteFile(file, WithIds(Q(kAppId), Q(kRewardId), Q(kInterstitialId),
                            R"(, "notes": "text", "localNetwork": { "fillRate": 0.25, "seed": 7 })"));
    {
        // One variable is set and one is empty, so the three ids show all the cases: the
        // interstitial id comes from the variable, the app id falls back to the file despite its
        // empty variable, and the rewarded id has no variable at all. The block ends both settings
        // before the next step.
        ScopedEnv over("VORN_AD_INTERSTITIAL_ID", kOtherId);
        ScopedEnv empty("VORN_AD_APP_ID", "");
        const auto config = LoadAdConfig(file);
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(config->ids.appId, kAppId);
        EXPECT_EQ(config->ids.rewardedUnitId, kRewardId);
        EXPECT_EQ(config->ids.interstitialUnitId, kOtherId);
        EXPECT_EQ(config->localNetwork.fillRate, 0.25);
        EXPECT_EQ(config->localNetwork.seed, 7u);
    }
    // All three from the environment: the file may be absent.
    std::filesystem::remove(file);
    // A missing file is an error only while an id is still lacking; the first row of the bad
    // configurations has the same missing file without the variables.
    ScopedEnv app("VORN_AD_APP_ID", kOtherId);
    ScopedEnv reward("VORN_AD_REWARDED_ID", kOtherId);
    ScopedEnv interstitial("VORN_AD_INTERSTITIAL_ID", kOtherId);
    const auto config = LoadAdConfig(file);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->ids.rewardedUnitId, kOtherId);
}

// The fixture has unset the variables, so the ids checked here are the file's own. The two unit
// ids must differ because one pasted into both keys would still be well formed.
TEST_F(ConfigTest, TheShippedFileIsValid) {
    std::string error;
    const auto config = LoadAdConfig(DefaultAdConfigFile(), &error);
    ASSERT_TRUE(config.has_value()) << error;
    EXPECT_TRUE(IsAdIdentifier(config->ids.appId));
    EXPECT_NE(config->ids.rewardedUnitId, config->ids.interstitialUnitId);
}

// Covers both ends of the 64-bit range: 18446744073709551615 is the largest seed, and one more
// must be an error, not wrap round to 0. The rows "-1" and " 7" matter because the strtoull family
// accepts a minus sign and leading spaces.
TEST(AdRandomSeed, TheEnvironmentSeedIsAWholeNumberOrOneErrorNamingTheVariable) {
    const struct {
        const char* value; ///< null: unset
        // Empty both for an unset variable and for a bad one; the error flag tells the two apart.
        std::optional<uint64_t> seed;
        bool error;
    } cases[] = {{nullptr, std::nullopt, false},
                 {"", std::nullopt, false},
                 {"0", 0, false},
                 {"42", 42, false},
                 {"18446744073709551615", UINT64_MAX, false},
                 {"18446744073709551616", std::nullopt, true},
                 {"-1", std::nullopt, true},
                 {"12x", std::nullopt, true},
                 {" 7", std::nullopt, true},
                 {"seven", std::nullopt, true}};
    for (const auto& c : cases) {
        ScopedEnv env("VORN_AD_RANDOM_SEED", c.value);
        std::string error;
        // The fallback text is needed because a null C string must not be streamed.
        EXPECT_EQ(ShowRandomSeedFromEnvironment(&error), c.seed) << (c.value ? c.value : "unset");
        // Checks both directions, so an unset or empty variable must also leave the error text
        // empty.
        EXPECT_EQ(!error.empty(), c.error) << error;
        if (c.error) {
            EXPECT_NE(error.find("VORN_AD_RANDOM_SEED"), std::string::npos) << error;
        }
    }
}

} // namespace
} // namespace vorn::test
