// Animator controller files (their clips come from content/anim/clips or inline).

#include "engine/animation/AnimatorController.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// Built from the source directory, so the path does not depend on where the fuzzer is started.
const std::string kFile = std::string(VORN_SOURCE_DIR) + "/content/anim/Fuzzed.json";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Starts at zero for each input, so an error from an earlier one cannot fail this one.
    vorn::fuzz::ErrorCounter counter;
    const auto result = vorn::ParseAnimatorController(vorn::fuzz::Text(data, size), kFile);
    if (!result) {
        vorn::fuzz::RequireNamedError(result.error, kFile);
        // The error is both returned and logged, and exactly one record may result, however many
        // problems the input has.
        vorn::fuzz::RequireLoggedOnce(counter, result.error);
    } else if (counter.errors > 0) {
        vorn::fuzz::Broken("an accepted controller logged an error", counter.first);
    }
    return 0;
}
