// Animation clip files.

#include "engine/animation/AnimationClip.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// Only a name for error messages to carry; the bytes are parsed straight from memory.
const std::string kFile = "content/anim/clips/fuzzed.json";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Has to exist before the parse, as it counts only what is logged during its lifetime.
    vorn::fuzz::ErrorCounter counter;
    const auto result = vorn::ParseAnimationClip(vorn::fuzz::Text(data, size), kFile);
    if (!result) {
        vorn::fuzz::RequireNamedError(result.error, kFile);
        vorn::fuzz::RequireLoggedOnce(counter, result.error);
    } else if (counter.errors > 0) {
        // Warnings are tolerated here; only error-level records break the rule.
        vorn::fuzz::Broken("an accepted clip logged an error", counter.first);
    }
    return 0;
}
