#pragma once
// `vorn --player-model FILE`: the Player template's body replaced by a ModelBody of
// content/models/FILE, so every level that places a Player places it in that model.

#include <string>

namespace vorn {
class Engine;

/// The model the next engines' Player wears; empty = the template's own body.
void SetPlayerModel(std::string file);
/// Registers the swapped Player template with the engine (nothing when no model is set). False,
/// logged, when the templates cannot be read; the Player then keeps its own body.
bool ApplyPlayerModel(Engine& engine);

} // namespace vorn
