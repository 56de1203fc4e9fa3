/*
 * Picks a level's starting controls from a run-wide static, the stored settings or the content;
 * RememberChoice clears the static so that its saved value counts.
 */
#include "game/flow/ControlScheme.h"

#include "engine/platform/Settings.h"

namespace vorn {
namespace {
std::optional<bool>& Launch() {
    static std::optional<bool> choice;
    return choice;
}
} // namespace

void ControlScheme::SetLaunchChoice(std::optional<bool> touch) {
    Launch() = touch;
}

std::optional<bool> ControlScheme::LaunchChoice() {
    return Launch();
}

bool ControlScheme::StartsWithTouch(bool contentIsMobile) {
    if (Launch()) return *Launch();
    // HasKey tells a stored 0, meaning keyboard and mouse, from no choice at all.
    if (PlayerSettings::HasKey(kStoredKey)) return PlayerSettings::GetInt(kStoredKey) != 0;
    return contentIsMobile;
}

void ControlScheme::RememberChoice(bool touch) {
    Launch().reset();
    PlayerSettings::SetInt(kStoredKey, touch ? 1 : 0);
    PlayerSettings::Save();
}

} // namespace vorn
