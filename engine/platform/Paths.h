#pragma once
// Where content and user configuration live, and the one gate through which names that come from
// content or the command line become file paths.
//
// - The directories are read from the environment on every call (tests change it); nothing is cached.
// - SafeContentPath accepts only plain file names, so a name can never climb out of the content root.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

/// Root of the content tree: $VORN_CONTENT_DIR, else <source tree>/content when that directory
/// exists, else ./content (relative to the working directory).
std::filesystem::path ContentRoot();

/// Per-user configuration directory: $VORN_CONFIG_DIR, else $XDG_CONFIG_HOME/vorn (absolute values
/// only), else $HOME/.config/vorn (the account's home when HOME is unset), else ./.config/vorn.
std::filesystem::path ConfigDir();

/// ContentRoot()/subfolder/(name + extension), or nothing when any part is unsafe.
///
/// - `name`: 1..255 bytes of [A-Za-z0-9 _.-], not starting with '.', without "..".
/// - `subfolder`: empty, or '/'-separated parts obeying the same rule (for example "levels").
/// - `extension`: empty or one such part, with or without its leading dot (".json" == "json").
/// On refusal `whyNot` (when given) receives a short reason naming the offending part.
std::optional<std::filesystem::path> SafeContentPath(std::string_view name, std::string_view subfolder,
                                                     std::string_view extension,
                                                     std::string* whyNot = nullptr);

} // namespace vorn
