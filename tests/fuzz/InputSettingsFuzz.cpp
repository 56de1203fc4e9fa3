// Input settings (content/input.json): virtual buttons and axes.

#include "engine/input/Input.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
constexpr std::string_view kSource = "fuzz/input.json";
// Built once and shared by all runs, so whatever an accepted input leaves behind is the starting
// state of the next one. That is why each run takes its own count of entries before loading.
vorn::InputSystem* input = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::QuietConsole();
    input = new vorn::InputSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorn::fuzz::ErrorCounter counter;
    const auto before = input->entries().size();
    const std::string error = input->LoadSettingsText(vorn::fuzz::Text(data, size), kSource);
    if (!error.empty()) {
        vorn::fuzz::RequireNamedError(error, kSource);
        vorn::fuzz::RequireLoggedOnce(counter, error);
        // Only the number of entries is compared, and only after a rejection; an accepted file may
        // change it.
        if (input->entries().size() != before)
            vorn::fuzz::Broken("a rejected file changed the bindings", error);
    }
    return 0;
}
