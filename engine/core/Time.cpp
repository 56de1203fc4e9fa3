/*
 * Answers time queries from the bound TimeState, or from a default one while none is bound.
 * Getters and setters both go through S(), so a value set while unbound stays in g_idle and does
 * not carry over to a state bound later.
 */
#include "engine/core/Time.h"

#include <cmath>

#include "engine/platform/Log.h"

namespace vorn {
namespace {
TimeState* g_state = nullptr;
TimeState g_idle; // answers while no engine is bound
TimeState& S() {
    return g_state ? *g_state : g_idle;
}
} // namespace

void Time::Bind(TimeState* state) {
    // Only the pointer is kept, so the state must outlive its binding; null switches back to
    // g_idle.
    g_state = state;
}
TimeState* Time::Bound() {
    return g_state;
}

float Time::deltaTime() {
    // Code shared by frame and fixed updates gets the right step: 0.02 s by default inside a fixed
    // step.
    return S().inFixedTimeStep ? S().fixedDeltaTime : S().deltaTime;
}
float Time::unscaledDeltaTime() {
    return S().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
    return S().fixedDeltaTime;
}
float Time::timeScale() {
    return S().timeScale;
}
float Time::time() {
    return static_cast<float>(S().inFixedTimeStep ? S().fixedTime : S().time);
}
float Time::unscaledTime() {
    return static_cast<float>(S().unscaledTime);
}
float Time::fixedTime() {
    return static_cast<float>(S().fixedTime);
}
uint64_t Time::frameCount() {
    return S().frameCount;
}
bool Time::inFixedTimeStep() {
    return S().inFixedTimeStep;
}

void Time::SetFixedDeltaTime(float seconds) {
    // A zero or negative step would stall the fixed loop forever.
    if (!(seconds >= 0.0001f) || !std::isfinite(seconds)) {
        Log::Error("Time.fixedDeltaTime must be at least 0.0001 s; ignored a value of " +
                   std::to_string(seconds));
        return;
    }
    S().fixedDeltaTime = seconds;
}

void Time::SetTimeScale(float scale) {
    // The negated comparison also catches NaN, and 0 passes. A rejected value leaves the old scale
    // in force.
    if (!(scale >= 0) || !std::isfinite(scale)) {
        Log::Error("Time.timeScale must be a finite value of 0 or more; ignored " + std::to_string(scale));
        return;
    }
    S().timeScale = scale;
}

} // namespace vorn
