#pragma once
// AnimationModule: runs every animator of its engine's world.
//
// - Stage Animate (after Update, before LateUpdate): animators in Normal mode advance by the scaled
//   frame time, UnscaledTime ones by the real frame time.
// - Stage FixedStep (each fixed step, after the behaviours' FixedUpdate and the modules added
//   before this one): AnimatePhysics animators advance by the fixed step time. Add this module after
//   the physics module so root motion applied in a step is seen by the next one.
// - Animators run in creation order; inactive objects, switched-off animators and animators without
//   a controller are skipped. An animator destroyed by an event of another is skipped safely.
// - Controllers are loaded once per name and shared by all animators of the process.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/scene/Engine.h"

namespace vorn {

class AnimationModule : public EngineModule {
public:
    AnimationModule() = default;
    /// Accepted for symmetry with the other modules; the world comes with each stage call.
    explicit AnimationModule(Engine&) {}

    void FixedStep(Engine& engine, float dt) override;
    void Animate(Engine& engine, float dt) override;

    /// The shared controller loaded from content/anim/<name>.json, or null (after one logged error;
    /// later requests for the same broken name return null without logging again).
    static std::shared_ptr<const AnimatorController> LoadController(std::string_view name);
    /// Forgets the loaded controllers (tests that rewrite content files).
    static void ClearControllerCache();

    /// Animators of `world` that are awake and not destroyed, in creation order.
    static void CollectAnimators(const World& world, std::vector<Animator*>& out);
    /// Called by Animator at Awake and at destruction.
    static void Register(Animator* animator);
    static void Unregister(Animator* animator);

private:
    void Run(Engine& engine, bool fixedStep, float dt);
};

} // namespace vorn
