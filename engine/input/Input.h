#pragma once
// Input: device state per frame, the named virtual buttons and axes of content/input.json, and the
// static facade `Input` that gameplay reads.
//
// Index
//   1. VirtualInputEntry - one binding of input.json
//   2. InputSystem       - one per engine: settings, device, per-frame update, queries
//   3. Input             - static facade over the current InputSystem
//
// Rules
// - The engine calls InputSystem::BeginFrame once per frame, before any gameplay reads input; every
//   answer then holds for the whole frame.
// - Edges: GetKeyDown/GetButtonDown are true in exactly one frame per press, GetKeyUp/GetButtonUp in
//   exactly one frame per release. A press and release that both fall between two polls (a tap shorter
//   than a frame) reads as down AND up in that one frame, with the key not held; it is never lost.
// - A named button is one switch over all its bound keys: it goes down when the first of them is
//   pressed and up when the last is released (pressing a second bound key adds no edge).
// - Unknown virtual names answer false/0 and log one error per name, not one per frame.
// - Name lookups allocate nothing (a hash map with heterogeneous lookup).
//
// input.json, one object: { "notes": "...", "entries": [ entry, ... ] } with entries
//   { "name": "Horizontal", "type": "keyOrMouseButton" | "mouseMovement" | "gamepadAxis",
//     key entries:     "positive", "negative", "altPositive", "altNegative" (key names, see KeyCode.h),
//                      "gravity", "sensitivity", "snap"
//     mouse entries:   "axis": "X" | "Y" | "ScrollWheel"
//     gamepad entries: "axis": a GamepadAxis name, "deadZone"
//     any entry:       "sensitivity", "invert", "description" (free text) }
// Fields that the entry's type does not use are errors, so a misplaced binding is never silently inert.

#include "engine/input/InputDevice.h"
#include "engine/input/InputState.h"
#include "engine/input/KeyCode.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

namespace vorn {

// ---------------------------------------------------------------------------------------------
// 1. VirtualInputEntry

enum class VirtualInputType { KeyOrMouseButton, MouseMovement, GamepadAxis };

/// Which mouse quantity a mouseMovement entry reads.
enum class MouseAxis { X, Y, ScrollWheel };

/// One binding. Several entries may share a name: the name's axis value is the entry value with the
/// largest magnitude (the first one on a tie), and the name's button is held while any entry's positive
/// or altPositive key is held.
struct VirtualInputEntry {
    std::string name;
    VirtualInputType type = VirtualInputType::KeyOrMouseButton;

    /// Key entries: the keys pushing the axis to +1 and -1; nullopt = unbound.
    std::optional<KeyCode> positive, negative, altPositive, altNegative;
    /// Key entries: units/s the value returns to 0 while no key is held (default 3).
    float gravity = 3.0f;
    /// Key entries: units/s the value moves toward the held direction (default 3; 0 = a button only,
    /// its axis value stays 0). Mouse entries: axis units per pixel or wheel notch (default 1).
    /// Gamepad entries: scale of the stick value (default 1).
    float sensitivity = 3.0f;
    /// Gamepad entries: |value| below this reads 0 (0..1, default 0).
    float deadZone = 0.0f;
    /// Key entries: pressing the opposite direction jumps the value to 0 before moving on.
    bool snap = false;
    /// Negates the value.
    bool invert = false;
    MouseAxis mouseAxis = MouseAxis::X;
    GamepadAxis gamepadAxis = GamepadAxis::LeftX;
};

// ---------------------------------------------------------------------------------------------
// 2. InputSystem

class InputSystem {
public:
    InputSystem();
    /// Clears the current system if it is this one.
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    /// Reads input settings from a file. Returns "" on success, otherwise the one error (also logged),
    /// naming the file, the entry index and name, and the field; the previous bindings then stay.
    std::string LoadSettings(std::string_view path);
    /// Same from JSON text; `sourceName` names it in errors.
    std::string LoadSettingsText(std::string_view text, std::string_view sourceName);
    /// Same from parsed JSON.
    std::string LoadSettingsJson(const nlohmann::json& json, std::string_view sourceName);
    /// Replaces the bindings with entries built in code (not checked like a file). Axis values restart at 0.
    void SetEntries(std::vector<VirtualInputEntry> entries);
    const std::vector<VirtualInputEntry>& entries() const;

    /// The device polled by BeginFrame; not owned, may be null (then nothing is held). Setting a device
    /// forgets the previous device's state, so keys it held read as released in the next frame.
    void SetDevice(InputDevice* device);
    InputDevice* device() const;

    /// Polls the device and computes this frame's edges and virtual values. `unscaledDt` in seconds
    /// (real time: slow motion does not slow the axis smoothing); negative or non-finite counts as 0.
    void BeginFrame(float unscaledDt);

    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    /// `button`: 0 = left, 1 = right, 2 = middle, 3..4 = side; others answer false.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    /// Smoothed value: key axes -1..1; mouse axes are per-frame deltas times sensitivity (unbounded).
    float GetAxis(std::string_view name) const;
    /// Without smoothing: key axes give -1, 0 or 1; mouse and gamepad axes equal GetAxis.
    float GetAxisRaw(std::string_view name) const;
    /// Whether a virtual input of this name exists (no error is logged).
    bool HasVirtual(std::string_view name) const;

    glm::vec2 mousePosition() const;    ///< pixels, bottom-left origin
    glm::vec2 mouseDelta() const;       ///< pixels this frame
    glm::vec2 mouseScrollDelta() const; ///< notches this frame; +y = away from the user
    float GetGamepadAxis(GamepadAxis axis) const;
    int touchCount() const;
    /// The touch at `index` (0..touchCount-1, oldest finger first); a default Touch (fingerId -1) outside.
    Touch GetTouch(int index) const;
    /// Any key, mouse button or gamepad button held.
    bool anyKey() const;
    /// Any key, mouse button or gamepad button went down this frame.
    bool anyKeyDown() const;
    bool quitRequested() const;
    /// The device state of this frame.
    const RawInputState& raw() const;

    /// The system the facade forwards to; null = none (the facade then answers false/0).
    static void SetCurrent(InputSystem* system);
    static InputSystem* Current();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// ---------------------------------------------------------------------------------------------
// 3. Input: static facade over InputSystem::Current(); every query answers false/0 without one.

class Input {
public:
    Input() = delete;

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    static glm::vec2 mousePosition();
    static glm::vec2 mouseDelta();
    static glm::vec2 mouseScrollDelta();
    static float GetGamepadAxis(GamepadAxis axis);
    static int touchCount();
    static Touch GetTouch(int index);
    static bool anyKey();
    static bool anyKeyDown();
};

} // namespace vorn
