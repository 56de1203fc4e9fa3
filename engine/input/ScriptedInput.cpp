// ScriptedInputDevice: direct calls and playing the loaded script.

#include "engine/input/ScriptedInput.h"
#include "engine/input/detail/Text.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorn {
namespace {

bool IsTrigger(GamepadAxis axis) {
    return axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
}

/// Slack for a time stamp against the summed frame times: 1/60 s added 75 times is not 1.25 exactly.
constexpr double kTimeSlack = 1e-6;

void RefusedTouch(const ScriptedInputDevice::Event& e, std::string_view verb) {
    char when[32];
    if (e.time >= 0.0)
        std::snprintf(when, sizeof when, "%gs", e.time);
    else
        std::snprintf(when, sizeof when, "frame %d", e.frame);
    // A script's own fingers are checked when it loads; a script in seconds may still put a finger
    // down again within the poll that lifted it when frames are long.
    Log::Warning(detail::Concat({"ScriptedInput: ", when, ": ", verb, " of finger ",
                                 std::to_string(e.fingerId), " ignored (the finger is busy in this poll)"}));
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
    case Kind::SteadyLook:
        steady_.push_back({e.value, e.endFrame, e.endTime, false});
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

// A time plays at the first poll whose clock has reached it (the poll that starts the frame the time
// falls in or the next one): at most one frame late, never early.
bool ScriptedInputDevice::Reached(double time) const {
    return time <= clock_ + kTimeSlack;
}

bool ScriptedInputDevice::Due(const Event& e) const {
    return e.time >= 0.0 ? Reached(e.time) : e.frame <= frame_;
}

void ScriptedInputDevice::Poll(RawInputState& state) {
    if (deferred_.any()) {
        const KeySet up = deferred_ & held_;
        held_ &= ~up;
        released_ |= up;
        deferred_.reset();
    }
    while (next_ < events_.size() && Due(events_[next_])) {
        const Event& e = events_[next_++];
        const std::size_t k = RawInputState::Index(e.key);
        if (e.afterPress && e.kind == Event::Kind::Release && k < kKeyCodeCount && pressed_.test(k))
            deferred_.set(k);
        else
            Apply(e);
    }
    std::erase_if(steady_, [&](const Steady& s) {
        const bool over = s.endTime >= 0.0 ? Reached(s.endTime) : s.endFrame <= frame_;
        return over && s.given;
    });
    // A steady look is a speed (motion per 1/60 s): a poll gets the motion of its own span of time.
    constexpr float kLookFrame = 1.0f / 60.0f;
    const float share = frameDt_ > 0.0f ? frameDt_ / kLookFrame : 1.0f;
    for (Steady& s : steady_) {
        mouseDelta_ += s.delta * share;
        s.given = true;
    }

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
    clock_ += frameDt_;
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
    steady_.clear();
    steady_.reserve(8);
    next_ = 0;
    frame_ = 0;
    clock_ = 0.0;
    return {};
}

} // namespace vorn
