/*
 * Plays the game headless with seeded random input and stops at the first sign of trouble. Each
 * frame, Monkey turns random draws into key, mouse and menu input on the scripted device, the
 * engine ticks, and RunMonkey then checks the log, quit requests, object count, poses and bodies.
 * The monkey's choices come from one generator and the game's state, so adding, removing or moving
 * a draw changes the rest of the run for a given seed. Counts and memory figures gather in the
 * report; a broken check gives code 5 with its context, a level that does not load gives 3.
 */
#include "apps/vorn/Monkey.h"

#include "apps/vorn/Modules.h"
#include "apps/vorn/MonkeyAds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <unistd.h>
#include <vector>

#include "engine/input/ScriptedInput.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/character/ThirdPersonController.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/vehicles/Vehicle.h"

namespace vorn {
namespace {

/// Remembers the first error-level line; the soak fails on it.
class FirstErrorSink : public LogSink {
public:
    // The log is handed this object's address, so it is registered for exactly the object's
    // lifetime, and copying is ruled out below.
    FirstErrorSink() { Log::AddSink(this); }
    ~FirstErrorSink() override { Log::RemoveSink(this); }
    FirstErrorSink(const FirstErrorSink&) = delete;
    FirstErrorSink& operator=(const FirstErrorSink&) = delete;
    void Write(const LogRecord& record) override {
        if (record.level >= LogLevel::Error && !seen) {
            seen = true;
            message = record.message;
        }
    }
    bool seen = false;
    std::string message;
};

// The second number in statm counts resident pages: with 4096-byte pages, 25600 of them make
// 102400 kB. Returns 0 when the file cannot be read, which RunMonkey treats as no measurement.
size_t ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string Describe(const Vector3& v) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%g, %g, %g)", v.x, v.y, v.z);
    return buffer;
}

/// Nothing but a bullet moves faster in a plausible game (m/s); faster is a simulation blowing up.
constexpr float kMaxBodySpeed = 300.0f;
/// Nothing in a level goes this far below its origin (m); lower has fallen through or off the ground.
constexpr float kLowestY = -1000.0f;

/// A bullet or a part of one (its tracer): bullets fly far and fast and go on a timer.
bool IsBullet(const GameObject& go) {
    // The walk starts at the object itself and climbs to the root, so a child without the tag
    // still counts through its parent.
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (t->gameObject().CompareTag("Bullet")) return true;
    return false;
}

/// The per-frame checks of poses and bodies. It also remembers where the last burst of speed began
/// (a body faster than a vehicle goes), which is where a blow-up is to be looked for.
class PhysicsWatch {
public:
    /// The first non-finite pose or velocity, a body flying off or something fallen out of the level;
    /// "" when all is well.
    template <class RecentInput> std::string Check(World& world, int frame, const RecentInput& recentInput) {
        std::string problem;
        bool fast = false;
        // The walk over the objects is not cut short: once a problem is found, the remaining calls
        // return at once, so the first one found is the one reported.
        world.ForEachObject([&](GameObject& go) {
            if (!problem.empty()) return;
            const Transform& t = go.transform();
            if (!Finite(t.position()))
                problem = "object '" + go.name + "' has position " + Describe(t.position());
            else if (!Finite(t.rotation()))
                problem = "object '" + go.name + "' has a non-finite rotation";
            else if (!Finite(t.lossyScale()))
                problem = "object '" + go.name + "' has scale " + Describe(t.lossyScale());
            // Bullets have had their pose checked by now; they are excused only from the body and
            // height checks below.
            if (!problem.empty() || IsBullet(go)) return;
            if (const auto* body = go.GetComponent<Rigidbody>()) {
                const Vector3 v = body->velocity();
                // This test has to precede the speed test: a comparison with NaN is false, so a
                // NaN velocity would pass as slow.
                if (!Finite(v))
                    problem = "rigid body of '" + go.name + "' has velocity " + Describe(v);
                else if (!Finite(body->angularVelocity()))
                    problem = "rigid body of '" + go.name + "' has angular velocity " +
                              Describe(body->angularVelocity());
                else if (SqrMagnitude(v) > kMaxBodySpeed * kMaxBodySpeed)
                    problem = "rigid body of '" + go.name + "' flies off at " + Describe(v) +
                              " m/s (the simulation blew up)";
                // A burst begins only when the frame before had no fast body, so burst_ keeps the
                // start of a run of fast frames. A body above 50 m/s from frame 100 on that passes
                // 300 m/s at frame 130 is reported together with frame 100 and the keys pressed
                // before it.
                if (problem.empty() && SqrMagnitude(v) > kFastSpeed * kFastSpeed) {
                    if (!fast && !wasFast_)
                        burst_ = "; a burst of speed began at frame " + std::to_string(frame) + ": '" +
                                 go.name + "' at " + Describe(t.position()) + " moving " + Describe(v) +
                                 " after the input " + recentInput();
                    fast = true;
                }
            }
            if (problem.empty() && t.position().y < kLowestY)
                problem = "object '" + go.name + "' fell out of the level, to " + Describe(t.position());
        });
        wasFast_ = fast;
        return problem.empty() ? problem : problem + burst_;
    }

private:
    static constexpr float kFastSpeed = 50.0f; ///< m/s: more than any vehicle reaches on its own
    bool wasFast_ = false;
    std::string burst_;
};

