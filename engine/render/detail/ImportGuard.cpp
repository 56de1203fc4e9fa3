/*
 * Imports model files without letting a bad one take the program down, then reads unit scale and
 * materials from the resulting scene. GuardedImport first runs the whole import in a child process
 * and repeats it in the caller's importer only if the child came through. ImportedUnitScale and
 * ReadImportedMaterial then work on that scene, with limits on where textures may come from and
 * how large they may be. Problems come back as a fault phrase that follows the file's name.
 */
#include "engine/render/detail/ImportGuard.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/render/MeshFile.h"
#include "engine/render/Texture.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

namespace vorn::detail {

// Runs the attempt in a forked child and watches how it ends. What the attempt changes in memory
// is lost with the child, so only its survival counts. True also covers the cases where no verdict
// was possible.
bool SurvivesImport(const std::function<void()>& attempt, std::string& fault) {
#ifdef __EMSCRIPTEN__
    // A web page has no child processes. It reads only the content shipped with it, which the
    // native build has read through this guard in its tests, so the file is read in-process.
    (void)attempt, (void)fault;
    return true;
#else
    constexpr int kLimitSeconds = 8;
    const pid_t child = ::fork();
    if (child < 0) return true; // no child to spare: read in-process as before
    if (child == 0) {
        // Die by the signal itself, not through a crash handler that exits "normally" (sanitizer and
        // fuzzer builds install one), so the parent can tell.
        for (const int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
            std::signal(sig, SIG_DFL);
        attempt();
        ::_exit(0); // no exit handlers, no leak report: the parent does the real read
    }
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    // WNOHANG makes waitpid return at once, so the loop can watch the clock as well as the child.
    // The monotonic clock is not moved by changes to the system time.
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFSIGNALED(status)) {
                fault = "crashes the importer (signal " + std::to_string(WTERMSIG(status)) + ")";
                return false;
            }
            // A sanitizer, for one, may end the process with a status of its own instead of a
            // signal; a normal run ends with 0.
            if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
                fault = "crashes the importer (it stopped with status " +
                        std::to_string(WEXITSTATUS(status)) + ")";
                return false;
            }
            return true;
        }
        // If the child can't be waited for, its fate is unknown and the import goes ahead. An
        // interrupted call is simply tried again.
        if (done < 0 && errno != EINTR) return true;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // Only whole seconds are compared, so the limit can strike up to a second early: from 10.9
        // to 18.0 counts as 8 though 7.1 have passed. SIGKILL can't be caught, and the waitpid
        // after it blocks until the child is reaped, leaving no zombie.
        if (now.tv_sec - start.tv_sec >= kLimitSeconds) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            fault = "makes the importer run past " + std::to_string(kLimitSeconds) + " s";
            return false;
        }
        // Two milliseconds between looks keep the wait from using up a core, at the price of
        // noticing the end that much later.
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
#endif
}

namespace {
// A path wins over data in memory; the hint is used for memory only. The scene belongs to the
// importer and lives no longer than it does.
const aiScene* Read(Assimp::Importer& importer, const ImportSource& source, unsigned flags) {
    if (!source.path.empty()) return importer.ReadFile(source.path, flags);
    return importer.ReadFileFromMemory(source.data, source.size, flags, source.hint.c_str());
}
} // namespace

// A null result has two meanings: with a fault the guard refused the file, with an empty fault the
// import itself failed and the importer holds the error text.
const aiScene* GuardedImport(Assimp::Importer& importer, const ImportSource& source, unsigned flags,
                             void (*configure)(Assimp::Importer&), std::string& fault) {
    fault.clear();
    const bool survived = SurvivesImport(
        [&] {
            // The probe gets the same configuration and flags as the real read, otherwise it would
            // test something else. Its result is ignored: an ordinary import error counts as
            // survival and shows up again in the real read.
            Assimp::Importer probe;
            configure(probe);
            Read(probe, source, flags);
        },
        fault);
    if (!survived) return nullptr;
    configure(importer);
    return Read(importer, source, flags);
}

namespace {

// Pixels per side, for PNG images and raw texels alike. At four bytes per pixel the largest image
// takes 64 MiB.
constexpr int kMaxMapSide = 4096;
// 64 * 1,048,576 = 67,108,864 bytes, tested before a texture file is opened.
constexpr std::uintmax_t kMaxMapBytes = 64u << 20;

// A texture reference that stays beside the model: one plain file name, no folder, no "..".
bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative and be
    // refused as control characters.
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// Returns null exactly when no texture could be made, with the reason in fault.
std::shared_ptr<const Texture> EmbeddedMap(const aiTexture& t, const std::string& name, std::string& fault) {
    if (t.mHeight == 0) { // compressed: mWidth bytes of an image file
        if (!t.pcData || t.mWidth == 0) {
            fault = "has an empty embedded texture '" + name + "'";
            return nullptr;
        }
        // `why` receives the end of a sentence, which is joined on after "that" below.
        std::string why;
        auto texture = Texture::FromPngBytes(
            {reinterpret_cast<const std::uint8_t*>(t.pcData), static_cast<std::size_t>(t.mWidth)}, name, why,
            kMaxMapSide);
        if (!texture) fault = "has an embedded texture '" + name + "' that " + why;
        return texture;
    }
    if (!t.pcData || t.mWidth > static_cast<unsigned>(kMaxMapSide) ||
        t.mHeight > static_cast<unsigned>(kMaxMapSide)) {
        fault = "has an embedded texture '" + name + "' of " + std::to_string(t.mWidth) + " x " +
                std::to_string(t.mHeight) + " pixels (at most " + std::to_string(kMaxMapSide) + " on a side)";
        return nullptr;
    }
    // Raw texels (b, g, r, a), top row first: ours run bottom-up.
    const int w = static_cast<int>(t.mWidth), h = static_cast<int>(t.mHeight);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Flips the rows: with h = 4, output row 0 reads source row 3, the bottom one. Copying
            // channel by channel also turns the b, g, r, a order into r, g, b, a.
            const aiTexel& px = t.pcData[static_cast<std::size_t>(h - 1 - y) * w + x];
            std::uint8_t* o = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            o[0] = px.r, o[1] = px.g, o[2] = px.b, o[3] = px.a;
        }
    return Texture::FromPixels(w, h, rgba, name);
}

