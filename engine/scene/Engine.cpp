/*
 * Runs the game frame by frame and keeps the delayed calls that behaviours ask for. Tick advances
 * the clock, takes behaviours, modules, timers and routines through their stages in order, then
 * destroys queued objects and runs a requested level load. Timers and Routines reach their owners
 * through Ref handles and drop cancelled, finished or ownerless entries at the end of a pass, so
 * hooks can add or stop work while a list is being walked. Constructing an Engine makes it
 * current; destroying the current one hands the role back to its predecessor.
 */
#include "engine/scene/Engine.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/Layers.h"
#include "engine/core/Reflection.h"
#include "engine/platform/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Tasks.h"
#include "engine/scene/Hooks.h"
#include "engine/scene/LevelManager.h"

namespace vorn {
namespace {
// Newest engine; the ones before it are reached through previous_.
Engine* g_current = nullptr;

/// Game time as gameplay sees it right now (the fixed time inside fixed steps).
double GameTimeNow(double fallback) {
    // Null while no time is bound, as after the last engine is gone.
    const TimeState* s = Time::Bound();
    if (!s) return fallback;
    return s->inFixedTimeStep ? s->fixedTime : s->time;
}
} // namespace

// --- timers ---

void Timers::Add(Behaviour& owner, std::string_view method, float delay, float period) {
    // The method is looked up once, here, so an unknown name is reported at the call that asked
    // for it and nothing is queued.
    const ComponentType* type = TypeRegistry::Of(owner);
    const MethodInfo* m = type ? type->FindMethod(method) : nullptr;
    if (!m) {
        Log::Error("Invoke: " + (type ? type->name : std::string("component")) + " on '" + owner.GetName() +
                   "' has no method '" + std::string(method) + "' that timers may call");
        return;
    }
    // The delay counts from the caller's own clock: fixedTime inside a fixed step, scaled time
    // elsewhere. A negative delay counts as zero. The sequence number settles ties between equal
    // due times.
    entries_.push_back(Entry{Ref<Behaviour>(owner), m, GameTimeNow(now_) + std::max(0.0f, delay), period,
                             nextSequence_++, false});
}

// A one-shot entry is marked cancelled before its method is called, so a method asking about
// itself gets false unless it was queued again. A repeating entry stays pending until it is
// cancelled.
bool Timers::IsPending(const Behaviour& owner, std::string_view method) const {
    for (const Entry& e : entries_)
        if (!e.cancelled && e.owner.get() == &owner && (method.empty() || e.method->name == method))
            return true;
    return false;
}

// Only marks entries, because RunDue may be working with indices into the list when a timed method
// calls this. Marked entries still count in size() until the next RunDue ends.
void Timers::Cancel(const Behaviour& owner, std::string_view method) {
    for (Entry& e : entries_)
        if (e.owner.get() == &owner && (method.empty() || e.method->name == method)) e.cancelled = true;
}

void Timers::RunDue(double now) {
    now_ = now;
    // Repeat until nothing is due: each pass calls the earliest due entry, so calls keep their
    // order by due time (then by start order), and timers added by a call run if due.
    for (;;) {
        // An index equal to the list size means nothing due has been found yet.
        size_t best = entries_.size();
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            if (e.cancelled || e.due > now) continue;
            if (best == entries_.size() || e.due < entries_[best].due ||
                (e.due == entries_[best].due && e.sequence < entries_[best].sequence))
                best = i;
        }
        if (best == entries_.size()) break;
        Entry& e = entries_[best];
        // Owner and method are copied out because the call below may add timers and reallocate
        // entries_, which would leave e dangling. Nothing may use e after the call.
        Behaviour* owner = e.owner.get();
        const MethodInfo* method = e.method;
        if (!owner) {
            // Without the mark, the next scan would pick this same ownerless entry again and the
            // loop would not end.
            e.cancelled = true;
            continue;
        }
        // The next due time builds on the old one, not on now, so repeats do not drift and missed
        // ones are caught up. With due 0.25, period 0.25 and now 1.0, the method is called four
        // times in this pass. The fresh sequence number puts the repeat behind others due at the
        // same time.
        if (e.period > 0) {
            e.due += e.period;
            e.sequence = nextSequence_++;
        } else if (e.period == 0) {
            e.due = now + 1e-9; // a zero period repeats once per frame
            e.sequence = nextSequence_++;
        } else {
            // Retired before the call, so a method that queues itself again gets a new entry of
            // its own.
            e.cancelled = true;
        }
        static const MethodArgument none;
        CallHook(*owner, method->name, [&] { method->call(*owner, none); });
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.cancelled || !e.owner.get(); }),
                   entries_.end());
}

