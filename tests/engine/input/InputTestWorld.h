#pragma once
// A scripted device wired into an input system with fixed frame steps.

#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"

#include <string>
#include <string_view>

namespace vorn::test {

struct InputTestWorld {
    InputSystem input;
    ScriptedInputDevice device;

    explicit InputTestWorld(std::string_view settingsJson = {}) {
        input.SetDevice(&device);
        if (!settingsJson.empty()) loadError = input.LoadSettingsText(settingsJson, "test.json");
    }

    /// Runs one frame of `dt` seconds.
    void Frame(float dt = 1.0f / 60.0f) { input.BeginFrame(dt); }
    void Frames(int count, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }

    std::string loadError;
};

/// The shipped settings file.
inline std::string ContentInputPath() {
    return std::string(VORN_SOURCE_DIR) + "/content/input.json";
}

} // namespace vorn::test