// The name is checked before it is joined to the folder, and the file's kind and size before it is
// read.
std::shared_ptr<const Texture> FileMap(const std::string& name, const std::filesystem::path& folder,
                                       std::string& fault) {
    if (!IsPlainFileName(name)) {
        fault =
            "names a texture '" + name + "' outside its folder (only a plain file name beside it is read)";
        return nullptr;
    }
    if (folder.empty()) {
        fault = "names a texture file '" + name + "', but was read from memory, beside no folder";
        return nullptr;
    }
    const std::filesystem::path path = folder / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        fault = "names a texture file '" + name + "' that is not beside it";
        return nullptr;
    }
    // If the size can't be read, file_size returns the largest possible value, so the file is
    // refused here too.
    if (std::filesystem::file_size(path, ec) > kMaxMapBytes) {
        fault =
            "names a texture file '" + name + "' larger than " + std::to_string(kMaxMapBytes >> 20) + " MB";
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    std::string why;
    auto texture = Texture::FromPngBytes(bytes, name, why, kMaxMapSide);
    if (!texture) fault = "names a texture file '" + name + "' that " + why;
    return texture;
}

} // namespace

// The scene's factor is in centimetres per unit: 100 gives 1.0 metre, 2.54 gives 0.0254. Without
// one, a unit is a metre, and that value also stays in place when the factor is refused.
bool ImportedUnitScale(const aiScene& scene, float& metresPerUnit, std::string& fault) {
    metresPerUnit = 1.0f;
    if (!scene.mMetaData) return true;
    double centimetres = 0.0;
    float asFloat = 0.0f;
    // Get succeeds only if the stored type matches the one asked for, so float and double are both
    // tried.
    if (scene.mMetaData->Get("UnitScaleFactor", asFloat))
        centimetres = asFloat;
    else if (!scene.mMetaData->Get("UnitScaleFactor", centimetres))
        return true;
    if (!std::isfinite(centimetres) || centimetres <= 1e-6 || centimetres > 1e6) {
        fault =
            "has a unit scale (" + std::to_string(centimetres) + " cm) that is no sensible positive number";
        return false;
    }
    metresPerUnit = static_cast<float>(centimetres * 0.01);
    return true;
}

// False means that a texture was named but could not be loaded; name and colour are filled in even
// then. A material without a texture, or an index with no material, returns true.
bool ReadImportedMaterial(const aiScene& scene, unsigned index, const std::filesystem::path& folder,
                          MeshFileMaterial& out, std::string& fault) {
    out = {};
    if (index >= scene.mNumMaterials || !scene.mMaterials[index]) return true;
    const aiMaterial* m = scene.mMaterials[index];
    aiString name;
    if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out.name = name.C_Str();
    aiColor4D c;
    if (m->Get(AI_MATKEY_BASE_COLOR, c) == AI_SUCCESS || m->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS) {
        // std::clamp would let NaN through, so values that are not finite become 1; 1.7 becomes 1
        // as well.
        auto channel = [](float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 1.0f; };
        out.color = Color{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
    }
    aiString map;
    // The base colour texture is preferred, with diffuse as the fallback for materials that have
    // none. Only the first texture of either kind is used.
    if (m->GetTexture(aiTextureType_BASE_COLOR, 0, &map) != AI_SUCCESS &&
        m->GetTexture(aiTextureType_DIFFUSE, 0, &map) != AI_SUCCESS)
        return true;
    const std::string reference = map.C_Str();
    if (reference.empty()) return true;
    // Embedded textures are tried first, so one stored under a file name is used before a file of
    // that name beside the model. A leading '*' refers to an embedded texture by index, so it is
    // never looked for on disk.
    if (const aiTexture* embedded = scene.GetEmbeddedTexture(map.C_Str()))
        out.texture = EmbeddedMap(*embedded, reference, fault);
    else if (reference[0] == '*')
        fault = "names an embedded texture '" + reference + "' that it does not hold";
    else
        out.texture = FileMap(reference, folder, fault);
    return out.texture != nullptr;
}

} // namespace vorn::detail
