#pragma once
// Times the physics world's own step inside a full engine tick: add StepClockStart just before the
// physics module and StepClockStop just after it; the time between them (contact callbacks
// included) adds up in StepClock::seconds.

#include <chrono>

#include "engine/scene/Engine.h"

namespace vorn::bench {

struct StepClock {
    std::chrono::steady_clock::time_point started;
    double seconds = 0;
};

class StepClockStart : public EngineModule {
public:
    explicit StepClockStart(StepClock& clock) : clock_(clock) {}
    void FixedStep(Engine&, float) override { clock_.started = std::chrono::steady_clock::now(); }

private:
    StepClock& clock_;
};

class StepClockStop : public EngineModule {
public:
    explicit StepClockStop(StepClock& clock) : clock_(clock) {}
    void FixedStep(Engine&, float) override {
        clock_.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_.started).count();
    }

private:
    StepClock& clock_;
};

} // namespace vorn::bench