/// The random player: holds intents for a while (a walk, a burst, a drive) and taps the odd key.
class Monkey {
public:
    Monkey(uint64_t seed, ScriptedInputDevice& device) : rng_(seed), device_(device) {}

    // Keys that are due come up before anything new is pressed. A tap at frame 10 is listed for
    // release at frame 11, so the key is down for the one tick between the two steps and can be
    // pressed again in step 11.
    void Step(Engine& engine, int frame) {
        World& world = engine.world();
        auto* player = world.FindObjectOfType<ThirdPersonController>();
        const bool driving = player && player->IsDriving;
        for (auto it = releases_.begin(); it != releases_.end();) {
            if (it->frame <= frame) {
                device_.Release(it->key);
                it = releases_.erase(it);
            } else {
                ++it;
            }
        }
        // Entering a vehicle suspends a seek without ending it: seekUntil_ keeps running, and the
        // seek resumes if the player gets out before then.
        const bool seeking = seekUntil_ > frame && player && !driving;
        // No new movement is chosen during a seek, but keys held from the last choice stay down
        // until their own release frame.
        if (frame >= nextMove_ && !seeking) ChooseMovement(frame, driving);
        if (menuStep_ > 0) {
            MenuStep(world, frame);
            return; // nobody plays while the menu is up
        }
        if (seeking)
            Seek(world, *player, frame);
        else
            Look();
        // Looked at only while driving. After each tap the next one is 300 to 1500 frames away,
        // which is 5 to 25 seconds at 60 frames per second.
        if (driving && frame >= leaveVehicleAt_) {
            Tap(KeyCode::F, frame);
            leaveVehicleAt_ = frame + Range(300, 1500);
        }
        // The prompts: a player mostly takes what is offered.
        if (player && (player->ToPickupWeapon || player->ToEnterVehicle) && Chance(0.05))
            Tap(KeyCode::F, frame);
        // The draws from here on are independent, so several keys can go down in one frame. A
        // chance of 1 in 150 per frame comes up about every 2.5 seconds at 60 frames per second.
        if (Chance(1.0 / 150)) Tap(KeyCode::Space, frame);
        if (Chance(1.0 / 400)) Tap(KeyCode::V, frame);
        if (Chance(1.0 / 500)) Hold(KeyCode::C, frame, Range(20, 240));
        if (Chance(1.0 / 250)) Tap(KeyCode::F, frame);
        if (Chance(1.0 / 200)) Hold(KeyCode::Mouse1, frame, Range(30, 300));
        // Half of the shots are single-frame clicks, the other half bursts of 2 to 90 frames.
        if (Chance(1.0 / 90)) Hold(KeyCode::Mouse0, frame, Chance(0.5) ? 1 : Range(2, 90));
        if (Chance(1.0 / 500)) Tap(KeyCode::R, frame);
        if (Chance(1.0 / 600)) Tap(Chance(0.5) ? KeyCode::E : KeyCode::Q, frame);
        if (Chance(1.0 / 300)) device_.Scroll(static_cast<float>(Range(-3, 3)));
        if (Chance(1.0 / 2500)) Tap(KeyCode::G, frame);
        if (Chance(1.0 / 4000)) Tap(KeyCode::L, frame);
        if (Chance(1.0 / 5000)) Tap(Chance(0.5) ? KeyCode::Tab : KeyCode::F2, frame);
        if (Chance(1.0 / 9000)) Tap(KeyCode::P, frame);
        // Takes effect in the next step, since the menu branch above has already been passed in
        // this one.
        if (Chance(1.0 / 3000)) menuStep_ = 1;
        // The draw stands before the driving test, so it is made whether or not the player drives.
        // It can also come up during a seek, which then gets a new end, a new kind and, through
        // the -1, a new target.
        if (Chance(1.0 / 700) && !driving) {
            seekUntil_ = frame + Range(600, 1800);
            seekTarget_ = -1;
            seekKind_ = Range(0, 3);
        }
    }

