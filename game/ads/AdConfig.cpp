/*
 * Builds an AdConfig from a JSON file and environment variables, stopping at the first problem.
 * Load drives the work: it reads and checks the file's top level, settles each identifier from the
 * environment or else the file, and reads the local network settings last. The helpers hand back
 * an optional Problem, where an empty one means success, and each caller passes a filled one
 * straight up. LoadAdConfig turns that into the public result and drops the partly filled
 * configuration on failure.
 */
#include "game/ads/AdConfig.h"

#include "engine/platform/Paths.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vorn {
namespace {

using nlohmann::json;

// The error messages spell out 32 as text, so a change here has to be made there too.
constexpr size_t kIdentifierLength = 32;

// One row per identifier. The member pointer lets a single loop in Load fill all the fields, so a
// new identifier needs a row here and its key in Load's list of known keys.
struct IdentifierKey {
    const char* key;      ///< in the file
    const char* variable; ///< in the environment
    std::string AdIdentifiers::*field;
};

constexpr IdentifierKey kIdentifiers[] = {
    {"appId", "VORN_AD_APP_ID", &AdIdentifiers::appId},
    {"rewardedUnitId", "VORN_AD_REWARDED_ID", &AdIdentifiers::rewardedUnitId},
    {"interstitialUnitId", "VORN_AD_INTERSTITIAL_ID", &AdIdentifiers::interstitialUnitId},
};

/// A failed check: the message is complete, ready for the log.
struct Problem {
    std::string message;
};

std::string Quoted(std::string_view key) {
    std::string out(1, '"'); // appended, not `"\"" + string`, which trips a false -Wrestrict in g++ 12
    out += key;
    out += '"';
    return out;
}

/// One character for a message: printable ASCII as is, anything else as \xNN.
std::string Shown(char c) {
    // Where char is signed, a byte such as 0xc3 is negative and would give a bad index into kHex.
    // As unsigned it splits into 12 and 3, shown as \xc3.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
    static constexpr char kHex[] = "0123456789abcdef";
    return std::string("byte \\x") + kHex[byte >> 4] + kHex[byte & 15];
}

/// Empty when `text` is an identifier, else what is wrong with it.
std::string IdentifierProblem(std::string_view text) {
    // The length counts bytes, so a non-ASCII character in UTF-8 counts more than once. Checking
    // it first means a position is reported only for text of the right length.
    if (text.size() != kIdentifierLength)
        return "has " + std::to_string(text.size()) + " characters instead of 32";
    // Positions are reported from 1. Lower-case a-f fails here too, as nothing is converted to
    // upper case.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return "has " + Shown(c) + " at position " + std::to_string(i + 1);
    }
    return {};
}

const char* TypeName(const json& value) {
    return value.type_name();
}

