#pragma once
// ControlScheme: which control scheme (touch or keyboard-and-mouse) a level starts with, chosen
// without editing content.
//
// - The choice, strongest first: the command line for this run (`vorn --touch` / `--no-touch`,
//   SetLaunchChoice), then the player's menu choice kept in the stored settings under "TouchScheme"
//   (1 = touch, 0 = keyboard and mouse), then the level's own `GameManagerAndUI.IsMobile`.
// - A menu choice replaces the command line's for the rest of the run, so it survives restarts
//   and level changes.
// - Main thread only.

#include <optional>

namespace vorn {

struct ControlScheme {
    ControlScheme() = delete;

    static constexpr const char* kStoredKey = "TouchScheme"; ///< stored settings key (0 or 1)

    /// The command line's choice for this run; nullopt = none (the default).
    static void SetLaunchChoice(std::optional<bool> touch);
    static std::optional<bool> LaunchChoice();

    /// Whether a level whose content says `contentIsMobile` starts with the touch scheme.
    static bool StartsWithTouch(bool contentIsMobile);

    /// Records the player's choice (stored settings, saved at once) and drops the launch choice.
    static void RememberChoice(bool touch);
};

} // namespace vorn
