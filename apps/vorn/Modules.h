#pragma once
// The engine modules the game runs with, in stage order: physics, animation, UI, audio, rendering.

#include "engine/render/RenderModule.h"

namespace vorn {
class Engine;

/// Adds every engine module this build has. Rendering as `render` says (Off for the headless game).
void AddGameModules(Engine& engine, const RenderModuleSettings& render = {});
} // namespace vorn
