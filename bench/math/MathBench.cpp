// Cost of the per-frame rotation helpers (camera and character code call these every frame).
#include "engine/math/Math.h"

#include <benchmark/benchmark.h>

namespace vorn {
namespace {

// A small ring of varied inputs so the compiler cannot fold the calls away.
struct Inputs {
    // The ring holds 64 entries, a power of two, so `& 63` wraps a running index without a
    // division: 64 becomes 0 again.
    Quaternion q[64];
    Vector3 v[64];
    Inputs() {
        for (int i = 0; i < 64; ++i) {
            // The angles run well past one turn: i = 63 passes 2331, 493 and 315.
            q[i] = Euler(i * 37.0f, i * 11.0f - 200.0f, i * 5.0f);
            // The 0.1 keeps the first vector off the Y axis: i = 0 gives (0, 1, 0.1), which still
            // has a horizontal part for LookRotation.
            v[i] = Vector3(std::sin(i * 0.7f), std::cos(i * 1.3f), std::sin(i * 2.1f) + 0.1f);
        }
    }
};
const Inputs kIn;

// The factor 90 stretches components of about -1 to 1.1 into angles of about -90 to 99.
void BM_Euler(benchmark::State& s) {
    int i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(Euler(kIn.v[i++ & 63] * 90.0f));
}
void BM_EulerAngles(benchmark::State& s) {
    int i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(EulerAngles(kIn.q[i++ & 63]));
}
void BM_LookRotation(benchmark::State& s) {
    int i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(LookRotation(kIn.v[i++ & 63]));
}
void BM_FromToRotation(benchmark::State& s) {
    int i = 0;
    for (auto _ : s) {
        // Both indices are masked, so the pair wraps too: i = 60 is matched with entry 3.
        benchmark::DoNotOptimize(FromToRotation(kIn.v[i & 63], kIn.v[(i + 7) & 63]));
        ++i;
    }
}
void BM_Slerp(benchmark::State& s) {
    int i = 0;
    for (auto _ : s) {
        benchmark::DoNotOptimize(Slerp(kIn.q[i & 63], kIn.q[(i + 1) & 63], 0.3f));
        ++i;
    }
}
void BM_Lerp(benchmark::State& s) {
    int i = 0;
    for (auto _ : s) {
        benchmark::DoNotOptimize(Lerp(kIn.q[i & 63], kIn.q[(i + 1) & 63], 0.3f));
        ++i;
    }
}
void BM_AngleVector(benchmark::State& s) {
    int i = 0;
    for (auto _ : s) {
        benchmark::DoNotOptimize(Angle(kIn.v[i & 63], kIn.v[(i + 3) & 63]));
        ++i;
    }
}
void BM_ComposePose(benchmark::State& s) {
    int i = 0;
    for (auto _ : s) {
        // Positions and rotations come from different offsets, so parent and local differ in each
        // call.
        const Pose parent{kIn.v[i & 63], kIn.q[i & 63], Vector3(1.0f)};
        const Pose local{kIn.v[(i + 5) & 63], kIn.q[(i + 9) & 63], Vector3(2.0f)};
        benchmark::DoNotOptimize(Compose(parent, local));
        ++i;
    }
}

BENCHMARK(BM_Euler);
BENCHMARK(BM_EulerAngles);
BENCHMARK(BM_LookRotation);
BENCHMARK(BM_FromToRotation);
BENCHMARK(BM_Slerp);
BENCHMARK(BM_Lerp);
BENCHMARK(BM_AngleVector);
BENCHMARK(BM_ComposePose);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
