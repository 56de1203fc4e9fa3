#include "engine/render/detail/ImportGuard.h"

#include <algorithm>
#include <cmath>

#include "engine/render/MeshFile.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

namespace vorn::detail {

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
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFSIGNALED(status)) {
                fault = "crashes the importer (signal " + std::to_string(WTERMSIG(status)) + ")";
                return false;
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
                fault = "crashes the importer (it stopped with status " +
                        std::to_string(WEXITSTATUS(status)) + ")";
                return false;
            }
            return true;
        }
        if (done < 0 && errno != EINTR) return true;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= kLimitSeconds) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            fault = "makes the importer run past " + std::to_string(kLimitSeconds) + " s";
            return false;
        }
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
#endif
}

namespace {
const aiScene* Read(Assimp::Importer& importer, const ImportSource& source, unsigned flags) {
    if (!source.path.empty()) return importer.ReadFile(source.path, flags);
    return importer.ReadFileFromMemory(source.data, source.size, flags, source.hint.c_str());
}
} // namespace

const aiScene* GuardedImport(Assimp::Importer& importer, const ImportSource& source, unsigned flags,
                             void (*configure)(Assimp::Importer&), std::string& fault) {
    fault.clear();
    const bool survived = SurvivesImport(
        [&] {
            Assimp::Importer probe;
            configure(probe);
            Read(probe, source, flags);
        },
        fault);
    if (!survived) return nullptr;
    configure(importer);
    return Read(importer, source, flags);
}

MeshFileMaterial ReadImportedMaterial(const aiScene& scene, unsigned index) {
    MeshFileMaterial out;
    if (index >= scene.mNumMaterials) return out;
    const aiMaterial* m = scene.mMaterials[index];
    aiString name;
    if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out.name = name.C_Str();
    aiColor4D c;
    if (m->Get(AI_MATKEY_BASE_COLOR, c) == AI_SUCCESS || m->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS) {
        auto channel = [](float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 1.0f; };
        out.color = Color{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
    }
    return out;
}

} // namespace vorn::detail
