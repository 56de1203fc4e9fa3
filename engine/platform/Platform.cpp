/*
 * Decides which platform the game acts as: the one fixed at compile time, unless an environment
 * variable names another. The variable is read again on each call, so a change takes effect at
 * once. The same name table serves both for matching the variable and for the warning text.
 */
#include "engine/platform/Platform.h"

#include "engine/platform/Log.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <strings.h>

namespace vorn {
namespace {

constexpr PlatformId kBuildPlatform =
#if defined(__ANDROID__)
    PlatformId::Android;
#elif defined(_WIN32)
    PlatformId::WindowsDesktop;
#elif defined(__APPLE__)
    PlatformId::MacDesktop;
#else
    PlatformId::LinuxDesktop;
#endif

// The names CurrentPlatform can match; an enumerator left out here cannot be selected through the
// variable.
constexpr PlatformId kAll[] = {PlatformId::LinuxDesktop, PlatformId::WindowsDesktop, PlatformId::MacDesktop,
                               PlatformId::Android, PlatformId::IOS};

} // namespace

const char* PlatformName(PlatformId id) {
    switch (id) {
    case PlatformId::LinuxDesktop:
        return "linux";
    case PlatformId::WindowsDesktop:
        return "windows";
    case PlatformId::MacDesktop:
        return "mac";
    case PlatformId::Android:
        return "android";
    case PlatformId::IOS:
        return "ios";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

PlatformId CurrentPlatform() {
    const char* pretend = std::getenv("VORN_PLATFORM");
    if (!pretend || !*pretend) return kBuildPlatform;
    for (PlatformId id : kAll) {
        if (strcasecmp(pretend, PlatformName(id)) == 0) return id;
    }
    // Asked every frame by some callers: say it once per distinct value, not once per frame.
    static std::mutex mutex;
    static std::string warnedFor;
    std::lock_guard lock(mutex);
    // Compares with the last value warned about. The lock is held while logging, so a log sink
    // must not call CurrentPlatform from its Write.
    if (warnedFor != pretend) {
        warnedFor = pretend;
        Log::Warning(std::string("VORN_PLATFORM=") + pretend +
                     " is not a known platform (linux, windows, mac, android, ios); running as " +
                     PlatformName(kBuildPlatform));
    }
    return kBuildPlatform;
}

bool IsPhone() {
    const PlatformId id = CurrentPlatform();
    return id == PlatformId::Android || id == PlatformId::IOS;
}

} // namespace vorn
