#pragma once
// Seedable random numbers.
//
// - The generator is PCG32 (XSH-RR output, 64-bit LCG state, O'Neill 2014), written out here so the
//   same seed gives the same numbers with every compiler and standard library. Every derived value
//   (ranges, floats, vectors) comes from integer arithmetic and IEEE sqrt only, never from
//   std::*_distribution or libm trigonometry, so it is as portable as the raw stream.
// - `RandomSource` is one stream that a system owns; `Random` is the static facade over the one
//   process-wide stream (mutex-guarded, seed 0 until InitState is called).
// - Vectors that need rejection sampling draw a varying number of values per call; the sequence is
//   still fully determined by the seed.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace vorn {

/// One PCG32 stream. Cheap to copy (16 bytes); copies continue the same sequence independently.
class RandomSource {
public:
    /// Stream selector used when none is given (a fixed arbitrary constant; any value is valid).
    static constexpr uint64_t kDefaultStream = 0xda3e39cb94b95bdbULL;

    /// Seeds as InitState(0).
    RandomSource() { Seed(0); }
    /// Seeds with `seed` on the default stream.
    explicit RandomSource(uint64_t seed, uint64_t stream = kDefaultStream) { Seed(seed, stream); }

    /// Restarts the sequence; the same (seed, stream) always yields the same numbers.
    void Seed(uint64_t seed, uint64_t stream = kDefaultStream);
    /// Same as Seed(seed): the facade's spelling, kept for symmetry.
    void InitState(uint32_t seed) { Seed(seed); }

    /// Next raw 32-bit output.
    uint32_t NextUInt();
    /// Uniform double in [0, 1) with 53 random bits (two raw draws).
    double NextDouble();

    /// Uniform float in [0, 1], both ends included (2^24 evenly spaced values, 0 and 1 among them).
    float value();
    /// Uniform float between min and max, both ends included; min > max is allowed (same interval).
    float Range(float min, float max);
    /// Uniform integer in [min, max): max is exclusive; min == max returns min. When max < min the
    /// interval is mirrored: the result lies in (max, min]. Unbiased for every span.
    int Range(int min, int max);

    /// Uniform point in the unit ball (length <= 1).
    glm::vec3 insideUnitSphere();
    /// Uniform direction: unit length.
    glm::vec3 onUnitSphere();
    /// Uniform point in the unit disc (length <= 1), in the XY plane.
    glm::vec2 insideUnitCircle();
    /// Uniform rotation: a unit quaternion drawn evenly over all orientations.
    glm::quat rotationUniform();

private:
    uint64_t state_ = 0;
    uint64_t increment_ = 1; ///< always odd
};

/// Static facade over the process-wide stream. Safe from any thread (one mutex); systems that draw a
/// lot, or need their own reproducible sequence, keep a RandomSource instead.
struct Random {
    /// Reseeds the process-wide stream. Before the first call it behaves as InitState(0).
    static void InitState(uint32_t seed);
    /// Uniform float in [0, 1], both ends included.
    static float value();
    /// Uniform float between min and max, both ends included.
    static float Range(float min, float max);
    /// Uniform integer in [min, max) (max exclusive); min == max returns min.
    static int Range(int min, int max);
    /// Uniform point in the unit ball.
    static glm::vec3 insideUnitSphere();
    /// Uniform unit-length direction.
    static glm::vec3 onUnitSphere();
    /// Uniform point in the unit disc (XY).
    static glm::vec2 insideUnitCircle();
    /// Uniform unit quaternion.
    static glm::quat rotationUniform();
};

} // namespace vorn
