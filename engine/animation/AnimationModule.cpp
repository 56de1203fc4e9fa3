// AnimationModule: the animator registry, the shared controller cache and the two update stages.

#include "engine/animation/AnimationModule.h"

#include <algorithm>
#include <map>
#include <string>

#include "engine/platform/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/GameObject.h"

namespace vorn {

namespace {

// Process-wide and never freed: animators unregister from destructors that may run late.
std::vector<Animator*>& Registry() {
    static auto* list = new std::vector<Animator*>();
    return *list;
}
// True while the registry still holds null slots left by Unregister; Compact clears it.
bool gRegistryDirty = false;
// Depth of running Run calls. A count rather than a flag, so that a nested Run ending does not let
// the list shrink under the outer loop.
int gIterating = 0;

struct CacheEntry {
    std::shared_ptr<const AnimatorController> controller; ///< null: failed (reported once)
};
std::map<std::string, CacheEntry, std::less<>>& Cache() {
    static auto* cache = new std::map<std::string, CacheEntry, std::less<>>();
    return *cache;
}

// Shifts later entries down, so it may run only while gIterating is 0: a loop in progress would
// skip an animator. The remaining entries keep their order, and with it the update order.
void Compact() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), nullptr), r.end());
    gRegistryDirty = false;
}

} // namespace

// The search makes a repeated call harmless; a second entry would advance the animator twice per
// update.
void AnimationModule::Register(Animator* animator) {
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), animator) == r.end()) r.push_back(animator);
}

void AnimationModule::Unregister(Animator* animator) {
    auto& r = Registry();
    for (auto& a : r)
        if (a == animator) {
            // Nulling the slot keeps every index valid for a Run in progress; the outermost Run
            // erases it when it ends.
            a = nullptr;
            gRegistryDirty = true;
        }
    if (gIterating == 0 && gRegistryDirty) Compact();
}

// Appends to `out` without clearing it. Disabled and inactive animators are included, unlike in
// Run.
void AnimationModule::CollectAnimators(const World& world, std::vector<Animator*>& out) {
    for (Animator* a : Registry())
        if (a && a->IsAlive() && &a->gameObject().world() == &world) out.push_back(a);
}

std::shared_ptr<const AnimatorController> AnimationModule::LoadController(std::string_view name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second.controller;
    std::string why;
    std::shared_ptr<const AnimatorController> loaded;
    if (auto path = SafeContentPath(name, "anim", ".json", &why)) {
        if (ControllerLoadResult r = LoadAnimatorController(*path)) loaded = r.controller;
    } else {
        Log::Error("animator controller name '" + std::string(name) + "' refused: " + why);
    }
    // Failures are stored as null too, so a corrected file is not read again until
    // ClearControllerCache.
    cache.emplace(std::string(name), CacheEntry{loaded});
    return loaded;
}

// Controllers still held through a shared_ptr elsewhere stay alive.
void AnimationModule::ClearControllerCache() {
    Cache().clear();
}

void AnimationModule::Run(Engine& engine, bool fixedStep, float dt) {
    const World& world = engine.world();
    const TimeState& time = engine.time();
    ++gIterating;
    // Index loop over the registry itself: animators created by events join at the end and wait for
    // the next update; destroyed ones leave a null behind.
    auto& r = Registry();
    for (std::size_t i = 0; i < r.size(); ++i) {
        Animator* a = r[i];
        // The registry spans all worlds of the process, so those of other engines are passed over
        // here.
        if (!a || !a->IsAlive() || &a->gameObject().world() != &world) continue;
        if (!a->enabled() || !a->gameObject().activeInHierarchy() || a->gameObject().isTemplate()) continue;
        const bool physics = a->updateMode == AnimatorUpdateMode::AnimatePhysics;
        // Each mode belongs to one stage, so no animator advances in both.
        if (physics != fixedStep) continue;
        // With time scaled by 0.5, a 0.02 s frame gives 0.01 s in Normal mode and 0.02 s here.
        const float step = a->updateMode == AnimatorUpdateMode::UnscaledTime ? time.unscaledDeltaTime : dt;
        a->Evaluate(step);
    }
    if (--gIterating == 0 && gRegistryDirty) Compact();
}

void AnimationModule::FixedStep(Engine& engine, float dt) {
    Run(engine, true, dt);
}

void AnimationModule::Animate(Engine& engine, float dt) {
    Run(engine, false, dt);
}

} // namespace vorn
