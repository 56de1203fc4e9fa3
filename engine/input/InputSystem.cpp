// InputSystem: the per-frame update and the queries.

#include "engine/input/detail/InputSystemState.h"
#include "engine/input/detail/Text.h"
#include "engine/platform/Log.h"

#include <cmath>

namespace vorn {
namespace {

// Works out once per frame what keys, buttons and axes are doing, then answers queries from the
// stored result. BeginFrame clears the per-frame fields, polls the device, derives key edges by
// comparing with the previous frame, and only then updates the virtual inputs, which depend on
// those edges. Queries read the shared State, so repeated calls between two BeginFrame calls
// agree. This pointer selects the system the static facade uses and does not own it.
InputSystem* g_current = nullptr;

// Lands exactly on the target instead of overshooting: with steps of 0.06, 0.9 goes to 0.96 and
// then to 1. A step of zero leaves the value where it is.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

bool HeldAny(const RawInputState& raw, const std::optional<KeyCode>& a, const std::optional<KeyCode>& b) {
    return (a && raw.Held(*a)) || (b && raw.Held(*b));
}

// Ramps v.level towards the direction the keys ask for and keeps it between frames. The level is
// stored without inversion, so the snap test can compare its sign with the target's directly.
void UpdateKeyEntry(const VirtualInputEntry& e, detail::EntryValue& v, const RawInputState& raw, float dt) {
    if (e.sensitivity == 0.0f) { // a button-only entry adds nothing to the axis
        v = {};
        return;
    }
    float target = 0.0f;
    if (HeldAny(raw, e.positive, e.altPositive)) target += 1.0f;
    // Holding both directions gives a target of 0, so the axis falls back through gravity as if no
    // key were held.
    if (HeldAny(raw, e.negative, e.altNegative)) target -= 1.0f;
    if (target != 0.0f) {
        // Snap drops the old direction at once: at level 0.6 with target -1 the product is
        // negative, so the ramp restarts from 0 and need not first travel back from 0.6.
        if (e.snap && v.level * target < 0.0f) v.level = 0.0f;
        v.level = MoveTowards(v.level, target, e.sensitivity * dt);
    } else {
        v.level = MoveTowards(v.level, 0.0f, e.gravity * dt);
    }
    const float sign = e.invert ? -1.0f : 1.0f;
    v.value = sign * v.level;
    v.raw = sign * target;
}

float MouseValue(const VirtualInputEntry& e, const RawInputState& raw) {
    switch (e.mouseAxis) {
    case MouseAxis::X:
        return raw.mouseDelta.x;
    case MouseAxis::Y:
        return raw.mouseDelta.y;
    case MouseAxis::ScrollWheel:
        return raw.wheelDelta.y;
    }
    return 0.0f;
}

// Only key entries use dt. Mouse motion is already an amount per frame and a stick is a position,
// so scaling either by time would make it depend on the frame rate.
void UpdateEntry(const VirtualInputEntry& e, detail::EntryValue& v, const RawInputState& raw, float dt) {
    float value = 0.0f;
    switch (e.type) {
    case VirtualInputType::KeyOrMouseButton:
        UpdateKeyEntry(e, v, raw, dt);
        return;
    case VirtualInputType::MouseMovement:
        value = MouseValue(e, raw) * e.sensitivity;
        break;
    case VirtualInputType::GamepadAxis: {
        const float stick = raw.Axis(e.gamepadAxis);
        // The dead zone cuts without rescaling: at 0.2 and sensitivity 1, a stick at 0.19 gives 0
        // and one at 0.21 gives 0.21.
        value = std::fabs(stick) < e.deadZone ? 0.0f : stick * e.sensitivity;
        break;
    }
    }
    if (e.invert) value = -value;
    v.level = value;
    v.value = value;
    v.raw = value;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// State

void InputSystem::State::Rebuild(std::vector<VirtualInputEntry> newEntries) {
    // Replaces the whole configuration and starts all values from rest. Pointers from an earlier
    // Find are invalid after this.
    entries = std::move(newEntries);
    entryValues.assign(entries.size(), detail::EntryValue{});
    virtuals.clear();
    names.clear();
    reportedUnknown.clear();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        // Entries sharing a name feed one virtual input. Jump, Fire, Jump gives virtual 0 with
        // entries 0 and 2, and virtual 1 with entry 1. The size is read before the new element is
        // added, so it is that element's index.
        auto [it, added] = names.try_emplace(entries[i].name, static_cast<int>(virtuals.size()));
        if (added) virtuals.emplace_back();
        virtuals[it->second].entries.push_back(i);
    }
}

void InputSystem::State::UpdateVirtuals(float dt) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        UpdateEntry(entries[i], entryValues[i], raw, dt);

