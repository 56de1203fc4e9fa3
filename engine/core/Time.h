#pragma once
// Game time. The engine advances it from the dt each tick is given; nothing here reads a clock,
// so the same inputs always give the same game.

#include <cstdint>

namespace vorn {

struct TimeState {
    double time = 0;                      ///< scaled seconds since the level started
    double unscaledTime = 0;              ///< real seconds since the level started
    double fixedTime = 0;                 ///< scaled time of the current/last fixed step
    float deltaTime = 0;                  ///< scaled frame time (the fixed step inside fixed updates)
    float unscaledDeltaTime = 0;          ///< real frame time
    float fixedDeltaTime = 0.02f;         ///< physics step length, s (writable)
    float timeScale = 1;                  ///< 0 pauses, 0.1 is slow motion (writable)
    float maximumDeltaTime = 1.0f / 3.0f; ///< caps one frame's scaled time so a hitch cannot spiral
    uint64_t frameCount = 0;              ///< frames ticked so far
    bool inFixedTimeStep = false;         ///< true while fixed updates and the physics step run
};

/// Static view of the running engine's time (all zero when no engine runs).
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float timeScale();
    static void SetTimeScale(float scale);
    static float time();
    static float unscaledTime();
    static float fixedTime();
    static uint64_t frameCount();
    static bool inFixedTimeStep();

    /// The state the facade reads; the engine sets it.
    static void Bind(TimeState* state);
    static TimeState* Bound();
};

} // namespace vorn
