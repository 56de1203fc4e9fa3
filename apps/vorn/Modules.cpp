// Module set-up. A module missing from this build (a subset build of the engine) is left out.

#include "apps/vorn/Modules.h"
#include "apps/vorn/PlayerModel.h"

#include <type_traits>

#include "engine/scene/Engine.h"

#if __has_include("engine/physics/PhysicsModule.h")
#include "engine/physics/PhysicsModule.h"
#endif
#if __has_include("engine/animation/AnimationModule.h")
#include "engine/animation/AnimationModule.h"
#endif
#if __has_include("engine/ui/UiModule.h")
#include "engine/ui/UiModule.h"
#endif
#if __has_include("engine/audio/AudioModule.h")
#include "engine/audio/AudioModule.h"
#endif

namespace vorn {

class PhysicsModule;
class AnimationModule;
class UiModule;
class AudioModule;

namespace {

/// Adds T when its definition is part of this build.
template <class T> void AddIfBuilt(Engine& engine) {
    if constexpr (requires { sizeof(T); }) {
        if constexpr (std::is_constructible_v<T, Engine&>)
            engine.AddModule<T>(engine);
        else
            engine.AddModule<T>();
    }
}

} // namespace

void AddGameModules(Engine& engine, const RenderModuleSettings& render) {
    AddIfBuilt<PhysicsModule>(engine);
    AddIfBuilt<AnimationModule>(engine);
    AddIfBuilt<UiModule>(engine); // before rendering: its draw list is drawn in the same frame
    AddIfBuilt<AudioModule>(engine);
    engine.AddModule<RenderModule>(engine, render);
    ApplyPlayerModel(engine);
}

} // namespace vorn
