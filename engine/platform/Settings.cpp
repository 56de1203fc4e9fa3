/*
 * Keeps integer settings in memory and stores them as one JSON object. Opening a file loads it
 * into two maps, one for usable integers and one for the raw text of other entries, and saving
 * merges both back so that foreign entries survive. A file that cannot be used is moved aside, or
 * saving is blocked if that fails. One mutex guards the state; the methods ending in Locked expect
 * the caller to hold it. Changes reach the disk only through a save, which replaces the file in
 * one step.
 */
#include "engine/platform/Settings.h"

#include "engine/platform/Log.h"
#include "engine/platform/Paths.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr size_t kMaxKeysNamed = 8; // longer lists of ignored entries are summarised

// Decodes each sequence to its code point and checks the range. For e2 82 ac the lead byte gives
// 2, then (2 << 6) | 2 = 130, then (130 << 6) | 0x2c = 0x20ac, which is at least 0x800 and so
// valid for three bytes.
bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false; // truncated sequence
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF, as JSON readers do.
        static constexpr uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        // Indexed by the number of continuation bytes. The pair c0 80 decodes to 0, below the 0x80
        // minimum for two bytes, and is refused as overlong.
        if (code < kMinForLength[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

/// Why `value` is not a stored integer, or empty when it is one.
std::string NotAnInt(const Json& value) {
    // Must come before the signed test, which is also true for unsigned values:
    // 18446744073709551615 read as int64_t would become -1 and pass as an int.
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)) return {};
        return "integer out of range";
    }
    if (value.is_number_integer()) {
        const auto v = value.get<int64_t>();
        if (v >= INT_MIN && v <= INT_MAX) return {};
        return "integer out of range";
    }
    // Fractional notation is not an integer either, so 2.0 ends here with the type name "number".
    return value.type_name();
}

std::string Errno() {
    return std::strerror(errno);
}

/// The parse error without the library's "[json.exception.parse_error.101] " prefix.
std::string ParseProblem(const Json::exception& e) {
    std::string text = e.what();
    if (const size_t end = text.find("] ");
        text.rfind("[json.exception", 0) == 0 && end != std::string::npos) {
        text.erase(0, end + 2);
    }
    return text;
}

/// Writes `content` to `file` through a temp file in the same directory. Empty on success, else the
/// failing step and its reason.
std::string WriteAtomically(const fs::path& file, const std::string& content) {
    static std::atomic<unsigned> counter{0};
    // A bare file name has no parent, so the current directory stands in for it.
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "cannot create directory " + dir.string() + ": " + ec.message();

    // The temp file sits beside the target because rename can only replace a file within one file
    // system. Process id and counter keep names apart between processes and threads, for example
    // settings.json.tmp-1234-0.
    const fs::path temp = dir / (file.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)));
    // O_EXCL makes an existing file of that name an error instead of writing into it.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + temp.string() + ": " + Errno();

    std::string problem;
    // write may accept only part of the data, so done advances by what was taken and the rest is
    // tried again; an interrupted call is simply repeated.
    for (size_t done = 0; done < content.size() && problem.empty();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            problem = "cannot write " + temp.string() + ": " + Errno();
        else
            done += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the real name pointing at
    // incomplete content.
    if (problem.empty() && ::fsync(fd) != 0) problem = "cannot flush " + temp.string() + ": " + Errno();
    // Closes even after an earlier failure, but keeps the first problem as the one reported.
    if (::close(fd) != 0 && problem.empty()) problem = "cannot close " + temp.string() + ": " + Errno();
    if (problem.empty() && ::rename(temp.c_str(), file.c_str()) != 0) {
        problem = "cannot replace it: " + Errno();
    }
    if (!problem.empty()) {
        ::unlink(temp.c_str());
        return problem;
    }
    // Make the rename itself durable; a file system that cannot sync directories still has the data.
    if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace

fs::path Settings::DefaultFile() {
    return ConfigDir() / "settings.json";
}

Settings::Settings(fs::path file) {
    Open(std::move(file));
}

// Replaces everything held in memory, so changes to the previous file that were not saved are
// lost.
void Settings::Open(fs::path file) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    values_.clear();
    ignored_.clear();
    dirty_ = false;
    mustNotOverwrite_ = false;
    LoadLocked();
}

