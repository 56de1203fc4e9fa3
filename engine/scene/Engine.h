#pragma once
// Engine: the frame loop.
//
// Engine::Tick(dt) runs, in this order:
//   0. input devices are polled (edges for this frame);
//   1. pointer events to the UI widgets (modules);
//   2. start-up of behaviours not yet started, then as many fixed steps as the accumulated scaled
//      time holds, each: every behaviour's FixedUpdate, then each module's physics step
//      (simulation, then trigger and collision callbacks);
//   3. named timers that are due, routines waiting for seconds, main-thread posts;
//   4. start-up of behaviours not yet started, then every behaviour's Update;
//   5. module animation pass (root motion, IK, animation events);
//   6. every behaviour's LateUpdate;
//   7. module rendering and image effects (nothing in headless mode);
//   8. routines waiting for the end of the frame; the destruction queue; a requested level load.
//
// A tick never reads a clock: the caller feeds the frame time, so the same inputs give the same
// game bit for bit. Modules (physics, animation, UI, rendering, audio) plug in via EngineModule.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Routine.h"
#include "engine/scene/World.h"

namespace vorn {

class Engine;
class LevelManager;
struct MethodInfo;

/// A subsystem plugged into the frame loop. Every stage is optional.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void BeginFrame(Engine&) {}
    virtual void PointerEvents(Engine&) {}
    /// One fixed step of `dt` scaled seconds, after the behaviours' FixedUpdate.
    virtual void FixedStep(Engine&, float /*dt*/) {}
    virtual void Animate(Engine&, float /*dt*/) {}
    virtual void Render(Engine&) {}
    virtual void EndFrame(Engine&) {}
    /// The level's objects are about to be destroyed (before a load).
    virtual void LevelUnloading(Engine&) {}
};

/// Named timers: calls of VORN_METHODs by name after a delay, in scaled time.
class Timers {
public:
    void Add(Behaviour& owner, std::string_view method, float delay, float period);
    /// Empty `method` means any.
    bool IsPending(const Behaviour& owner, std::string_view method) const;
    void Cancel(const Behaviour& owner, std::string_view method);
    /// Calls what is due at scaled time `now`, in due order.
    void RunDue(double now);
    void Clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Ref<Behaviour> owner;
        const MethodInfo* method = nullptr;
        double due = 0;
        float period = -1; ///< < 0: once
        uint64_t sequence = 0;
        bool cancelled = false;
    };
    std::vector<Entry> entries_;
    uint64_t nextSequence_ = 0;
    double now_ = 0;
    friend class Engine;
};

/// Routines started by behaviours.
class Routines {
public:
    void Start(Behaviour& owner, Routine routine);
    void StopAll(const Behaviour& owner);
    /// Resumes routines waiting for `wait` (Seconds: those due at scaled time `now`).
    void Resume(Routine::Wait wait, double now);
    void Clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Ref<Behaviour> owner;
        Routine routine;
        double resumeAt = 0;
        bool running = false;
    };
    void Step(Entry& entry);
    std::vector<Entry> entries_;
    std::vector<Entry> started_; ///< started while resuming; merged afterwards
    bool resuming_ = false;
    double now_ = 0;
    friend class Engine;
};

struct EngineSettings {
    bool headless = true;
    /// Loads content/input.json and content/physics.json layer names at start-up.
    bool loadProjectSettings = true;
};

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine that was created last and is still alive.
    static Engine* Current();

    /// One frame of `dt` real seconds.
    void Tick(float dt);

    World& world() { return world_; }
    TimeState& time() { return time_; }
    InputSystem& input() { return input_; }
    Timers& timers() { return timers_; }
    Routines& routines() { return routines_; }
    LevelManager& levels() { return *levels_; }
    const EngineSettings& settings() const { return settings_; }

    // --- modules (owned; stages run in the order modules were added) ---
    template <class T, class... Args> T& AddModule(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        modules_.push_back({std::type_index(typeid(T)), std::move(owned)});
        return ref;
    }
    template <class T> T* GetModule() const {
        for (const auto& m : modules_)
            if (auto* t = dynamic_cast<T*>(m.module.get())) return t;
        return nullptr;
    }

    // --- application ---
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    int targetFrameRate = -1; ///< frames per second the app limits itself to; -1 = platform default

    /// Number of fixed steps the last tick ran.
    int lastFixedSteps() const { return lastFixedSteps_; }
    /// Called by the level manager before a level's objects are destroyed.
    void NotifyLevelUnloading();

private:
    void RunStarts();
    template <class F> void ForEachBehaviour(std::string_view step, F&& hook);

    EngineSettings settings_;
    TimeState time_;
    InputSystem input_;
    World world_;
    Timers timers_;
    Routines routines_;
    std::unique_ptr<LevelManager> levels_;
    struct ModuleEntry {
        std::type_index type;
        std::unique_ptr<EngineModule> module;
    };
    std::vector<ModuleEntry> modules_;
    double accumulator_ = 0;
    int lastFixedSteps_ = 0;
    bool quitRequested_ = false;
    Engine* previous_ = nullptr;
};

} // namespace vorn
