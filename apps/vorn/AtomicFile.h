#pragma once
// Writing a whole file so that readers see the old one or the new one, never half of it.

#include <string>
#include <string_view>

namespace vorn {

/// Writes `text` to a temporary file beside `path`, then renames it over `path`. Returns "" or the
/// error, naming the file; on error `path` is untouched and the temporary file is removed.
std::string WriteFileAtomically(const std::string& path, std::string_view text);

} // namespace vorn