// Needs mutex_ held. It logs under that lock, so a log sink must not call back into the same
// Settings object.
void Settings::LoadLocked() {
    std::error_code ec;
    const fs::file_status status = fs::status(file_, ec);
    // Tested before ec, since a missing file may set ec as well and is no problem here.
    if (status.type() == fs::file_type::not_found) return; // first start

    std::string problem;
    Json root;
    if (ec) {
        problem = "cannot be examined (" + ec.message() + ")";
    } else if (!fs::is_regular_file(status)) {
        problem = "is not a regular file";
    } else if (std::ifstream in(file_, std::ios::binary); !in) {
        problem = "cannot be read (" + Errno() + ")";
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) {
            problem = "cannot be read (" + Errno() + ")";
        } else {
            try {
                // An empty file fails to parse too, and is then treated like any other damaged
                // file.
                root = Json::parse(text.str());
                if (!root.is_object())
                    problem = std::string("holds a JSON ") + root.type_name() + ", not an object";
            } catch (const Json::exception& e) { // a syntax error, or a number past the double range
                problem = "is not valid JSON (" + ParseProblem(e) + ")";
            }
        }
    }

    if (!problem.empty()) {
        fs::path aside = file_;
        aside += ".bad";
        std::string outcome;
        // The damaged file becomes, for example, settings.json.bad, replacing an earlier file of
        // that name. Moving it frees the original name for the next save.
        fs::rename(file_, aside, ec);
        if (ec) {
            // Keep the file rather than overwrite it on the next save.
            mustNotOverwrite_ = true;
            outcome = "could not move it aside (" + ec.message() + "), so it will not be overwritten";
        } else {
            outcome = "moved it to " + aside.string();
        }
        Log::Warning("Settings file " + file_.string() + " " + problem + "; using defaults and " + outcome);
        return;
    }

    std::string skipped;
    size_t skippedCount = 0;
    for (const auto& [key, value] : root.items()) {
        if (std::string why = NotAnInt(value); !why.empty()) {
            // Counts every skipped entry but names only the first eight; with ten, the message
            // ends in "and 2 more".
            if (++skippedCount <= kMaxKeysNamed) {
                // Dumping the key as JSON quotes it and escapes control characters, so it cannot
                // break the log line.
                skipped += (skipped.empty() ? "" : ", ") + Json(key).dump() + " (" + why + ")";
            }
            // Kept as JSON text, which SaveLocked parses and writes back.
            ignored_[key] = value.dump();
            continue;
        }
        values_[key] = value.get<int>();
    }
    if (skippedCount > 0) {
        if (skippedCount > kMaxKeysNamed)
            skipped += " and " + std::to_string(skippedCount - kMaxKeysNamed) + " more";
        Log::Warning("Settings file " + file_.string() + ": ignored " + std::to_string(skippedCount) +
                     (skippedCount == 1 ? " entry" : " entries") + " that " +
                     (skippedCount == 1 ? "is" : "are") + " not a 32-bit integer: " + skipped +
                     "; kept in the file unchanged");
    }
}

// An entry kept in ignored_ counts as absent, so the default is returned for it.
int Settings::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void Settings::SetInt(std::string_view key, int value) {
    // The JSON library throws when it dumps a string that is not UTF-8, so such a key would make a
    // later save fail. The check comes before the lock because File() takes the same mutex.
    if (!IsUtf8(key)) {
        Log::Error("Settings: a key that is not UTF-8 text cannot be stored in " + File().string() +
                   "; value " + std::to_string(value) + " dropped");
        return;
    }
    std::lock_guard lock(mutex_);
    // A key lives in at most one of the two maps; a new integer takes the place of the ignored
    // entry.
    if (const auto it = ignored_.find(key); it != ignored_.end()) ignored_.erase(it);
    auto [it, inserted] = values_.try_emplace(std::string(key), value);
    // Storing the value already there leaves dirty_ and revision_ alone, while a new key counts as
    // a change whatever its value.
    if (!inserted && it->second == value) return;
    it->second = value;
    dirty_ = true;
    ++revision_;
}

bool Settings::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void Settings::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (const auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
        ++revision_;
    }
    // Also removes entries that GetInt and HasKey do not see, so the key disappears from the file
    // at the next save.
    if (const auto it = ignored_.find(key); it != ignored_.end()) {
        ignored_.erase(it);
        dirty_ = true;
        ++revision_;
    }
}

bool Settings::Save() {
    std::lock_guard lock(mutex_);
    return SaveLocked();
}

// Needs mutex_ held, and writes even when nothing has changed. Other threads using this object
// wait until the disk work is done.
bool Settings::SaveLocked() {
    if (mustNotOverwrite_) {
        Log::Error("Settings: not saving " + file_.string() +
                   ": it was unreadable and could not be moved aside, so writing would destroy it");
        return false;
    }
    Json root = Json::object();
    for (const auto& [key, text] : ignored_)
        root[key] = Json::parse(text);
    for (const auto& [key, value] : values_)
        root[key] = value;
    const std::string problem = WriteAtomically(file_, root.dump(4) + "\n");
    // On failure dirty_ keeps its value, so pending changes still show as unsaved and Save can be
    // tried again.
    if (!problem.empty()) {
        Log::Error("Settings: could not save " + file_.string() + ": " + problem);
        return false;
    }
    dirty_ = false;
    return true;
}

bool Settings::HasUnsavedChanges() const {
    std::lock_guard lock(mutex_);
    return dirty_;
}

// Goes up with each effective SetInt or DeleteKey and is untouched by Save, so comparing two
// readings shows whether such a change came between them.
std::uint64_t Settings::revision() const {
    std::lock_guard lock(mutex_);
    return revision_;
}

fs::path Settings::File() const {
    std::lock_guard lock(mutex_);
    return file_;
}

// The path is worked out on the first call; later changes to the environment do not move the
// store.
Settings& PlayerSettings::Store() {
    static Settings store(Settings::DefaultFile());
    return store;
}

} // namespace vorn