    // Counts openings confirmed by an active menu panel, not clicks on the button.
    int menuOpenings = 0;

    /// The last keys pressed, oldest first ("frame key, ..."), for failure reports.
    std::string RecentInput() const {
        std::string text;
        for (size_t i = 0; i < recent_.size(); ++i) {
            // recentNext_ is the slot to be overwritten next and so holds the oldest entry;
            // reading from there round the ring gives oldest first.
            const auto& [key, at] = recent_[(recentNext_ + i) % recent_.size()];
            // Frame 0 marks a slot that was never filled, which works because RunMonkey counts
            // frames from 1.
            if (at == 0) continue;
            if (!text.empty()) text += ", ";
            text += std::to_string(at) + " " + std::string(KeyName(key));
        }
        return "[" + text + "]";
    }

private:
    struct PendingRelease {
        KeyCode key;
        int frame;
    };

    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    // Both ends are included: Range(0, 3) gives one of four values.
    int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

    // The list of pending releases doubles as the record of which keys are down, so a press made
    // without going through Hold would be missed here and never released.
    bool Held(KeyCode key) const {
        return std::any_of(releases_.begin(), releases_.end(), [&](const auto& r) { return r.key == key; });
    }
    // A key already down is left alone: it is neither pressed again nor held longer. That keeps at
    // most one pending release per key.
    void Hold(KeyCode key, int frame, int frames) {
        if (Held(key)) return;
        device_.Press(key);
        recent_[recentNext_] = {key, frame};
        recentNext_ = (recentNext_ + 1) % recent_.size();
        releases_.push_back({key, frame + std::max(1, frames)});
    }
    void Tap(KeyCode key, int frame) { Hold(key, frame, 1); }

    void ChooseMovement(int frame, bool driving) {
        // The pending releases have to go together with the keys. A leftover entry would make Hold
        // refuse the key for the new movement.
        for (KeyCode k : {KeyCode::W, KeyCode::A, KeyCode::S, KeyCode::D, KeyCode::LeftShift}) {
            device_.Release(k);
            releases_.erase(
                std::remove_if(releases_.begin(), releases_.end(), [&](const auto& r) { return r.key == k; }),
                releases_.end());
        }
        const int span = Range(20, 240);
        // The keys chosen below are due for release on the frame of the next choice, so one
        // movement follows directly on another.
        nextMove_ = frame + span;
        // Mostly forward: that is how a player crosses a level (and drives).
        const int pick = Range(0, 9);
        // Picks 0 to 3 go straight ahead and picks 4 and 5 ahead with a sideways key, so six
        // choices in ten hold W.
        static constexpr KeyCode kForward[] = {KeyCode::W, KeyCode::W, KeyCode::W, KeyCode::W};
        if (pick < 4) Hold(kForward[pick], frame, span);
        if (pick == 4 || pick == 5) {
            Hold(KeyCode::W, frame, span);
            Hold(pick == 4 ? KeyCode::A : KeyCode::D, frame, span);
        }
        if (pick == 6) Hold(KeyCode::S, frame, span);
        if (pick == 7) Hold(Chance(0.5) ? KeyCode::A : KeyCode::D, frame, span);
        // pick 8, 9: stand still
        if (!driving && Chance(0.4)) Hold(KeyCode::LeftShift, frame, span);
        lookVelocity_ = {Real(-8.0f, 8.0f), Real(-2.0f, 2.0f)};
    }

