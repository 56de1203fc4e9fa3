// Template files: one root object, checked like a level, adopted dormant.

#include "apps/vorn/Modules.h"
#include "engine/scene/Scene.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
vorn::Engine* engine = nullptr;
constexpr std::string_view kSource = "fuzz/templates/Fuzzed.json";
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
    const auto error = engine->levels().AddTemplateText(vorn::fuzz::Text(data, size), kSource, "Fuzzed");
    if (error) {
        const std::string text = error->ToString();
        vorn::fuzz::RequireNamedError(text, kSource);
        if (counter.errors > 0) vorn::fuzz::Broken("a rejected template logged on its own", counter.first);
    }
    if (engine->world().objectCount() != before) vorn::fuzz::Broken("a template left scene objects", kSource);
    // Templates that the fuzzed one named were loaded from content/templates; start afresh each time.
    engine->world().ForgetTemplates();
    return 0;
}
