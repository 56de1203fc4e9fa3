/*
 * Holds the last requested cursor lock mode and visibility in one process-wide value; the setters
 * only record the wish and call no platform function.
 */
#include "engine/input/InputDevice.h"

namespace vorn {
namespace {

struct CursorWish {
    CursorLockMode lockState = CursorLockMode::None;
    bool visible = true;
};

CursorWish g_cursor;

} // namespace

CursorLockMode Cursor::lockState() {
    return g_cursor.lockState;
}
void Cursor::SetLockState(CursorLockMode mode) {
    g_cursor.lockState = mode;
}
bool Cursor::visible() {
    return g_cursor.visible;
}
void Cursor::SetVisible(bool visible) {
    g_cursor.visible = visible;
}

} // namespace vorn