    // The mouse speed, not the position, takes the random nudges, so the view swings in smooth
    // arcs instead of jittering. ChooseMovement gives it a fresh start with each new movement.
    void Look() {
        // A drifting hand on the mouse, pitch kept within a plausible band.
        lookVelocity_.x += Real(-0.6f, 0.6f);
        lookVelocity_.y += Real(-0.3f, 0.3f);
        lookVelocity_.x = std::clamp(lookVelocity_.x, -15.0f, 15.0f);
        lookVelocity_.y = std::clamp(lookVelocity_.y, -4.0f, 4.0f);
        // pitch_ is the monkey's own sum of its vertical mouse travel, not the camera's real
        // angle. At 151 with a speed of 3 the speed turns to -3 and the sum falls to 148, so the
        // view drifts back; a speed already pointing back is left as it is.
        if ((pitch_ > 150.0f && lookVelocity_.y > 0) || (pitch_ < -150.0f && lookVelocity_.y < 0))
            lookVelocity_.y = -lookVelocity_.y;
        pitch_ += lookVelocity_.y;
        device_.MoveMouse(lookVelocity_.x, lookVelocity_.y);
    }

    /// Turns toward a firearm, a vehicle, an ammunition box or a crate, walks there and interacts.
    void Seek(World& world, ThirdPersonController& player, int frame) {
        // The list is rebuilt every frame because objects may be destroyed during a tick. Only the
        // index is kept between frames, never a pointer that is used again.
        targets_.clear();
        // One kind of goal per seek: a vehicle, a firearm lying about, an ammunition box or a crate.
        if (seekKind_ == 0)
            world.FindGameObjectsWithTag("VehicleArea", targets_);
        else
            world.ForEachObject([&](GameObject& go) {
                if ((seekKind_ == 1 && go.layer() == 14) ||
                    (seekKind_ == 2 && go.name.find("Ammo") != std::string::npos) ||
                    (seekKind_ == 3 && go.name.find("Destructible") != std::string::npos))
                    targets_.push_back(&go);
            });
        // With nothing of this kind in the level the seek ends at once, and ordinary movement
        // takes over in the next step.
        if (targets_.empty()) {
            seekUntil_ = 0;
            return;
        }
        // Keeping the index holds the monkey to one goal. It is drawn again for a new seek, or
        // when the list has become too short for it.
        if (seekTarget_ < 0 || seekTarget_ >= static_cast<int>(targets_.size()))
            seekTarget_ = Range(0, static_cast<int>(targets_.size()) - 1);
        const Camera* camera = Camera::main();
        if (!camera) return;
        const Vector3 target = targets_[seekTarget_]->transform().position();
        Vector3 forward = camera->transform().forward();
        Vector3 to = target - player.transform().position();
        // Saved before the vector is flattened, because the tilt further down needs the camera's
        // real slope.
        const float forwardUp = forward.y;
        forward.y = 0;
        to.y = 0;
        const float distance = std::sqrt(to.x * to.x + to.z * to.z);
        // A camera looking straight up or down has no horizontal direction from which a turn could
        // be measured, so this frame sends no input.
        if (forward.x * forward.x + forward.z * forward.z < 1e-6f) return;
        const float yaw = SignedAngle(forward, to, Vector3{0, 1, 0});
        // Close by, tilt the view onto the thing too, as a player does to aim at a firearm to take.
        float pitch = 0;
        // Slopes are compared in degrees, 57.29578 being the degrees in a radian. A target 2 m
        // away and 1 m below a level camera wants about -26.6, half of that is -13.3, and the
        // clamp leaves -5 for this frame.
        if (distance < 4.0f) {
            const Vector3 fromCamera = target - camera->transform().position();
            const float flat = std::sqrt(fromCamera.x * fromCamera.x + fromCamera.z * fromCamera.z);
            const float want = std::atan2(fromCamera.y, flat) * 57.29578f;
            // Rounding can push the component slightly past 1, where asin would return NaN and
            // spoil the mouse movement.
            const float have = std::asin(std::clamp(forwardUp, -1.0f, 1.0f)) * 57.29578f;
            pitch = std::clamp((want - have) * 0.5f, -5.0f, 5.0f);
        }
        // Moving by half the remaining angle turns fast at first and settles without swinging
        // past: 90 degrees gives the cap of 20, 10 degrees gives 5.
        device_.MoveMouse(std::clamp(yaw * 0.5f, -20.0f, 20.0f), pitch);
        // Keeps the running sum that Look steers by in step with what the seek sent.
        pitch_ += pitch;
        // Within reach, every frame tries the key and has a 1 in 20 chance of ending the seek, so
        // the monkey lingers for about 20 frames on average.
        if (distance < 1.5f) {
            Tap(KeyCode::F, frame);
            if (Chance(0.05)) seekUntil_ = 0;
            return;
        }
        // Walking goes in holds of 30 frames, renewed as they run out, so a hold begun farther off
        // can carry on after the player is within reach.
        if (!Held(KeyCode::W)) Hold(KeyCode::W, frame, 30);
        if (distance > 6.0f && !Held(KeyCode::LeftShift)) Hold(KeyCode::LeftShift, frame, 30);
    }

