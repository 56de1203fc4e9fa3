// Level files: parsed, checked and, when accepted, built and woken with every game component known.

#include "apps/vorn/Modules.h"
#include "engine/scene/Scene.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
vorn::Engine* engine = nullptr;
constexpr std::string_view kSource = "fuzz/levels/Fuzzed.json";
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::QuietConsole();
    engine = new vorn::Engine(vorn::EngineSettings{true, true});
    vorn::AddGameModules(*engine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorn::fuzz::ErrorCounter counter;
    const size_t before = engine->world().objectCount();
    const auto error = engine->levels().LoadLevelText(vorn::fuzz::Text(data, size), kSource, "Fuzzed");
    if (error) {
        const std::string text = error->ToString();
        vorn::fuzz::RequireNamedError(text, kSource);
        // Other errors may come from components woken by an accepted level; a rejected one wakes
        // nothing and logs its error once.
        vorn::fuzz::RequireLoggedOnce(counter, text);
        if (engine->world().objectCount() != before)
            vorn::fuzz::Broken("a rejected level left objects", text);
    }
    return 0;
}
