#include "engine/platform/Random.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace vorn {
namespace {

constexpr int kDraws = 200000;

TEST(Random, MatchesThePcg32ReferenceStream) {
    // First outputs of the PCG32 reference generator seeded with (42, 54).
    RandomSource r(42, 54);
    const uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (uint32_t e : expected)
        EXPECT_EQ(r.NextUInt(), e);
}

TEST(Random, PointsDrawTheirCoordinatesInOrder) {
    // z first, then y, then x (the order the desktop build always had), whatever order a compiler
    // gives a constructor's arguments: builds with different compilers make the same points.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        RandomSource points(seed), draws(seed);
        const glm::vec3 p = points.insideUnitSphere();
        glm::vec3 expected;
        do {
            expected.z = draws.Range(-1.0f, 1.0f);
            expected.y = draws.Range(-1.0f, 1.0f);
            expected.x = draws.Range(-1.0f, 1.0f);
        } while (glm::dot(expected, expected) > 1.0f);
        EXPECT_EQ(p, expected) << "seed " << seed;

        const glm::vec2 c = points.insideUnitCircle();
        glm::vec2 expectedCircle;
        do {
            expectedCircle.y = draws.Range(-1.0f, 1.0f);
            expectedCircle.x = draws.Range(-1.0f, 1.0f);
        } while (glm::dot(expectedCircle, expectedCircle) > 1.0f);
        EXPECT_EQ(c, expectedCircle) << "seed " << seed;
    }
}

/// Draws one of everything, so a mismatch anywhere in the derived operations shows.
std::vector<float> Mixed(RandomSource& r) {
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
        out.push_back(r.value());
        out.push_back(r.Range(-3.0f, 7.0f));
        out.push_back(static_cast<float>(r.Range(-100, 100)));
        const glm::vec3 s = r.insideUnitSphere();
        const glm::vec3 d = r.onUnitSphere();
        const glm::vec2 c = r.insideUnitCircle();
        const glm::quat q = r.rotationUniform();
        out.insert(out.end(), {s.x, s.y, s.z, d.x, d.y, d.z, c.x, c.y, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST(Random, SameSeedSameSequenceAndCopiesAreIndependent) {
    RandomSource a(7), b(7), other(8);
    EXPECT_EQ(Mixed(a), Mixed(b));
    EXPECT_NE(Mixed(a), Mixed(other));

    RandomSource copy = a; // continues a's sequence without disturbing it
    const std::vector<float> fromCopy = Mixed(copy);
    EXPECT_EQ(Mixed(a), fromCopy);

    RandomSource reseeded(99);
    reseeded.InitState(7);
    RandomSource fresh(7);
    EXPECT_EQ(Mixed(reseeded), Mixed(fresh));
}

TEST(Random, DerivedValuesFollowFromTheReferenceStream) {
    // Worked by hand from the reference outputs above, so the documented mappings are pinned and any
    // platform that computed them differently would show here.
    RandomSource r(42, 54);
    EXPECT_EQ(r.value(), 10574850.0f / 16777215.0f);   // 0xa15c02b7 >> 8, over 2^24 - 1
    EXPECT_EQ(r.Range(0, 1000), 481);                  // (0x7b47f409 * 1000) >> 32
    EXPECT_NEAR(r.Range(-5.0f, 5.0f), 2.2701f, 1e-4f); // 0xba1d3330 >> 8 = 12197171 -> t = 0.72701
    EXPECT_EQ(r.Range(-5, -5), -5);                    // draws nothing
    EXPECT_EQ(r.NextUInt(), 0x83d2f293u);
}

TEST(Random, FacadeFollowsTheSeededProcessWideStream) {
    Random::InitState(2024);
    RandomSource local(2024);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Random::value(), local.value());
        EXPECT_EQ(Random::Range(-10, 10), local.Range(-10, 10));
        EXPECT_EQ(Random::Range(1.0f, 2.0f), local.Range(1.0f, 2.0f));
        EXPECT_EQ(Random::insideUnitSphere(), local.insideUnitSphere());
        EXPECT_EQ(Random::onUnitSphere(), local.onUnitSphere());
        EXPECT_EQ(Random::insideUnitCircle(), local.insideUnitCircle());
        EXPECT_EQ(Random::rotationUniform(), local.rotationUniform());
    }
}

TEST(Random, IntegerRangeIsHalfOpenAndCoversEveryValue) {
    struct Case {
        int min, max;
        int lowest, highest; ///< expected extremes over many draws
    };
    const Case cases[] = {
        {5, 5, 5, 5},   // empty range returns min
        {0, 1, 0, 0},   // max is exclusive
        {-3, 3, -3, 2}, //
        {3, -3, -2, 3}, // mirrored: (max, min]
        {INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX - 1},
        {INT_MIN, INT_MIN + 2, INT_MIN, INT_MIN + 1},
    };
    RandomSource r(1);
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i)
            seen.insert(r.Range(c.min, c.max));
        SCOPED_TRACE(testing::Message() << "Range(" << c.min << ", " << c.max << ")");
        EXPECT_EQ(*seen.begin(), c.lowest);
        EXPECT_EQ(*seen.rbegin(), c.highest);
        if (static_cast<int64_t>(c.highest) - c.lowest < 100) {
            EXPECT_EQ(static_cast<int64_t>(seen.size()), static_cast<int64_t>(c.highest) - c.lowest + 1);
        }
    }
    // The widest spans stay inside their bounds.
    for (int i = 0; i < 2000; ++i) {
        EXPECT_LT(r.Range(INT_MIN, INT_MAX), INT_MAX);
        EXPECT_GT(r.Range(INT_MAX, INT_MIN), INT_MIN);
    }
}

