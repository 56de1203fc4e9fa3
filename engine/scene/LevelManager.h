#pragma once
// Levels and templates from content files.
//
// - content/levels/build.json lists the playable levels: {"levels": ["Hub", ...]}; a level's
//   index is its place in that list. Only listed names are ever turned into file paths.
// - A level (content/levels/NAME.json) and a template (content/templates/NAME.json) share one
//   format: {"objects": [ {object}, ... ]} where an object is
//     { "name", "tag", "layer" (name or number), "active", "parent" (path of an earlier object),
//       "position", "rotation" (Euler degrees or quaternion), "scale", "hideInHierarchy",
//       "template" (copy this template instead of a new object),
//       "components": [ {"type": "TypeName", "<field>": value, ...}, ... ] }
//   Positions are local to the parent. For a template copy, a component entry whose type the
//   copy's root already has sets fields on it; other entries add components. A template file
//   has exactly one root object (no "parent").
// - References are object paths ("Root/Child") inside the same file, or {"template": "Name"}.
// - Loading checks everything first: any error gives one ContentError naming the file, the
//   object, the component and the field, and the running level stays as it was.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

class Engine;
class GameObject;

struct ContentError {
    std::string file;
    std::string object;
    std::string component;
    std::string field;
    std::string message;
    /// "file: object 'X', component Y, field 'Z': message"
    std::string ToString() const;
};

class LevelManager {
public:
    explicit LevelManager(Engine& engine);
    ~LevelManager();

    /// Reads content/levels/build.json (done on first use).
    std::optional<ContentError> LoadBuildOrder();
    const std::vector<std::string>& buildOrder();
    /// Index of `name` in the build order, or -1.
    int BuildIndexOf(std::string_view name);

    /// Loads a level now: builds and checks it, then destroys the running level and wakes the new
    /// one. On error nothing changes and the error is returned (and logged).
    std::optional<ContentError> LoadLevel(std::string_view name);
    std::optional<ContentError> LoadLevel(int buildIndex);
    /// Loads level content given as text (tests). `name` becomes the active level name.
    std::optional<ContentError> LoadLevelText(std::string_view text, std::string_view sourceName,
                                              std::string_view name, int buildIndex = -1);

    /// Requests a load at the end of the current frame (what gameplay uses).
    void RequestLoad(std::string_view name);
    void RequestLoad(int buildIndex);
    void RunPendingLoad();

    const std::string& activeLevelName() const { return activeName_; }
    int activeBuildIndex() const { return activeIndex_; }

    /// The template `name` (loaded from content/templates on first use), or nullptr with a logged
    /// error when it is missing or broken.
    GameObject* GetTemplate(std::string_view name);
    /// Like GetTemplate but returns the error.
    std::optional<ContentError> LoadTemplate(std::string_view name, GameObject*& out);
    /// Registers a template from text (tests and tools).
    std::optional<ContentError> AddTemplateText(std::string_view text, std::string_view sourceName,
                                                std::string_view name);

    /// Overrides where content is read from (tests); default is ContentRoot().
    void SetContentRoot(std::filesystem::path root);
    const std::filesystem::path& contentRoot() const { return root_; }

private:
    class Builder;
    std::optional<ContentError> LoadDocument(const nlohmann::json& doc, const std::string& file,
                                             std::string_view name, int buildIndex);
    std::optional<ContentError> ReadFile(const std::filesystem::path& path, std::string& text);

    Engine& engine_;
    std::filesystem::path root_;
    std::vector<std::string> buildOrder_;
    bool buildOrderLoaded_ = false;
    std::string activeName_;
    int activeIndex_ = -1;
    std::optional<std::string> pendingName_;
    std::optional<int> pendingIndex_;
    std::vector<std::string> templatesLoading_; ///< cycle guard
};

/// Gameplay's view of level loading (deferred to the end of the frame).
class SceneManager {
public:
    struct ActiveScene {
        std::string name;
        int buildIndex = -1;
    };
    static void LoadScene(std::string_view name);
    static void LoadScene(int buildIndex);
    static ActiveScene GetActiveScene();
};

} // namespace vorn
