/*
 * Swaps the Player's body for a chosen model by editing two JSON templates in memory and
 * registering the results under the names PlayerModelBody and Player. The chosen file name is
 * process-wide state, so it has to be set before ApplyPlayerModel runs for an engine. The model
 * check and both template reads come before any registration, so a model that does not load leaves
 * the engine's templates as they were.
 */
#include "apps/vorn/PlayerModel.h"

#include "engine/platform/Log.h"
#include "engine/platform/Paths.h"
#include "engine/render/ModelFile.h"
#include "engine/scene/Engine.h"
#include "engine/scene/LevelManager.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace vorn {
namespace {

std::string& PlayerModel() {
    static std::string model;
    return model;
}

bool ReadTemplate(const char* name, nlohmann::json& out) {
    const auto path = ContentRoot() / "templates" / (std::string(name) + ".json");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    out = nlohmann::json::parse(text.str(), nullptr, false);
    // Parsing runs with exceptions off, so malformed text arrives here as a discarded value. At
    // least one object is required because the caller indexes objects[0].
    if (!in || out.is_discarded() || !out.contains("objects") || !out["objects"].is_array() ||
        out["objects"].empty()) {
        Log::Error("--player-model: cannot read the template " + path.string());
        return false;
    }
    return true;
}

} // namespace

void SetPlayerModel(std::string file) {
    PlayerModel() = std::move(file);
}

bool ApplyPlayerModel(Engine& engine) {
    const std::string& model = PlayerModel();
    if (model.empty()) return true;
    std::string why;
    const auto file = ModelFiles::Load(model, &why);
    if (!file || !file->humanoidError.empty()) {
        Log::Error("--player-model: " + (file ? file->humanoidError : why) +
                   "; the Player keeps its own body");
        return false;
    }
    // The mannequin's body with the model swapped (ModelBody checks the name stays under
    // content/models), and the mannequin player standing on it.
    nlohmann::json body, player;
    if (!ReadTemplate("CharacterMannequin", body) || !ReadTemplate("PlayerMannequin", player)) return false;
    // Only components of type ModelBody change; one without a type reads as "" and is passed over.
    for (auto& c : body["objects"][0]["components"])
        if (c.value("type", "") == "ModelBody") c["model"] = model;
    player["objects"][0]["template"] = "PlayerModelBody";
    LevelManager& levels = engine.levels();
    // The body is registered first, since the player's first object refers to it by name.
    for (const auto& [doc, name] : {std::pair{&body, "PlayerModelBody"}, std::pair{&player, "Player"}})
        if (auto error = levels.AddTemplateText(doc->dump(), "--player-model " + model, name)) {
            Log::Error("--player-model: " + error->ToString());
            return false;
        }
    Log::Info("The Player wears content/models/" + model);
    return true;
}

} // namespace vorn
