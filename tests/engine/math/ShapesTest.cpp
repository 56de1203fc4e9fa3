// Color, Ray, Bounds and Rect.
#include "MathTestSupport.h"

namespace vorn {
namespace {

TEST(MathColor, DefaultsArithmeticAndLerp) {
    EXPECT_EQ(Color{}, ColorBlack()); // opaque black
    const Color a{0.25f, 0.5f, 0.75f, 1.0f};
    // The braced colours sit in parentheses because the preprocessor would otherwise split the
    // macro's arguments at their commas.
    EXPECT_EQ((a + Color{0.25f, 0.25f, 0.25f, 0.0f}), (Color{0.5f, 0.75f, 1.0f, 1.0f}));
    EXPECT_EQ(a * 2.0f, (Color{0.5f, 1.0f, 1.5f, 2.0f})); // alpha scales too
    EXPECT_EQ(a * ColorRed(), (Color{0.25f, 0, 0, 1}));
    // The scalar may stand on either side. Halving and doubling are exact in binary floating
    // point, so plain equality is fair here.
    EXPECT_EQ(a / 0.5f, 2.0f * a);

    // Alpha is interpolated like the other channels: a quarter of the way from 0 to 1 is 0.25 in
    // all four.
    EXPECT_EQ(Lerp(ColorClear(), ColorWhite(), 0.25f), (Color{0.25f, 0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(Lerp(ColorBlack(), a, 3.0f), a); // clamped, and exact at the end
    // Colour runs past white, 0 + 2 * (1 - 0) = 2, while alpha is 1 at both ends and stays 1.
    EXPECT_EQ(LerpUnclamped(ColorBlack(), ColorWhite(), 2.0f), (Color{2, 2, 2, 1}));

    // Equality has no tolerance, while NearlyEqual accepts an alpha off by about 5e-6 and refuses
    // one off by 1e-3. Both therefore look at alpha, not just at colour.
    EXPECT_NE(a, (Color{0.25f, 0.5f, 0.75f, 0.999f}));
    EXPECT_TRUE(NearlyEqual(a, Color{0.25f, 0.5f, 0.75f, 1.000005f}));
    EXPECT_FALSE(NearlyEqual(a, Color{0.25f, 0.5f, 0.75f, 0.999f}));
    EXPECT_EQ(ToColor(ToVector4(a)), a);
}

TEST(MathRay, DirectionIsUnitSoDistancesAreMetres) {
    const Ray r({1, 2, 3}, {0, 0, 5});
    // The constructor scales (0, 0, 5) down to (0, 0, 1). Left at length 5, GetPoint(2) would land
    // at z = 13 instead of 5.
    EXPECT_EQ(r.direction, Vector3Forward());
    EXPECT_VEC3_NEAR(r.GetPoint(2), Vector3(1, 2, 5), 1e-6f);
    EXPECT_EQ(Ray({1, 2, 3}, Vector3Zero()).GetPoint(10), Vector3(1, 2, 3)); // no NaN
}

TEST(MathBounds, MinMaxEncapsulateContainsIntersects) {
    Bounds b = Bounds::FromMinMax({-1, -2, -3}, {1, 2, 3});
    EXPECT_EQ(b.center, Vector3(0.0f));
    EXPECT_EQ(b.extents, Vector3(1, 2, 3));
    EXPECT_EQ(b.size(), Vector3(2, 4, 6));
    // The second argument is the full size, so half of it is taken off the centre: 1 - 2 / 2 = 0.
    EXPECT_EQ(Bounds::FromCenterSize({1, 1, 1}, {2, 2, 2}).min(), Vector3(0.0f));

    b.Encapsulate(Vector3(5, 0, 0)); // x now -1..5: centre 2, extent 3
    EXPECT_EQ(b.min(), Vector3(-1, -2, -3));
    EXPECT_EQ(b.max(), Vector3(5, 2, 3));
    EXPECT_EQ(b.center.x, 2.0f);
    // Only y grows, since x and z already cover the added box.
    b.Encapsulate(Bounds::FromMinMax({0, 0, 0}, {1, 10, 1}));
    EXPECT_EQ(b.max(), Vector3(5, 10, 3));
    b.Expand(2); // one metre on each side
    EXPECT_EQ(b.min(), Vector3(-2, -3, -4));

    // Braces take centre and extents, so this box runs from -1 to 1 and is 2 wide on each axis.
    const Bounds unit{{0, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(unit.Contains({1, 1, 1})); // faces included
    EXPECT_FALSE(unit.Contains({1.01f, 0, 0}));
    EXPECT_TRUE(unit.Intersects(Bounds{{2, 0, 0}, {1, 1, 1}})); // touching faces
    EXPECT_FALSE(unit.Intersects(Bounds{{2.1f, 0, 0}, {1, 1, 1}}));
    EXPECT_FALSE(unit.Intersects(Bounds{{0, 3, 0}, {1, 1, 1}})); // overlapping on x, apart on y
    // Each axis is clamped on its own: 5 drops to 1, 0.5 is already inside, -7 rises to -1.
    EXPECT_EQ(unit.ClosestPoint({5, 0.5f, -7}), Vector3(1, 0.5f, -1));
}

TEST(MathBounds, IntersectRay) {
    const Bounds unit{{0, 0, 0}, {1, 1, 1}};
    struct Case {
        Ray ray;
        bool hit;
        float distance;
    };
    const Case cases[] = {
        {Ray({-5, 0, 0}, Vector3Right()), true, 4},     // enters the x = -1 face
        {Ray({-5, -5, 0}, {1, 1, 0}), true, 5.656854f}, // corner edge: 4 * sqrt 2
        {Ray({0, 0, 0}, Vector3Up()), true, 0},         // starts inside
        {Ray({-5, 0, 0}, Vector3Left()), false, 0},     // pointing away
        {Ray({-5, 2, 0}, Vector3Right()), false, 0},    // parallel to the y slab, above it
        {Ray({-5, 1, 0}, Vector3Right()), true, 4},     // grazing the top face counts
    };
    for (const Case& c : cases) {
        // No expected distance is negative, so a hit that leaves d unwritten fails the check
        // below. On a miss d is not looked at.
        float d = -1;
        EXPECT_EQ(unit.IntersectRay(c.ray, &d), c.hit) << testing::PrintToString(c.ray.origin);
        if (c.hit) {
            EXPECT_NEAR(d, c.distance, 1e-5f);
        }
    }
}

TEST(MathRect, ContainsIsHalfOpenSoNeighboursNeverShareAPoint) {
    // Braces take x, y, width and height, while MinMaxRect takes two corners: 20 - 10 gives width
    // 10.
    const Rect left{0, 0, 10, 5}, right = Rect::MinMaxRect(10, 0, 20, 5);
    EXPECT_EQ(right, (Rect{10, 0, 10, 5}));
    EXPECT_EQ(left.center(), Vector2(5, 2.5f));
    EXPECT_EQ(left.max(), Vector2(10, 5));

    // x = 10 is the maximum of left and the minimum of right. The minimum side belongs to a rect
    // and the maximum side does not, so exactly one of them owns the point.
    const Vector2 edge(10, 2);
    EXPECT_FALSE(left.Contains(edge));
    EXPECT_TRUE(right.Contains(edge));
    EXPECT_TRUE(left.Contains({0, 0}));
    EXPECT_FALSE(left.Contains({5, 5}));
    EXPECT_FALSE(left.Overlaps(right)); // sharing an edge is not overlapping
    // This one spans 9.5..12.5 by 4..7 and shares the strip 9.5..10 by 4..5 with left.
    EXPECT_TRUE(left.Overlaps(Rect{9.5f, 4, 3, 3}));
}

} // namespace
} // namespace vorn
