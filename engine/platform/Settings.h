#pragma once
// Stored integer settings by key: a small preferences store kept in one JSON file.
//
// - File: a JSON object of integers, { "screenresolutionWid": 2400, ... }, keys sorted. Keys are any
//   UTF-8 text and never become paths.
// - Loading never fails: a missing file is an empty store (first start, silent). A file that cannot be
//   read or parsed, or is not a JSON object, gives an empty store plus ONE warning naming the file and
//   the problem, and is renamed to "<file>.bad" (replacing an older one) so it is never overwritten.
//   Entries that are not 32-bit integers are ignored with one warning and written back untouched.
// - Save() is atomic: a temp file in the same directory, fsync, rename. Readers see the old or the new
//   file, never a torn one, and a failed save leaves the old file as it was.
// - Thread-safe (one mutex per store).

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace vorn {

class Settings {
public:
    /// ConfigDir()/settings.json: the store that PlayerSettings uses.
    static std::filesystem::path DefaultFile();

    /// Opens `file` (see Open). Nothing is written until Save().
    explicit Settings(std::filesystem::path file);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    /// Switches to `file` and loads it, dropping unsaved changes.
    void Open(std::filesystem::path file);

    /// The stored value, or `defaultValue` when the key is absent.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    /// Stores `value` under `key` (in memory until Save). A key that is not valid UTF-8 is refused
    /// with an error, since the file could not hold it.
    void SetInt(std::string_view key, int value);
    /// True when an integer is stored under `key`.
    bool HasKey(std::string_view key) const;
    /// Removes `key` (and any ignored non-integer entry of that name).
    void DeleteKey(std::string_view key);

    /// Writes the store to its file atomically, creating the directory if needed. Returns false, with
    /// one logged error naming the file, when it could not; the file on disk is then unchanged.
    bool Save();

    /// True when SetInt or DeleteKey changed something since the last load or successful save.
    bool HasUnsavedChanges() const;
    /// Counts the changes made by SetInt and DeleteKey since construction (never goes back), so a
    /// caller can tell whether anything changed since it last looked.
    std::uint64_t revision() const;
    /// The file this store reads and writes.
    std::filesystem::path File() const;

private:
    void LoadLocked();
    bool SaveLocked();

    mutable std::mutex mutex_;
    std::filesystem::path file_;
    std::map<std::string, int, std::less<>> values_;
    std::map<std::string, std::string, std::less<>> ignored_; ///< non-integer entries as JSON text
    bool dirty_ = false;
    std::uint64_t revision_ = 0;
    bool mustNotOverwrite_ = false; ///< a damaged file could not be moved aside
};

/// Static facade over the process-wide store at Settings::DefaultFile(), opened on first use.
/// The game writes changes at the end of the frame they were made in (coalesced) and at quit
/// (apps/vorn/SettingsSaver.h); tools and tests Save() themselves.
struct PlayerSettings {
    static Settings& Store();
    static int GetInt(std::string_view key, int defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static bool Save() { return Store().Save(); }
    /// Re-opens the default file (after VORN_CONFIG_DIR changed), dropping unsaved changes.
    static void Reopen() { Store().Open(Settings::DefaultFile()); }
};

} // namespace vorn
