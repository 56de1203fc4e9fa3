/*
 * Notices changed content files by their modification times and brings them into the running game.
 * Poll counts time and calls Check, which gathers changes through Scan and Watch, tries out
 * templates and controllers, and only then reloads the input table or the level. `seen_` holds the
 * last time noticed for each file and is updated during the scan, even if the change is refused
 * afterwards, so a broken file is tried again once it changes again.
 */
#include "engine/editing/HotReload.h"

#include <system_error>

#include "engine/animation/AnimationModule.h"
#include "engine/animation/AnimatorController.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/LevelManager.h"
#include "engine/scene/World.h"

namespace vorn {

// With no change list the first scan only records times, so files already there do not count as
// edits.
HotReload::HotReload(Engine& engine) : engine_(engine) {
    Scan(nullptr);
}

void HotReload::Watch(const std::filesystem::path& path, Kind kind, std::vector<Change>* changes) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    // A file that cannot be looked at keeps its old time in `seen_`, so one that vanishes for a
    // moment and returns with a new time still counts as changed.
    if (ec) return;
    // A file seen for the first time (a new template, the next level after a transition) is not an edit.
    auto [it, added] = seen_.try_emplace(path, time);
    // Tests for a different time, not a later one, so putting back an older copy is a change too.
    if (!added && it->second != time) {
        it->second = time;
        if (changes) changes->push_back({kind, path});
    }
}

void HotReload::Scan(std::vector<Change>* changes) {
    const std::filesystem::path root = engine_.levels().contentRoot();
    const std::string& level = engine_.levels().activeLevelName();
    if (!level.empty()) Watch(root / "levels" / (level + ".json"), Kind::Level, changes);
    Watch(root / "input.json", Kind::Input, changes);
    for (const auto& [folder, kind] :
         {std::pair{"templates", Kind::Template}, std::pair{"anim", Kind::Controller}}) {
        std::error_code ec;
        // The error_code forms make a missing folder an empty loop instead of an exception.
        // Subfolders are not entered.
        for (std::filesystem::directory_iterator it(root / folder, ec), end; !ec && it != end;
             it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".json")
                Watch(it->path(), kind, changes);
    }
}

void HotReload::Poll(float realDt) {
    sinceCheck_ += realDt;
    if (sinceCheck_ < interval) return;
    // Resets to zero instead of subtracting the interval: at 0.5 s, a frame of 2 s leads to one
    // check, not four.
    sinceCheck_ = 0.0f;
    Check();
}

bool HotReload::CheckTemplate(const std::filesystem::path& path) {
    // A scratch engine reads the changed template (and those it names) without touching the game's.
    const std::string name = path.stem().string();
    // Declared outside the block because it is read after the scratch engine is gone.
    std::optional<ContentError> error;
    {
        Engine scratch(EngineSettings{true, false});
        scratch.levels().SetContentRoot(engine_.levels().contentRoot());
        GameObject* out = nullptr;
        error = scratch.levels().LoadTemplate(name, out);
    }
    if (!error) return true;
    lastError_ = error->ToString();
    return false;
}

bool HotReload::CheckController(const std::filesystem::path& path) {
    // LoadAnimatorController logs its own error.
    ControllerLoadResult result = LoadAnimatorController(path);
    if (result) return true;
    lastError_ = path.string() + ": " + result.error;
    return false;
}

bool HotReload::ReloadLevel(bool forgetTemplates, bool forgetControllers) {
    LevelManager& levels = engine_.levels();
    // Copied, so the name stays intact while LoadLevel replaces the level.
    const std::string level = levels.activeLevelName();
    if (level.empty()) return false;
    // Must precede the load, or the rebuilt level could get controllers from the cache.
    if (forgetControllers) AnimationModule::ClearControllerCache();
    // LoadLevel builds and checks the new level before it replaces the running one (and logs). The
    // templates the running level refers to stay until the level file is known to be good.
    if (auto e = levels.LoadLevel(level)) {
        lastError_ = e->ToString();
        return false;
    }
    // The first load proved the level file with the old templates still in place; the second
    // builds the level again from the template files on disk.
    if (forgetTemplates) {
        engine_.world().ForgetTemplates();
        if (auto e = levels.LoadLevel(level)) {
            lastError_ = e->ToString();
            return false;
        }
    }
    lastError_.clear();
    ++reloads_;
    Log::Info("reloaded level '" + level + "'");
    return true;
}

int HotReload::Check() {
    std::vector<Change> changes;
    Scan(&changes);
    if (changes.empty()) return 0;
    bool level = false, templates = false, controllers = false, input = false;
    for (const Change& c : changes) {
        switch (c.kind) {
        case Kind::Level:
            level = true;
            break;
        case Kind::Template:
            if (!CheckTemplate(c.path)) {
                Log::Error("not reloaded: " + lastError_);
                // One broken template or controller ends the check before anything is reloaded.
                return 0;
            }
            templates = true;
            break;
        case Kind::Controller:
            if (!CheckController(c.path)) return 0;
            controllers = true;
            break;
        case Kind::Input:
            input = true;
            break;
        }
    }
    int done = 0;
    if (input) {
        // Keeps the old table (and logs) when the new file is broken.
        std::string error =
            engine_.input().LoadSettings((engine_.levels().contentRoot() / "input.json").string());
        if (error.empty()) {
            ++done;
            ++reloads_;
            lastError_.clear();
        } else {
            lastError_ = error;
        }
    }
    // All level, template and controller changes share one restart. Two edited templates plus a
    // good input.json therefore return 2: one for the input, one for the level.
    if (level || templates || controllers) done += ReloadLevel(templates, controllers) ? 1 : 0;
    return done;
}

bool HotReload::ReloadNow() {
    std::vector<Change> changes;
    // Besides finding the files to test, this marks them as seen, so the next Check does not
    // reload the level for them again.
    Scan(&changes);
    for (const Change& c : changes) {
        if (c.kind == Kind::Template && !CheckTemplate(c.path)) {
            Log::Error("not reloaded: " + lastError_);
            return false;
        }
        if (c.kind == Kind::Controller && !CheckController(c.path)) return false;
    }
    return ReloadLevel(true, true);
}

} // namespace vorn