TEST(Random, IntegerRangeIsUnbiasedOnWideSpans) {
    // Span 3 * 2^30 leaves 2^32 raw values unevenly shared: `raw % span` would give the lowest third
    // twice the weight, and multiply-and-shift without rejection every third value (1/2, not 1/3).
    const int min = -1610612736, max = 1610612736;
    const int64_t thirdEnd = static_cast<int64_t>(min) + (static_cast<int64_t>(max) - min) / 3;
    RandomSource r(3);
    int low = 0, everyThird = 0;
    for (int i = 0; i < kDraws; ++i) {
        const int v = r.Range(min, max);
        low += v < thirdEnd;
        everyThird += (static_cast<int64_t>(v) - min) % 3 == 0;
    }
    EXPECT_NEAR(low / static_cast<double>(kDraws), 1.0 / 3.0, 0.01);
    EXPECT_NEAR(everyThird / static_cast<double>(kDraws), 1.0 / 3.0, 0.01);
}

TEST(Random, FloatRangesStayInsideTheirClosedInterval) {
    struct Case {
        float a, b;
    };
    const Case cases[] = {{0.0f, 1.0f}, {2.0f, 5.0f}, {5.0f, 2.0f}, {-1.0f, -1.0f}, {-FLT_MAX, FLT_MAX}};
    RandomSource r(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Range(" << c.a << ", " << c.b << ")");
        const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        double sum = 0;
        for (int i = 0; i < 20000; ++i) {
            const float v = r.Range(c.a, c.b);
            ASSERT_TRUE(v >= lo && v <= hi) << v;
            sum += v;
        }
        if (hi - lo < 100) {
            EXPECT_NEAR(sum / 20000, (lo + hi) / 2.0, (hi - lo) * 0.01 + 1e-6);
        }
    }
    for (int i = 0; i < kDraws; ++i) {
        const float v = r.value();
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
        const double d = r.NextDouble();
        ASSERT_TRUE(d >= 0.0 && d < 1.0) << d;
    }
}

TEST(Random, GeometricSamplesAreUniform) {
    // Uniform in a ball: the inner half-radius ball holds 1/8 of the volume. Uniform on a sphere: the
    // band |z| < 0.5 holds half the area. Both fail for points normalised without rejection.
    RandomSource r(5);
    int innerBall = 0, innerDisc = 0, band = 0, rotatedBand = 0;
    glm::vec3 directionSum(0.0f);
    for (int i = 0; i < kDraws; ++i) {
        const glm::vec3 s = r.insideUnitSphere();
        ASSERT_LE(glm::dot(s, s), 1.0f);
        innerBall += glm::dot(s, s) <= 0.25f;

        const glm::vec2 c = r.insideUnitCircle();
        ASSERT_LE(glm::dot(c, c), 1.0f);
        innerDisc += glm::dot(c, c) <= 0.25f;

        const glm::vec3 d = r.onUnitSphere();
        ASSERT_NEAR(std::sqrt(glm::dot(d, d)), 1.0f, 1e-6f);
        band += std::abs(d.z) < 0.5f;
        directionSum += d;

        const glm::quat q = r.rotationUniform();
        ASSERT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        rotatedBand += std::abs((q * glm::vec3(0, 0, 1)).z) < 0.5f;
    }
    EXPECT_NEAR(innerBall / double(kDraws), 1.0 / 8.0, 0.005);
    EXPECT_NEAR(innerDisc / double(kDraws), 1.0 / 4.0, 0.005);
    EXPECT_NEAR(band / double(kDraws), 0.5, 0.01);
    EXPECT_NEAR(rotatedBand / double(kDraws), 0.5, 0.01);
    EXPECT_LT(glm::length(directionSum / float(kDraws)), 0.01f);
}

} // namespace
} // namespace vorn
