#include "engine/platform/Random.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vorn {
namespace {

// Rejection sampling discards points this close to the centre before normalising, so a direction is
// never computed from a vector too short to carry one.
constexpr float kMinDirectionLengthSq = 1e-4f;

/// A point's coordinates in -1..1, drawn z, then y, then x: the order the desktop build's compiler
/// has always evaluated `vec3(Range(), Range(), Range())` in. The order of a call's arguments is the
/// compiler's choice, so it is spelled out, and every build makes the same points from one seed.
template <class Source> void DrawZYX(Source& r, glm::vec3& p) {
    p.z = r.Range(-1.0f, 1.0f);
    p.y = r.Range(-1.0f, 1.0f);
    p.x = r.Range(-1.0f, 1.0f);
}

} // namespace

void RandomSource::Seed(uint64_t seed, uint64_t stream) {
    // The PCG reference seeding: start from zero, mix in the seed between two steps.
    state_ = 0;
    increment_ = (stream << 1u) | 1u;
    NextUInt();
    state_ += seed;
    NextUInt();
}

uint32_t RandomSource::NextUInt() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
}

double RandomSource::NextDouble() {
    const uint64_t high = NextUInt() >> 5; // 27 bits
    const uint64_t low = NextUInt() >> 6;  // 26 bits
    return static_cast<double>((high << 26) | low) * (1.0 / 9007199254740992.0);
}

float RandomSource::value() {
    // 24 bits fill a float mantissa exactly; dividing by 2^24 - 1 (correctly rounded) maps the top
    // value to exactly 1.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float RandomSource::Range(float min, float max) {
    const float t = value();
    // Weighted form: exact at both ends and free of overflow in (max - min).
    const float r = min * (1.0f - t) + max * t;
    return std::clamp(r, std::min(min, max), std::max(min, max));
}

int RandomSource::Range(int min, int max) {
    if (min == max) return min;
    int64_t low = min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    if (max < min) {
        low = static_cast<int64_t>(max) + 1;
        span = static_cast<uint64_t>(static_cast<int64_t>(min) - max);
    }
    // Lemire's multiply-and-reject: unbiased for every span up to 2^32 - 1.
    const auto span32 = static_cast<uint32_t>(span);
    uint64_t product = static_cast<uint64_t>(NextUInt()) * span32;
    auto fraction = static_cast<uint32_t>(product);
    if (fraction < span32) {
        const uint32_t threshold = (0u - span32) % span32;
        while (fraction < threshold) {
            product = static_cast<uint64_t>(NextUInt()) * span32;
            fraction = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(low + static_cast<int64_t>(product >> 32));
}

glm::vec3 RandomSource::insideUnitSphere() {
    for (;;) {
        glm::vec3 p;
        DrawZYX(*this, p);
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

glm::vec3 RandomSource::onUnitSphere() {
    for (;;) {
        glm::vec3 p;
        DrawZYX(*this, p);
        const float lengthSq = p.x * p.x + p.y * p.y + p.z * p.z;
        if (lengthSq > kMinDirectionLengthSq && lengthSq <= 1.0f) return p / std::sqrt(lengthSq);
    }
}

glm::vec2 RandomSource::insideUnitCircle() {
    for (;;) {
        const float y = Range(-1.0f, 1.0f); // y first: see DrawZYX
        const glm::vec2 p(Range(-1.0f, 1.0f), y);
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

glm::quat RandomSource::rotationUniform() {
    // A point uniform in the 4-ball, projected to its surface, is uniform over unit quaternions.
    for (;;) {
        const float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f);
        const float z = Range(-1.0f, 1.0f), w = Range(-1.0f, 1.0f);
        const float lengthSq = x * x + y * y + z * z + w * w;
        if (lengthSq > kMinDirectionLengthSq && lengthSq <= 1.0f) {
            const float inv = 1.0f / std::sqrt(lengthSq);
            return glm::quat(w * inv, x * inv, y * inv, z * inv); // glm takes w first
        }
    }
}

namespace {

struct SharedRandom {
    std::mutex mutex;
    RandomSource source;
};

SharedRandom& Shared() {
    static SharedRandom shared;
    return shared;
}

template <typename F> auto WithShared(F&& f) {
    SharedRandom& shared = Shared();
    std::lock_guard lock(shared.mutex);
    return f(shared.source);
}

} // namespace

void Random::InitState(uint32_t seed) {
    WithShared([seed](RandomSource& r) {
        r.InitState(seed);
        return 0;
    });
}
float Random::value() {
    return WithShared([](RandomSource& r) { return r.value(); });
}
float Random::Range(float min, float max) {
    return WithShared([=](RandomSource& r) { return r.Range(min, max); });
}
int Random::Range(int min, int max) {
    return WithShared([=](RandomSource& r) { return r.Range(min, max); });
}
glm::vec3 Random::insideUnitSphere() {
    return WithShared([](RandomSource& r) { return r.insideUnitSphere(); });
}
glm::vec3 Random::onUnitSphere() {
    return WithShared([](RandomSource& r) { return r.onUnitSphere(); });
}
glm::vec2 Random::insideUnitCircle() {
    return WithShared([](RandomSource& r) { return r.insideUnitCircle(); });
}
glm::quat Random::rotationUniform() {
    return WithShared([](RandomSource& r) { return r.rotationUniform(); });
}

} // namespace vorn