    for (detail::VirtualValue& v : virtuals) {
        float value = 0.0f;
        float rawValue = 0.0f;
        bool held = false;
        bool anyDown = false;
        bool anyUp = false;
        for (int index : v.entries) {
            const detail::EntryValue& ev = entryValues[index];
            // The entry furthest from zero wins and nothing is summed, so a key and a stick
            // together cannot exceed the stronger one: 0.3 and -0.8 give -0.8. On a tie the
            // earlier entry stays.
            if (std::fabs(ev.value) > std::fabs(value)) value = ev.value;
            if (std::fabs(ev.raw) > std::fabs(rawValue)) rawValue = ev.raw;
            const VirtualInputEntry& e = entries[index];
            if (e.type != VirtualInputType::KeyOrMouseButton) continue;
            // Negative keys move the axis but do not count as the button.
            for (const auto& key : {e.positive, e.altPositive}) {
                if (!key) continue;
                const std::size_t k = RawInputState::Index(*key);
                held = held || raw.keysHeld.test(k);
                anyDown = anyDown || keyDown.test(k);
                anyUp = anyUp || keyUp.test(k);
            }
        }
        // One switch over all bound keys: down when the first goes down, up when the last goes up.
        v.down = !v.held && anyDown;
        v.up = !held && anyUp;
        // Must follow the line that sets v.down, which still needs last frame's value. A tap that
        // begins and ends between two polls gives down and up together while held stays false.
        v.held = held;
        v.value = value;
        v.raw = rawValue;
    }
}

// Logs each unknown name once until the next Rebuild, so a query repeated every frame does not
// flood the log.
const detail::VirtualValue* InputSystem::State::Find(std::string_view name) const {
    if (const auto it = names.find(name); it != names.end()) return &virtuals[it->second];
    if (reportedUnknown.find(name) == reportedUnknown.end()) {
        reportedUnknown.emplace(name);
        Log::Error(
            detail::Concat({"Input: no virtual button or axis named \"", name, "\" in ", settingsSource}));
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// InputSystem

InputSystem::InputSystem() : state_(std::make_unique<State>()) {}

InputSystem::~InputSystem() {
    // Clears the pointer only if it refers to this object, so destroying another system leaves the
    // current one selected.
    if (g_current == this) g_current = nullptr;
}

void InputSystem::SetEntries(std::vector<VirtualInputEntry> entries) {
    state_->Rebuild(std::move(entries));
}

const std::vector<VirtualInputEntry>& InputSystem::entries() const {
    return state_->entries;
}

void InputSystem::SetDevice(InputDevice* device) {
    state_->device = device;
    // Drops what the old device reported. heldLastFrame is kept, so keys the new device does not
    // hold get a key-up in the next frame.
    state_->raw = RawInputState{};
}

InputDevice* InputSystem::device() const {
    return state_->device;
}

void InputSystem::BeginFrame(float unscaledDt) {
    State& s = *state_;
    // NaN, infinite and negative times count as 0, which holds key ramps still for that frame.
    const float dt = std::isfinite(unscaledDt) && unscaledDt > 0.0f ? unscaledDt : 0.0f;
    s.raw.ClearFrameEvents();
    if (s.device) {
        s.device->BeginFrame(dt);
        s.device->Poll(s.raw);
    }
    const KeySet& held = s.raw.keysHeld;
    // Joins reported presses with keys that are newly held. The first part catches a tap too short
    // to appear in keysHeld; the second catches a device that sets only held keys.
    s.keyDown = s.raw.keysPressed | (held & ~s.heldLastFrame);
    s.keyUp = s.raw.keysReleased | (~held & s.heldLastFrame);
    // Must come after both edge calculations, which compare against the previous frame.
    s.heldLastFrame = held;
    s.UpdateVirtuals(dt);
}

bool InputSystem::GetKey(KeyCode key) const {
    return state_->raw.Held(key);
}

bool InputSystem::GetKeyDown(KeyCode key) const {
    const std::size_t k = RawInputState::Index(key);
    // The range check comes first because bitset::test throws on an index past the end.
    return k < kKeyCodeCount && state_->keyDown.test(k);
}

bool InputSystem::GetKeyUp(KeyCode key) const {
    const std::size_t k = RawInputState::Index(key);
    return k < kKeyCodeCount && state_->keyUp.test(k);
}

bool InputSystem::GetMouseButton(int button) const {
    const auto key = MouseButtonKey(button);
    return key && GetKey(*key);
}

bool InputSystem::GetMouseButtonDown(int button) const {
    const auto key = MouseButtonKey(button);
    return key && GetKeyDown(*key);
}

bool InputSystem::GetMouseButtonUp(int button) const {
    const auto key = MouseButtonKey(button);
    return key && GetKeyUp(*key);
}

bool InputSystem::GetButton(std::string_view name) const {
    const auto* v = state_->Find(name);
    return v && v->held;
}

bool InputSystem::GetButtonDown(std::string_view name) const {
    const auto* v = state_->Find(name);
    return v && v->down;
}

bool InputSystem::GetButtonUp(std::string_view name) const {
    const auto* v = state_->Find(name);
    return v && v->up;
}

float InputSystem::GetAxis(std::string_view name) const {
    const auto* v = state_->Find(name);
    return v ? v->value : 0.0f;
}

float InputSystem::GetAxisRaw(std::string_view name) const {
    const auto* v = state_->Find(name);
    return v ? v->raw : 0.0f;
}

// Looks in the map directly instead of through Find, so probing for an optional name logs no
// error.
bool InputSystem::HasVirtual(std::string_view name) const {
    return state_->names.contains(name);
}

glm::vec2 InputSystem::mousePosition() const {
    return state_->raw.mousePosition;
}
glm::vec2 InputSystem::mouseDelta() const {
    return state_->raw.mouseDelta;
}
glm::vec2 InputSystem::mouseScrollDelta() const {
    return state_->raw.wheelDelta;
}
float InputSystem::GetGamepadAxis(GamepadAxis axis) const {
    return state_->raw.Axis(axis);
}
int InputSystem::touchCount() const {
    return state_->raw.touchCount;
}

Touch InputSystem::GetTouch(int index) const {
    const RawInputState& raw = state_->raw;
    if (index < 0 || index >= raw.touchCount) return Touch{};
    return raw.touches[static_cast<std::size_t>(index)];
}

bool InputSystem::anyKey() const {
    return state_->raw.keysHeld.any();
}
bool InputSystem::anyKeyDown() const {
    return state_->keyDown.any();
}
bool InputSystem::quitRequested() const {
    return state_->raw.quitRequested;
}
// Returns a reference to live state, which the next BeginFrame overwrites; copy it to keep a
// frame.
const RawInputState& InputSystem::raw() const {
    return state_->raw;
}

void InputSystem::SetCurrent(InputSystem* system) {
    g_current = system;
}
InputSystem* InputSystem::Current() {
    return g_current;
}

} // namespace vorn