// --- routines ---

void Routines::Step(Entry& entry) {
    // The entry must stay at its address during the resume. It does: Start passes a local, and
    // while Resume walks entries_, new routines go to started_.
    Behaviour* owner = entry.owner.get();
    if (!owner) return;
    entry.running = true;
    CallHook(*owner, "routine", [&] { entry.routine.Resume(); });
    entry.running = false;
    // Read after the resume, since the routine has only now said what it waits for next.
    if (entry.routine.PendingWait() == Routine::Wait::Seconds)
        entry.resumeAt = GameTimeNow(now_) + entry.routine.PendingSeconds();
}

// Runs the routine up to its first wait at once, inside the caller's hook. One that finishes there
// is never stored.
void Routines::Start(Behaviour& owner, Routine routine) {
    if (!routine.Valid()) return;
    Entry entry{Ref<Behaviour>(owner), std::move(routine), 0, false};
    Step(entry);
    if (entry.routine.Done()) return;
    (resuming_ ? started_ : entries_).push_back(std::move(entry));
}

// Clears the owner handle instead of erasing, so the lists keep their shape if this is called from
// a routine. Resume skips such entries and erases them when its walk is over. Entries in the
// middle of a step are passed over.
void Routines::StopAll(const Behaviour& owner) {
    for (Entry& e : entries_)
        if (e.owner.get() == &owner && !e.running) e.owner.Reset();
    for (Entry& e : started_)
        if (e.owner.get() == &owner && !e.running) e.owner.Reset();
}

void Routines::Resume(Routine::Wait wait, double now) {
    now_ = now;
    resuming_ = true;
    for (Entry& e : entries_) {
        // Each entry is stepped at most once per call, even if it waits for the same thing again,
        // so a NextFrame loop advances once per frame.
        if (!e.owner.get() || e.routine.Done() || e.routine.PendingWait() != wait) continue;
        if (wait == Routine::Wait::Seconds && e.resumeAt > now) continue;
        Step(e);
    }
    resuming_ = false;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return !e.owner.get() || e.routine.Done(); }),
                   entries_.end());
    // Merged only now, so routines started during the walk get their first resume in a later call.
    for (Entry& e : started_)
        entries_.push_back(std::move(e));
    started_.clear();
}

// --- engine ---

Engine::Engine(EngineSettings settings) : settings_(settings), world_(this) {
    // Remembered so that the destructor can make the earlier engine current again.
    previous_ = g_current;
    g_current = this;
    Time::Bind(&time_);
    InputSystem::SetCurrent(&input_);
    levels_ = std::make_unique<LevelManager>(*this);
    // Problems in either file are logged and start-up goes on. A physics.json that cannot be
    // opened is skipped without a message.
    if (settings_.loadProjectSettings) {
        auto root = ContentRoot();
        std::string error = input_.LoadSettings((root / "input.json").string());
        if (!error.empty()) Log::Error(error);
        std::ifstream physics(root / "physics.json");
        if (physics) {
            std::stringstream text;
            text << physics.rdbuf();
            std::string layerError = Layers::LoadFromJsonText(text.str(), (root / "physics.json").string());
            if (!layerError.empty()) Log::Error(layerError);
        }
    }
}

Engine::~Engine() {
    // Comes first, while the level's objects still exist for the modules to look at. Modules are
    // freed only after the world is emptied, and the second clearing of timers and routines drops
    // those queued in between.
    NotifyLevelUnloading();
    world_.Clear();
    world_.ForgetTemplates();
    timers_.Clear();
    routines_.Clear();
    modules_.clear();
    if (g_current == this) g_current = previous_;
    Time::Bind(g_current ? &g_current->time_ : nullptr);
    InputSystem::SetCurrent(g_current ? &g_current->input_ : nullptr);
}

Engine* Engine::Current() {
    return g_current;
}

// Every timer and routine goes, whoever owns it. They are cleared after the modules' callbacks, so
// anything queued there goes too.
void Engine::NotifyLevelUnloading() {
    for (auto& m : modules_)
        m.module->LevelUnloading(*this);
    timers_.Clear();
    routines_.Clear();
}

