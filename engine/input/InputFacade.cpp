// The static facade: each query forwards to the current system, or answers false/0 without one.

#include "engine/input/Input.h"

namespace vorn {
namespace {

// Answers static input queries from whichever InputSystem is current. Each query wraps its call in
// a lambda and passes it to Ask, which looks up InputSystem::Current() anew and runs the lambda
// only when that pointer is not null; otherwise the caller gets the fallback. Nothing is cached
// here, so a change of current system shows at the next query. The lambdas may capture arguments
// by reference because Ask runs them before it returns.
template <typename Result, typename Call> Result Ask(Call call, Result fallback = Result{}) {
    const InputSystem* system = InputSystem::Current();
    return system ? call(*system) : fallback;
}

} // namespace

bool Input::GetKey(KeyCode key) {
    return Ask<bool>([&](const InputSystem& s) { return s.GetKey(key); });
}
bool Input::GetKeyDown(KeyCode key) {
    return Ask<bool>([&](const InputSystem& s) { return s.GetKeyDown(key); });
}
bool Input::GetKeyUp(KeyCode key) {
    return Ask<bool>([&](const InputSystem& s) { return s.GetKeyUp(key); });
}
bool Input::GetMouseButton(int button) {
    return Ask<bool>([&](const InputSystem& s) { return s.GetMouseButton(button); });
}
bool Input::GetMouseButtonDown(int button) {
    return Ask<bool>([&](const InputSystem& s) { return s.GetMouseButtonDown(button); });
}
bool Input::GetMouseButtonUp(int button) {
    return Ask<bool>([&](const InputSystem& s) { return s.GetMouseButtonUp(button); });
}
bool Input::GetButton(std::string_view name) {
    return Ask<bool>([&](const InputSystem& s) { return s.GetButton(name); });
}
bool Input::GetButtonDown(std::string_view name) {
    return Ask<bool>([&](const InputSystem& s) { return s.GetButtonDown(name); });
}
bool Input::GetButtonUp(std::string_view name) {
    return Ask<bool>([&](const InputSystem& s) { return s.GetButtonUp(name); });
}
float Input::GetAxis(std::string_view name) {
    return Ask<float>([&](const InputSystem& s) { return s.GetAxis(name); });
}
float Input::GetAxisRaw(std::string_view name) {
    return Ask<float>([&](const InputSystem& s) { return s.GetAxisRaw(name); });
}
glm::vec2 Input::mousePosition() {
    // Without a current system this reads as (0, 0), which is also a real position: the
    // bottom-left corner of the window.
    return Ask<glm::vec2>([](const InputSystem& s) { return s.mousePosition(); }, glm::vec2(0.0f));
}
glm::vec2 Input::mouseDelta() {
    return Ask<glm::vec2>([](const InputSystem& s) { return s.mouseDelta(); }, glm::vec2(0.0f));
}
glm::vec2 Input::mouseScrollDelta() {
    return Ask<glm::vec2>([](const InputSystem& s) { return s.mouseScrollDelta(); }, glm::vec2(0.0f));
}
float Input::GetGamepadAxis(GamepadAxis axis) {
    return Ask<float>([&](const InputSystem& s) { return s.GetGamepadAxis(axis); });
}
int Input::touchCount() {
    return Ask<int>([](const InputSystem& s) { return s.touchCount(); });
}
Touch Input::GetTouch(int index) {
    // The fallback is a default Touch with fingerId -1 and phase Canceled, the same value
    // InputSystem::GetTouch returns for an index out of range.
    return Ask<Touch>([&](const InputSystem& s) { return s.GetTouch(index); });
}
bool Input::anyKey() {
    return Ask<bool>([](const InputSystem& s) { return s.anyKey(); });
}
bool Input::anyKeyDown() {
    return Ask<bool>([](const InputSystem& s) { return s.anyKeyDown(); });
}

} // namespace vorn
