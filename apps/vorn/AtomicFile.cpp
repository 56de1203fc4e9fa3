/*
 * Puts the text into a sibling file named path plus ".tmp" and swaps it in by renaming, which
 * happens only once the write and the close have both succeeded.
 */
#include "apps/vorn/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vorn {

std::string WriteFileAtomically(const std::string& path, std::string_view text) {
    const std::string temp = path + ".tmp";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return path + ": cannot write (" + std::strerror(errno) + ")";
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const int writeErrno = errno;
    // fclose flushes what fwrite only buffered, so a full disk may show up first here.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::remove(temp.c_str());
        return path + ": writing failed (" + std::strerror(written ? errno : writeErrno) + ")";
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        return path + ": cannot replace the file (" + ec.message() + ")";
    }
    return {};
}

} // namespace vorn