std::optional<std::string> Env(const char* name) {
    // Copied into a string below, because the pointer from getenv may stop being valid when the
    // environment changes.
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

/// Reads the file as a JSON object; nothing (and no problem) when it does not exist.
std::optional<json> ReadFile(const std::filesystem::path& file, std::optional<Problem>& problem) {
    std::error_code ec;
    // Absence is not a problem at this level: Load decides later whether the file was needed. An
    // empty result therefore has two meanings, and the caller must look at `problem` to tell them
    // apart.
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = Problem{file.string() + ": cannot be read"};
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    json root;
    try {
        // parse throws on malformed text, including an empty file; the catch turns that into a
        // Problem so no exception leaves the loader for bad JSON.
        root = json::parse(text.str());
    } catch (const json::exception& e) {
        problem = Problem{file.string() + ": not valid JSON (" + e.what() + ")"};
        return std::nullopt;
    }
    if (!root.is_object()) {
        problem = Problem{file.string() + ": must be a JSON object, not " + TypeName(root)};
        return std::nullopt;
    }
    return root;
}

// `prefix` only affects the message: with "localNetwork." a stray key "sed" is reported as
// "localNetwork.sed". The known keys are listed as given, without it.
std::optional<Problem> CheckKnownKeys(const json& object, std::initializer_list<const char*> known,
                                      const std::string& where, const std::string& prefix) {
    for (const auto& [key, value] : object.items()) {
        bool isKnown = false;
        for (const char* k : known)
            isKnown = isKnown || key == k;
        if (isKnown) continue;
        std::string list;
        for (const char* k : known)
            list += (list.empty() ? "" : ", ") + std::string(k);
        return Problem{where + ": unknown key " + Quoted(prefix + key) + " (known: " + list + ")"};
    }
    return std::nullopt;
}

std::optional<Problem> ReadNumber(const json& object, const char* key, double min, double max, double& out,
                                  const std::string& where) {
    const auto it = object.find(key);
    // A missing key leaves `out` untouched, so the default in the settings struct stands.
    if (it == object.end()) return std::nullopt;
    const std::string name = Quoted(std::string("localNetwork.") + key);
    if (!it->is_number()) return Problem{where + ": " + name + " must be a number, not " + TypeName(*it)};
    const double value = it->get<double>();
    // The limits are inclusive, and the negated form would also reject NaN. `out` is assigned only
    // after this check.
    if (!(value >= min && value <= max)) {
        // A stream prints 86400 as "86400", where std::to_string would give "86400.000000".
        std::ostringstream range;
        range << where << ": " << name << " must be from " << min << " to " << max << " (it is " << value
              << ")";
        return Problem{range.str()};
    }
    out = value;
    return std::nullopt;
}

std::optional<Problem> ReadLocalNetwork(const json& root, const std::string& where,
                                        LocalAdNetworkSettings& out) {
    const auto it = root.find("localNetwork");
    if (it == root.end()) return std::nullopt;
    // An explicit null is refused as well; to get the defaults, the key has to be left out.
    if (!it->is_object())
        return Problem{where + ": \"localNetwork\" must be an object, not " + std::string(TypeName(*it))};
    const json& net = *it;
    // This list and the reads below must agree: a key read but not listed is rejected as unknown,
    // and one listed but not read is silently ignored.
    if (auto p = CheckKnownKeys(net,
                                {"fillRate", "loadLatencySeconds", "initLatencySeconds", "initSucceeds",
                                 "rewardedSeconds", "interstitialSeconds", "interstitialCloseAfterSeconds",
                                 "seed"},
                                where, "localNetwork."))
        return p;
    constexpr double kLongest = 24 * 3600.0; // seconds; anything longer is a typo
    if (auto p = ReadNumber(net, "fillRate", 0, 1, out.fillRate, where)) return p;
    if (auto p = ReadNumber(net, "loadLatencySeconds", 0, kLongest, out.loadLatencySeconds, where)) return p;
    if (auto p = ReadNumber(net, "initLatencySeconds", 0, kLongest, out.initLatencySeconds, where)) return p;
    if (auto p = ReadNumber(net, "rewardedSeconds", 0, kLongest, out.rewardedSeconds, where)) return p;
    if (auto p = ReadNumber(net, "interstitialSeconds", 0, kLongest, out.interstitialSeconds, where))
        return p;
    if (auto p = ReadNumber(net, "interstitialCloseAfterSeconds", 0, kLongest,
                            out.interstitialCloseAfterSeconds, where))
        return p;
    if (const auto s = net.find("initSucceeds"); s != net.end()) {
        if (!s->is_boolean())
            return Problem{where + ": \"localNetwork.initSucceeds\" must be true or false, not " +
                           std::string(TypeName(*s))};
        out.initSucceeds = s->get<bool>();
    }
    if (const auto s = net.find("seed"); s != net.end()) {
        // The JSON parser stores only non-negative integers that fit 64 bits as unsigned, so -1,
        // 1.5 and even 1.0 are refused. That also makes the conversion below lossless.
        if (!s->is_number_unsigned())
            return Problem{where + ": \"localNetwork.seed\" must be a whole number from 0, not " +
                           std::string(s->dump())};
        out.seed = s->get<uint64_t>();
    }
    return std::nullopt;
}

// Writes into `config` as it goes, so after a returned problem some fields may already be set and
// the object must be discarded.
std::optional<Problem> Load(const std::filesystem::path& file, AdConfig& config) {
    const std::string where = file.string();
    std::optional<Problem> problem;
    const std::optional<json> root = ReadFile(file, problem);
    // Has to come before `root` is used: an unreadable or malformed file would otherwise look like
    // an absent one. It fails even if the environment supplies every identifier.
    if (problem) return problem;
    if (root) {
        if (auto p = CheckKnownKeys(
                *root, {"notes", "appId", "rewardedUnitId", "interstitialUnitId", "localNetwork"}, where, ""))
            return p;
        if (const auto notes = root->find("notes"); notes != root->end() && !notes->is_string())
            return Problem{where + ": \"notes\" must be a string, not " + std::string(TypeName(*notes))};
    }
    for (const IdentifierKey& id : kIdentifiers) {
        std::string& value = config.ids.*id.field;
        // A set variable wins outright: an invalid one is an error, not a reason to fall back to
        // the file, and the file's value for that key is then not looked at.
        if (const auto fromEnv = Env(id.variable)) {
            if (auto why = IdentifierProblem(*fromEnv); !why.empty())
                return Problem{
                    std::string("environment variable ") + id.variable + " (for " + Quoted(id.key) +
                    ") must be exactly 32 upper-case hexadecimal characters (0-9, A-F); it " + why};
            value = *fromEnv;
            continue;
        }
        // Reached only when the variable is unset, which is what lets the file be absent if all
        // the variables are set.
        if (!root)
            return Problem{where + ": file not found, and it is needed for " + Quoted(id.key) + " (or set " +
                           id.variable + ")"};
        const auto it = root->find(id.key);
        if (it == root->end())
            return Problem{where + ": " + Quoted(id.key) + " is missing (or set " + id.variable + ")"};
        if (!it->is_string())
            return Problem{where + ": " + Quoted(id.key) + " must be a string, not " +
                           std::string(TypeName(*it))};
        value = it->get<std::string>();
        if (auto why = IdentifierProblem(value); !why.empty())
            return Problem{where + ": " + Quoted(id.key) +
                           " must be exactly 32 upper-case hexadecimal characters (0-9, A-F); it " + why};
    }
    // Without a file the local network keeps its default settings.
    if (root) {
        if (auto p = ReadLocalNetwork(*root, where, config.localNetwork)) return p;
    }
    return std::nullopt;
}

} // namespace

