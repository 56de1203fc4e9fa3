#pragma once
// Physical inputs by name: keyboard keys, mouse buttons and gamepad buttons share one KeyCode space
// (so a virtual button can bind any of them), gamepad sticks and triggers are GamepadAxis values.
//
// - Names are the enumerator names ("LeftShift", "Mouse0", "GamepadSouth"); lookups ignore case.
// - Content files and input scripts use these names, so renaming an enumerator breaks content.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vorn {

/// A key, mouse button or gamepad button. Count is not a key: it sizes tables.
enum class KeyCode : unsigned char {
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Space, Escape, Tab, Return, Backspace, CapsLock,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    Insert, Delete, Home, End, PageUp, PageDown,
    Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Quote, BackQuote, Comma, Period, Slash,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPlus, KeypadMinus, KeypadMultiply, KeypadDivide, KeypadPeriod, KeypadEnter,
    /// Mouse0 = left, Mouse1 = right, Mouse2 = middle, Mouse3/Mouse4 = side buttons.
    Mouse0, Mouse1, Mouse2, Mouse3, Mouse4,
    /// Face buttons by position: South is the bottom one, whatever its label.
    GamepadSouth, GamepadEast, GamepadWest, GamepadNorth,
    GamepadLeftShoulder, GamepadRightShoulder, GamepadBack, GamepadStart, GamepadGuide,
    GamepadLeftStick, GamepadRightStick,
    GamepadDPadUp, GamepadDPadDown, GamepadDPadLeft, GamepadDPadRight,
    Count
    // clang-format on
};

inline constexpr std::size_t kKeyCodeCount = static_cast<std::size_t>(KeyCode::Count);
/// Number of mouse buttons addressable as Mouse0 + index.
inline constexpr int kMouseButtonCount = 5;

/// Analog gamepad inputs. Sticks run -1..1 with +X right and +Y up (pushed away from the player);
/// triggers run 0..1 (1 = fully pulled).
enum class GamepadAxis : unsigned char { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

inline constexpr std::size_t kGamepadAxisCount = static_cast<std::size_t>(GamepadAxis::Count);

/// The name of a key ("LeftShift"); empty for Count or an out-of-range value.
std::string_view KeyName(KeyCode key);
/// The key with this name, ignoring case; nullopt for an unknown name.
std::optional<KeyCode> KeyFromName(std::string_view name);

/// The name of a gamepad axis ("LeftX"); empty for Count or an out-of-range value.
std::string_view GamepadAxisName(GamepadAxis axis);
/// The gamepad axis with this name, ignoring case; nullopt for an unknown name.
std::optional<GamepadAxis> GamepadAxisFromName(std::string_view name);

/// The key of mouse button `index` (0 = left, 1 = right, 2 = middle, 3..4 = side); nullopt outside 0..4.
constexpr std::optional<KeyCode> MouseButtonKey(int index) {
    if (index < 0 || index >= kMouseButtonCount) return std::nullopt;
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + index);
}

} // namespace vorn