    /// Opens the menu with the HUD's button, waits, then goes back or restarts through the menu.
    void MenuStep(World& world, int frame) {
        // Step 1 clicks the HUD's button; step 2 restarts one time in five and otherwise goes
        // back. During step 2 the draw is made in each waiting frame as well, and only that of the
        // frame that clicks counts.
        const char* button =
            menuStep_ == 1 ? "Menu Button" : (Chance(0.2) ? "Restart Button" : "Back Button");
        if (menuStep_ == 2 && frame < menuWaitUntil_) return;
        // The wait is over and the menu is about to be left, so this point is reached once per
        // visit.
        if (menuStep_ == 2) {
            auto* manager = world.FindObjectOfType<GameManagerAndUI>();
            if (manager && manager->MenuPanel && manager->MenuPanel->activeSelf()) ++menuOpenings;
        }
        GameObject* target = world.Find(button);
        auto* rect = target ? target->GetComponent<RectTransform>() : nullptr;
        // Without a usable button the visit is dropped, so the monkey returns to play instead of
        // waiting here for the rest of the run.
        if (!rect) {
            menuStep_ = 0;
            return;
        }
        const Rect r = rect->screenRect();
        // The click goes to the middle of the button: a left edge at 100 and a width of 40 give x
        // = 120.
        device_.SetMousePosition({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
        Tap(KeyCode::Mouse0, frame);
        if (menuStep_ == 1) {
            menuStep_ = 2;
            menuWaitUntil_ = frame + Range(30, 300);
        } else {
            menuStep_ = 0;
        }
    }

    std::mt19937_64 rng_;
    ScriptedInputDevice& device_;
    std::vector<PendingRelease> releases_;
    std::array<std::pair<KeyCode, int>, 12> recent_{};
    size_t recentNext_ = 0;
    std::vector<GameObject*> targets_;
    int nextMove_ = 0;
    int seekUntil_ = 0;
    int seekTarget_ = -1;
    int seekKind_ = 0;
    int leaveVehicleAt_ = 0;
    int menuStep_ = 0;
    int menuWaitUntil_ = 0;
    float pitch_ = 0;
    Vector2 lookVelocity_{0.0f};
};

/// What a failure report adds: objects far out or fast, and what the player was doing.
std::string Context(World& world) {
    std::string text;
    world.ForEachObject([&](GameObject& go) {
        const Vector3 p = go.transform().position();
        const auto* body = go.GetComponent<Rigidbody>();
        const float speed = body ? std::sqrt(SqrMagnitude(body->velocity())) : 0.0f;
        // The speed test is written as "not below" so that a NaN speed is listed too. The distance
        // is squared, so 1.0e8 means 10 km from the origin. The length limit is tested before
        // adding, so the last entry may run past 600 characters.
        if (text.size() < 600 && (!Finite(p) || SqrMagnitude(p) > 1.0e8f || !(speed < 1.0e3f))) {
            text += "; '" + go.name + "' at " + Describe(p);
            if (body) text += " moving " + Describe(body->velocity());
        }
    });
    if (auto* player = world.FindObjectOfType<ThirdPersonController>()) {
        text += "; player at " + Describe(player->transform().position());
        if (player->IsDriving && player->VehicleInArea)
            text += ", driving '" + player->VehicleInArea->gameObject().name + "'";
        if (player->IsDead) text += ", dead";
        if (player->IsArmed) text += ", armed";
    }
    return text;
}

} // namespace

int RunMonkey(const MonkeyOptions& options, MonkeyReport& report) {
    report = {};
    // Declared before the engine, so it also hears errors logged while the modules are set up and
    // the level loads. Those fail the run at the check in frame 1.
    FirstErrorSink errors;
    Engine engine(EngineSettings{true, true});
    AddGameModules(engine);
    // The ad network and its delays follow the frames, and the interstitial draws the seed.
    engine.AddModule<GameClockAds>(options.seed);
    ScriptedInputDevice device;
    engine.input().SetDevice(&device);
    if (auto error = engine.levels().LoadLevel(options.level)) return 3;
    report.objectsAtStart = engine.world().objectCount();
    // Without a bound given, a level that starts with 150 objects may grow to 800, which leaves
    // room for spawned things but catches steady growth.
    report.objectBound = options.maxObjects > 0 ? options.maxObjects : report.objectsAtStart * 4 + 200;

    Monkey monkey(options.seed, device);
    PhysicsWatch watch;
    // The first half serves as warm-up, and its peak is what the second half is measured against.
    const int secondHalf = options.frames / 2;
    // Kept as numbers: a sample list would grow the very thing measured.
    size_t warmUpPeak = 0, residentMin = 0, residentMax = 0;
    bool wasDriving = false, wasDead = false;
    // By identity: a reloaded level's player may sit where the old one's freed memory was.
    ObjectId lastPlayer{};
    // Completes the report for every code 5 exit. A failure inside the loop leaves transformHash
    // and the memory figures at their reset values, since those are filled only after the last
    // frame.
    auto fail = [&](int frame, const std::string& what) {
        report.failure = "frame " + std::to_string(frame) + ": " + what + Context(engine.world());
        report.menuOpenings = monkey.menuOpenings;
        return 5;
    };
    for (int frame = 1; frame <= options.frames; ++frame) {
        monkey.Step(engine, frame);
        // The input for this frame is already on the device, and the checks below see the world as
        // this tick left it.
        engine.Tick(options.dt);
        report.frames = frame;
        World& world = engine.world();
        if (errors.seen) return fail(frame, "an error was logged: " + errors.message);
        if (engine.quitRequested() || engine.input().quitRequested()) return fail(frame, "the game quit");
        const size_t count = world.objectCount();
        report.maxObjects = std::max(report.maxObjects, count);
        if (count > report.objectBound)
            return fail(frame, std::to_string(count) + " scene objects, more than the bound of " +
                                   std::to_string(report.objectBound));
        // The recent input is passed as a callable, so its text is put together only when a burst
        // of speed begins and not in every frame.
        if (std::string problem = watch.Check(world, frame, [&] { return monkey.RecentInput(); });
            !problem.empty())
            return fail(frame, problem);

        auto* player = world.FindObjectOfType<ThirdPersonController>();
        // The first player found is no restart, as lastPlayer is still empty then. A frame without
        // a player changes nothing here, so the comparison waits for the next one. Clearing both
        // flags lets the new player's first drive or death count.
        if (player && player->gameObject().id() != lastPlayer) {
            if (!lastPlayer.IsEmpty()) ++report.restarts;
            lastPlayer = player->gameObject().id();
            wasDriving = wasDead = false;
        }
        if (player) {
            // Only the change from false to true counts: driving from frame 100 to frame 400 is
            // one entry.
            if (player->IsDriving && !wasDriving) ++report.vehicleEntries;
            if (player->IsDead && !wasDead) ++report.deaths;
            wasDriving = player->IsDriving;
            wasDead = player->IsDead;
        }
        // Memory is sampled every 60 frames. A run shorter than 120 frames has no sample in its
        // first half, so the growth check after the loop is skipped.
        if (frame % 60 == 0) {
            const size_t kb = ResidentKb();
            if (frame <= secondHalf) {
                warmUpPeak = std::max(warmUpPeak, kb);
            } else {
                // Zero stands for no sample yet; without that case the minimum would stay at 0.
                residentMin = residentMin == 0 ? kb : std::min(residentMin, kb);
                residentMax = std::max(residentMax, kb);
            }
        }
        if (options.progressEvery > 0 && frame % options.progressEvery == 0) {
            const Vector3 at = player ? player->transform().position() : Vector3{0, 0, 0};
            std::fprintf(
                stderr, "monkey: frame %d, %zu objects, %zu kB resident, player at %s%s%s%s\n", frame, count,
                ResidentKb(), Describe(at).c_str(), player && player->IsArmed ? ", armed" : "",
                player && player->IsDriving ? ", driving" : "", player && player->IsDead ? ", dead" : "");
        }
    }
    report.menuOpenings = monkey.menuOpenings;
    report.transformHash = HashTransforms(engine);
    if (residentMin > 0 && warmUpPeak > 0) {
        report.warmUpPeakKb = warmUpPeak;
        report.residentMinKb = residentMin;
        report.residentMaxKb = residentMax;
        // The tolerance is a fraction of the warm-up peak: with 0.1 and a peak of 100000 kB,
        // anything above 110000 kB fails.
        if (residentMax > warmUpPeak + static_cast<size_t>(warmUpPeak * options.memoryTolerance))
            return fail(report.frames, "resident size grew from " + std::to_string(warmUpPeak) +
                                           " kB (the first half's peak) to " + std::to_string(residentMax) +
                                           " kB over the second half");
    }
    return 0;
}

// The casts to unsigned long long match the format on platforms where uint64_t is another type.
// snprintf cuts off a line too long for the buffer instead of writing past it.
std::string FormatMonkeyReport(const MonkeyOptions& options, const MonkeyReport& r) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "monkey seed=%llu frames=%d objects_start=%zu objects_max=%zu bound=%zu restarts=%d "
                  "vehicle_entries=%d deaths=%d menu_openings=%d resident_kb_first_half_peak=%zu "
                  "resident_kb_second_half=%zu..%zu hash=%016llx",
                  static_cast<unsigned long long>(options.seed), r.frames, r.objectsAtStart, r.maxObjects,
                  r.objectBound, r.restarts, r.vehicleEntries, r.deaths, r.menuOpenings, r.warmUpPeakKb,
                  r.residentMinKb, r.residentMaxKb, static_cast<unsigned long long>(r.transformHash));
    return buffer;
}

// The options come by value because level, frame time and frame count are overwritten here. A
// frame count of 0 or less keeps the one already in them.
int RunMonkeyCommand(MonkeyOptions monkey, const HeadlessOptions& headless, int frames) {
    monkey.level = headless.level;
    monkey.dt = headless.dt;
    if (frames > 0) monkey.frames = frames;
    MonkeyReport report;
    const int code = RunMonkey(monkey, report);
    // A failure prints the seed, which is needed to repeat the run, and goes to stderr with the
    // report, while a good run reports on stdout. Code 3 prints nothing here and is just passed
    // on.
    if (code == 5) {
        std::fprintf(stderr, "monkey seed=%llu: invariant broken at %s\n",
                     static_cast<unsigned long long>(monkey.seed), report.failure.c_str());
        std::fprintf(stderr, "%s\n", FormatMonkeyReport(monkey, report).c_str());
    } else if (code == 0) {
        std::printf("%s\n", FormatMonkeyReport(monkey, report).c_str());
    }
    return code;
}

} // namespace vorn