std::filesystem::path DefaultAdConfigFile() {
    return ContentRoot() / "ads.json";
}

// Uses the same check as the loader, so the two cannot disagree about what an identifier is.
bool IsAdIdentifier(std::string_view text) {
    return IdentifierProblem(text).empty();
}

std::optional<uint64_t> ShowRandomSeedFromEnvironment(std::string* error) {
    constexpr const char* kVariable = "VORN_AD_RANDOM_SEED";
    const std::optional<std::string> text = Env(kVariable);
    if (!text) return std::nullopt;
    uint64_t value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, code] = std::from_chars(text->data(), end, value);
    // Both tests are needed: "12x" parses as 12 without an error code but stops before the end,
    // while a number above the 64-bit range sets the code. A sign or leading space fails too, as
    // from_chars accepts neither for unsigned types.
    if (code != std::errc() || stop != end) {
        if (error)
            *error = std::string("environment variable ") + kVariable +
                     " must be a whole number from 0 to 18446744073709551615; it is " + Quoted(*text);
        return std::nullopt;
    }
    return value;
}

std::optional<AdConfig> LoadAdConfig(const std::filesystem::path& file, std::string* error) {
    AdConfig config;
    // `error` is written only on failure, so callers should test the returned optional and not the
    // string.
    if (auto problem = Load(file, config)) {
        if (error) *error = std::move(problem->message);
        return std::nullopt;
    }
    return config;
}

} // namespace vorn
