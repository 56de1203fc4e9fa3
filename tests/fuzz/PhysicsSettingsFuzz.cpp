// Physics settings (content/physics.json): layer names, then the collision matrix.

#include "engine/core/Layers.h"
#include "engine/physics/CollisionMatrix.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
constexpr std::string_view kSource = "fuzz/physics.json";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = vorn::fuzz::Text(data, size);
    {
        // The block ends this counter before the matrix load starts its own, so an error about
        // layer names is not counted against the matrix.
        vorn::fuzz::ErrorCounter counter;
        const std::string error = vorn::Layers::LoadFromJsonText(text, kSource);
        if (!error.empty()) vorn::fuzz::RequireNamedError(error, kSource);
        // No logged error is fine here, even when loading returned one; two or more are not.
        if (counter.errors > 1) vorn::fuzz::Broken("layer names logged more than one error", counter.first);
    }
    vorn::fuzz::ErrorCounter counter;
    vorn::CollisionMatrix matrix;
    // The matrix is new in each run and reads the same text as the layer names. In its initial
    // state all pairs collide, so after a rejection a single pair that does not collide shows that
    // part of the file was applied.
    if (!matrix.LoadText(text, kSource)) {
        vorn::fuzz::RequireLoggedOnce(counter, kSource);
        vorn::fuzz::RequireNamedError(counter.first, kSource);
        for (int a = 0; a < 32; ++a)
            for (int b = 0; b < 32; ++b)
                if (!matrix.Collides(a, b))
                    vorn::fuzz::Broken("a rejected file changed the matrix", counter.first);
    }
    return 0;
}
