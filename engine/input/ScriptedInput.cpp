// ScriptedInputDevice: direct calls and playing the loaded script.

#include "engine/input/ScriptedInput.h"
#include "engine/input/detail/Text.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorn {
namespace {

bool IsTrigger(GamepadAxis axis) {
    return axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
}

void RefusedTouch(const ScriptedInputDevice::Event& e, std::string_view verb) {
    Log::Warning(
        detail::Concat({"ScriptedInput: frame ", std::to_string(e.frame), ": ", verb, " of finger ",
                        std::to_string(e.fingerId), " ignored (finger state changed by a direct call)"}));
}

} // namespace

void ScriptedInputDevice::Press(KeyCode key) {
    const std::size_t k = RawInputState::Index(key);
    if (k >= kKeyCodeCount || held_.test(k)) return;
    held_.set(k);
    pressed_.set(k);
}

void ScriptedInputDevice::Release(KeyCode key) {
    const std::size_t k = RawInputState::Index(key);
    if (k >= kKeyCodeCount || !held_.test(k)) return;
    held_.reset(k);
    released_.set(k);
}

void ScriptedInputDevice::SetMousePosition(glm::vec2 position) {
    mousePosition_ = position;
}
void ScriptedInputDevice::MoveMouse(float dx, float dy) {
    mouseDelta_ += glm::vec2(dx, dy);
}
void ScriptedInputDevice::Scroll(float notches, float horizontal) {
    wheel_ += glm::vec2(horizontal, notches);
}

void ScriptedInputDevice::SetGamepadAxis(GamepadAxis axis, float value) {
    const std::size_t a = static_cast<std::size_t>(axis);
    if (a >= kGamepadAxisCount) return;
    axes_[a] = std::clamp(value, IsTrigger(axis) ? 0.0f : -1.0f, 1.0f);
}

bool ScriptedInputDevice::TouchDown(int fingerId, glm::vec2 position) {
    return touches_.Down(fingerId, position);
}
bool ScriptedInputDevice::TouchMove(int fingerId, glm::vec2 position) {
    return touches_.Move(fingerId, position);
}
bool ScriptedInputDevice::TouchUp(int fingerId) {
    return touches_.Up(fingerId);
}
void ScriptedInputDevice::RequestQuit() {
    quit_ = true;
}

void ScriptedInputDevice::Apply(const Event& e) {
    using Kind = Event::Kind;
    switch (e.kind) {
    case Kind::Press:
        Press(e.key);
        break;
    case Kind::Release:
        Release(e.key);
        break;
    case Kind::Mouse:
        SetMousePosition(e.value);
        break;
    case Kind::Look:
        MoveMouse(e.value.x, e.value.y);
        break;
    case Kind::Wheel:
        Scroll(e.value.x);
        break;
    case Kind::Gamepad:
        SetGamepadAxis(e.axis, e.value.x);
        break;
    // The parser checks the fingers of a script; only a clash with direct calls can refuse them.
    case Kind::TouchDown:
        if (!TouchDown(e.fingerId, e.value)) RefusedTouch(e, "touch_down");
        break;
    case Kind::TouchMove:
        if (!TouchMove(e.fingerId, e.value)) RefusedTouch(e, "touch_move");
        break;
    case Kind::TouchUp:
        if (!TouchUp(e.fingerId)) RefusedTouch(e, "touch_up");
        break;
    case Kind::Quit:
        RequestQuit();
        break;
    }
}

void ScriptedInputDevice::Poll(RawInputState& state) {
    while (next_ < events_.size() && events_[next_].frame <= frame_)
        Apply(events_[next_++]);

    state.keysHeld = held_;
    state.keysPressed |= pressed_;
    state.keysReleased |= released_;
    state.mousePosition = mousePosition_;
    state.mouseDelta += mouseDelta_;
    state.wheelDelta += wheel_;
    state.gamepadAxes = axes_;
    touches_.Write(state);
    state.quitRequested = state.quitRequested || quit_;

    pressed_.reset();
    released_.reset();
    mouseDelta_ = glm::vec2(0.0f);
    wheel_ = glm::vec2(0.0f);
    quit_ = false;
    ++frame_;
}

std::string ScriptedInputDevice::LoadScript(std::string_view path) {
    const std::string file(path);
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open()) {
        std::string error = detail::Concat({file, ": cannot read the input script (missing or not a file)"});
        Log::Error(error);
        return error;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadScriptText(text.str(), file);
}

std::string ScriptedInputDevice::LoadScriptText(std::string_view text, std::string_view sourceName) {
    std::vector<Event> events;
    if (std::string error = ParseInputScript(text, sourceName, events); !error.empty()) {
        Log::Error(error);
        return error;
    }
    events_ = std::move(events);
    next_ = 0;
    frame_ = 0;
    return {};
}

} // namespace vorn
