#pragma once
// Hot reload: content edited while the game runs comes back into it.
//
// Watched (under the engine's content root): the active level's file, content/templates/*.json,
// content/anim/*.json (animator controllers) and content/input.json. Check() compares modification
// times with the last look; ReloadNow() reloads the active level whatever changed (the reload key).
//
// A changed file is checked before anything is replaced: a broken one gives one logged error naming
// file, object and field, and the game keeps running on the old content. A level, template or
// controller change reloads the active level (the level restarts); an input change swaps the input
// table in place.
//
// Main thread, between frames (never inside Engine::Tick). Looking at the disk allocates; it is a
// developer service, run only when asked (`vorn --watch`, or the key).

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vorn {

class Engine;

class HotReload {
public:
    explicit HotReload(Engine& engine);

    /// Seconds of real time between two looks at the disk in Poll().
    float interval = 0.5f;

    /// Counts `realDt` and calls Check() every `interval` seconds.
    void Poll(float realDt);
    /// Reloads what changed on disk since the last look; returns the number of reloads done (0 when
    /// nothing changed or the changed files were broken; see lastError()).
    int Check();
    /// Reloads the active level (and every template and controller) now, changed or not. False when
    /// the new content is broken; the running level then stays.
    bool ReloadNow();

    /// Takes the files as they are now as seen (after the game itself wrote one, e.g. a save).
    void Acknowledge() { Scan(nullptr); }

    /// The last refusal ("file: object 'X', ...: message"), empty after a good reload.
    const std::string& lastError() const { return lastError_; }
    /// Reloads done since construction.
    int reloads() const { return reloads_; }

private:
    enum class Kind { Level, Template, Controller, Input };
    struct Change {
        Kind kind;
        std::filesystem::path path;
    };
    void Scan(std::vector<Change>* changes);
    void Watch(const std::filesystem::path& path, Kind kind, std::vector<Change>* changes);
    bool CheckTemplate(const std::filesystem::path& path);
    bool CheckController(const std::filesystem::path& path);
    bool ReloadLevel(bool forgetTemplates, bool forgetControllers);

    Engine& engine_;
    std::map<std::filesystem::path, std::filesystem::file_time_type> seen_;
    std::string lastError_;
    float sinceCheck_ = 0.0f;
    int reloads_ = 0;
};

} // namespace vorn
