/*
 * Maps KeyCode and GamepadAxis values to their enumerator names and back, through two constexpr
 * tables indexed by the enum value. Value to name is a bounds-checked array read. Name to value is
 * a linear scan in FindByName, whose matching index is cast back to the enum. Both directions
 * depend on each table listing its names in exactly the order of the enumeration. The tables are
 * constant, so the functions share no mutable state and need no call order.
 */
#include "engine/input/KeyCode.h"
#include "engine/input/detail/Text.h"

#include <array>

namespace vorn {
namespace {

// clang-format off
constexpr std::array<std::string_view, kKeyCodeCount> kKeyNames = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Space", "Escape", "Tab", "Return", "Backspace", "CapsLock",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Backslash", "Semicolon", "Quote", "BackQuote", "Comma",
    "Period", "Slash",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8",
    "Keypad9",
    "KeypadPlus", "KeypadMinus", "KeypadMultiply", "KeypadDivide", "KeypadPeriod", "KeypadEnter",
    "Mouse0", "Mouse1", "Mouse2", "Mouse3", "Mouse4",
    "GamepadSouth", "GamepadEast", "GamepadWest", "GamepadNorth",
    "GamepadLeftShoulder", "GamepadRightShoulder", "GamepadBack", "GamepadStart", "GamepadGuide",
    "GamepadLeftStick", "GamepadRightStick",
    "GamepadDPadUp", "GamepadDPadDown", "GamepadDPadLeft", "GamepadDPadRight",
};
// clang-format on

// Spot checks that the table stays in step with the enumeration.
static_assert(kKeyNames[static_cast<std::size_t>(KeyCode::Alpha0)] == "Alpha0");
static_assert(kKeyNames[static_cast<std::size_t>(KeyCode::Space)] == "Space");
static_assert(kKeyNames[static_cast<std::size_t>(KeyCode::Keypad0)] == "Keypad0");
static_assert(kKeyNames[static_cast<std::size_t>(KeyCode::Mouse0)] == "Mouse0");
static_assert(kKeyNames[static_cast<std::size_t>(KeyCode::GamepadSouth)] == "GamepadSouth");
// A std::array given too few initializers fills the rest with empty views, so a forgotten name
// would show up here as an empty last entry.
static_assert(kKeyNames.back() == "GamepadDPadRight");

constexpr std::array<std::string_view, kGamepadAxisCount> kAxisNames = {
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger",
};

// Enum appears only in the return type, so callers must name it. The cast holds because the
// enumerators count up from 0 without gaps: "alpha0" matches index 26, which is KeyCode::Alpha0.
template <typename Enum, std::size_t N>
std::optional<Enum> FindByName(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (detail::EqualsIgnoreCase(names[i], name)) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

} // namespace

std::string_view KeyName(KeyCode key) {
    const auto index = static_cast<std::size_t>(key);
    // Count equals the table size, so it fails this test along with larger values.
    return index < kKeyNames.size() ? kKeyNames[index] : std::string_view{};
}

std::optional<KeyCode> KeyFromName(std::string_view name) {
    return FindByName<KeyCode>(kKeyNames, name);
}

std::string_view GamepadAxisName(GamepadAxis axis) {
    const auto index = static_cast<std::size_t>(axis);
    return index < kAxisNames.size() ? kAxisNames[index] : std::string_view{};
}

std::optional<GamepadAxis> GamepadAxisFromName(std::string_view name) {
    return FindByName<GamepadAxis>(kAxisNames, name);
}

} // namespace vorn
