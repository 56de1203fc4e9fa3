/*
 * Finds the content and configuration directories from environment variables with fallbacks, and
 * turns a name, subfolder and extension into a path below the content root. Each piece goes
 * through the same component check before it is joined, and a refusal returns nothing along with
 * an optional reason. No check is made that the resulting file exists.
 */
#include "engine/platform/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxFileNameBytes = 255; // NAME_MAX on the file systems we run on

/// The variable's value, or nothing when it is unset or empty.
std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// The ranges are spelled out, so the answer does not depend on the locale.
bool IsSafeChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '_' || c == '.' || c == '-';
}

/// Empty when `part` is one safe path component, else why not.
std::string PartProblem(std::string_view part) {
    if (part.empty()) return "is empty";
    if (part.size() > kMaxFileNameBytes) return "is longer than 255 bytes";
    for (char c : part) {
        // Separators and NUL would fail IsSafeChar as well; testing them first only gives a
        // clearer reason.
        if (c == '/' || c == '\\') return "contains a path separator";
        if (c == '\0') return "contains a NUL byte";
        if (!IsSafeChar(c)) return "contains a character outside [A-Za-z0-9 _.-]";
    }
    // Refuses two dots anywhere, so "a..b" fails too.
    if (part.find("..") != std::string_view::npos) return "contains \"..\"";
    if (part.front() == '.') return "starts with '.'";
    return {};
}

/// `text` in quotes with control and non-ASCII bytes as \xNN, so a hostile name cannot garble a log.
std::string Quoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        // Plain char may be signed; as unsigned, byte 0xc3 splits into 12 and 3 and prints as
        // \xc3.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void Refuse(std::string* whyNot, std::string_view what, std::string_view value, const std::string& problem) {
    if (whyNot) *whyNot = std::string(what) + " " + Quoted(value) + " " + problem;
}

} // namespace

fs::path ContentRoot() {
    // Taken as given, without checking that the directory exists.
    if (auto dir = Env("VORN_CONTENT_DIR")) return fs::path(*dir);
#ifdef VORN_SOURCE_DIR
    fs::path inTree = fs::path(VORN_SOURCE_DIR) / "content";
    std::error_code ec;
    // With the error_code overload a failed lookup counts as "not there" and falls through instead
    // of throwing.
    if (fs::is_directory(inTree, ec)) return inTree;
#endif
    return fs::path("content");
}

fs::path ConfigDir() {
    if (auto dir = Env("VORN_CONFIG_DIR")) return fs::path(*dir);
    // The XDG rules say relative values are invalid and must be ignored.
    if (auto xdg = Env("XDG_CONFIG_HOME"); xdg && fs::path(*xdg).is_absolute())
        return fs::path(*xdg) / "vorn";
    if (auto home = Env("HOME")) return fs::path(*home) / ".config" / "vorn";
    // The account record belongs to the C library and may be overwritten by a later lookup, so its
    // directory is copied into a path at once.
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir && *account->pw_dir) {
        return fs::path(account->pw_dir) / ".config" / "vorn";
    }
    return fs::path(".config") / "vorn";
}

std::optional<fs::path> SafeContentPath(std::string_view name, std::string_view subfolder,
                                        std::string_view extension, std::string* whyNot) {
    if (std::string problem = PartProblem(name); !problem.empty()) {
        Refuse(whyNot, "name", name, problem);
        return std::nullopt;
    }
    fs::path relative;
    // For "a/b" the parts are [0,1) and [2,3), then begin becomes 4 and the loop ends. The <= lets
    // "a/" run once more with begin 2, so the empty last part is seen and refused.
    for (size_t begin = 0; begin <= subfolder.size() && !subfolder.empty();) {
        const size_t end = std::min(subfolder.find('/', begin), subfolder.size());
        const std::string_view part = subfolder.substr(begin, end - begin);
        if (std::string problem = PartProblem(part); !problem.empty()) {
            Refuse(whyNot, "subfolder", subfolder, problem);
            return std::nullopt;
        }
        relative /= std::string(part);
        begin = end + 1;
    }
    std::string file(name);
    if (!extension.empty()) {
        // Drops one leading dot only: ".json" becomes "json", while "." leaves an empty part and
        // is refused.
        const std::string_view bare = extension.front() == '.' ? extension.substr(1) : extension;
        if (std::string problem = PartProblem(bare); !problem.empty()) {
            Refuse(whyNot, "extension", extension, problem);
            return std::nullopt;
        }
        file += '.';
        file += bare;
        // Each piece can pass alone and still be too long together: a 255-byte name with "json"
        // makes 260.
        if (file.size() > kMaxFileNameBytes) {
            Refuse(whyNot, "name", file, "is longer than 255 bytes with its extension");
            return std::nullopt;
        }
    }
    // No piece can start with a slash here, which matters because appending an absolute path would
    // replace the root.
    return ContentRoot() / relative / file;
}

} // namespace vorn
