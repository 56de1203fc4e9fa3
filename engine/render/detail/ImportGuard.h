#pragma once
// The system importer crashes (or spins) on some damaged files, whatever checks come before it. A
// file is therefore read once in a child process first: if the child dies or hangs, the file is
// refused with an error instead of taking the game down. Content files are read once and cached, so
// the extra read is paid once per file.

#include <functional>
#include <string>

namespace vorn::detail {

/// Runs `attempt` in a forked child. True when the child finished (whatever the attempt returned);
/// false with `fault` ("crashes the importer (signal 11)", "makes the importer run past 8 s").
bool SurvivesImport(const std::function<void()>& attempt, std::string& fault);

} // namespace vorn::detail