template <class F> void Engine::ForEachBehaviour(std::string_view step, F&& hook) {
    // Behaviours created during this pass wait for the next one (the size is taken up front).
    const auto& list = world_.behaviours();
    // Walked by index because a hook may create behaviours and reallocate the list. The list must
    // not shrink during the pass.
    size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = list[i];
        if (!b || !b->IsAlive() || !b->started_ || !b->enabled() || !b->gameObject().activeInHierarchy())
            continue;
        CallHook(*b, step, [&] { hook(*b); });
    }
}

// The size is read again on each round, so behaviours appended by a Start are started in the same
// pass. Disabled or inactive ones stay unstarted and are picked up by a later pass.
void Engine::RunStarts() {
    const auto& list = world_.behaviours();
    for (size_t i = 0; i < list.size(); ++i) {
        Behaviour* b = list[i];
        if (!b || b->started_ || !b->IsAlive() || !b->enabled() || !b->gameObject().activeInHierarchy())
            continue;
        // Set before the hook, so Start is not called twice even if it leads back here.
        b->started_ = true;
        CallHook(*b, "Start", [&] { b->Start(); });
    }
}

void Engine::Tick(float dt) {
    // Written this way round so that NaN, which fails every comparison, becomes zero along with
    // negative values.
    if (!(dt >= 0)) dt = 0;
    // Bound again on each tick because another engine may have been bound since.
    Time::Bind(&time_);
    InputSystem::SetCurrent(&input_);

    time_.unscaledDeltaTime = dt;
    // The cap applies before scaling: with dt 0.5, a maximum of 0.25 and scale 2, game time moves
    // by 0.5. Unscaled time takes the full dt.
    time_.deltaTime = std::min(dt, time_.maximumDeltaTime) * time_.timeScale;
    time_.unscaledTime += dt;
    ++time_.frameCount;

    // 0. input
    input_.BeginFrame(dt);
    for (auto& m : modules_)
        m.module->BeginFrame(*this);
    // 1. pointer events
    for (auto& m : modules_)
        m.module->PointerEvents(*this);

    // 2. fixed steps (start-up first, so no fixed update sees an unstarted behaviour)
    RunStarts();
    // What is left over carries into the next tick. With a step of 0.25 and 0.625 accumulated, two
    // steps run and 0.125 remains. fixedDeltaTime must be above zero for the loop to end.
    accumulator_ += time_.deltaTime;
    lastFixedSteps_ = 0;
    time_.inFixedTimeStep = true;
    while (accumulator_ >= time_.fixedDeltaTime) {
        // Copied so that behaviours changing fixedDeltaTime do not alter the step handed to the
        // modules.
        float step = time_.fixedDeltaTime;
        accumulator_ -= step;
        time_.fixedTime += step;
        ++lastFixedSteps_;
        ForEachBehaviour("FixedUpdate", [](Behaviour& b) { b.FixedUpdate(); });
        for (auto& m : modules_)
            m.module->FixedStep(*this, step);
    }
    time_.inFixedTimeStep = false;
    // Moves after the fixed steps, so the start-up and fixed updates above still see the previous
    // frame's time, while timers and Update see the new one.
    time_.time += time_.deltaTime;

    // 3. timers, routines waiting for seconds, main-thread posts
    timers_.RunDue(time_.time);
    routines_.Resume(Routine::Wait::Seconds, time_.time);
    MainThreadQueue::Main().RunPending();

    // 4. update
    RunStarts();
    ForEachBehaviour("Update", [](Behaviour& b) { b.Update(); });
    routines_.Resume(Routine::Wait::NextFrame, time_.time);

    // 5. animation
    for (auto& m : modules_)
        m.module->Animate(*this, time_.deltaTime);

    // 6. late update
    ForEachBehaviour("LateUpdate", [](Behaviour& b) { b.LateUpdate(); });

    // 7. rendering
    for (auto& m : modules_)
        m.module->Render(*this);

    // 8. end of frame
    routines_.Resume(Routine::Wait::EndOfFrame, time_.time);
    for (auto& m : modules_)
        m.module->EndFrame(*this);
    // Destruction and loading wait until no stage is walking the behaviour list any more.
    world_.FlushDestruction(time_.time);
    levels_->RunPendingLoad();
}

} // namespace vorn
