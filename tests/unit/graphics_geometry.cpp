/*
 * Pins down the conventions of the geometry helpers with small worked values: vector arithmetic,
 * matrix index order, the direction of rotation, rectangle clipping and the winding test. Two
 * conventions run through it: the first matrix index picks the column, and y grows downward on the
 * screen. Changing either in the helpers alters signs or swaps elements here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "Geometry.h"

using ol::Matrix2D;
using ol::OlRectangle;
using ol::Vec2D;

TEST(Geometry, VectorArithmetic) {
    EXPECT_FLOAT_EQ(Vec2D(3, 4).GetMagnitude(), 5.0f);
    EXPECT_FLOAT_EQ(Vec2D(3, 4).GetMagnitudeSquared(), 25.0f);
    Vec2D v(1, 1);
    // Division by zero is not guarded: IEEE floats turn 1 / 0 into infinity, and callers get that
    // rather than an error or an unchanged vector.
    v /= 0.0f;
    EXPECT_TRUE(std::isinf(v.x) && std::isinf(v.y));
    Vec2D s = Vec2D(1, 2) + Vec2D(10, 20) - Vec2D(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(s.x, 10.5f);
    EXPECT_FLOAT_EQ(s.y, 21.5f);
    s += Vec2D(1, 1);
    EXPECT_FLOAT_EQ(s.y, 22.5f);
}

TEST(Geometry, MatrixStorageAndProduct) {
    Matrix2D m;
    m.Set(0, 0, 1);
    m.Set(1, 0, 2);
    m.Set(0, 1, 3);
    m.Set(1, 1, 4);
    EXPECT_EQ(m.Data()[1], 2.0f) << "element (1,0) is the second stored float";
    EXPECT_EQ(m.Data()[2], 3.0f);
    // The first index is the column, so x = 1 * 1 + 2 * 1 = 3 and y = 3 * 1 + 4 * 1 = 7. Reading
    // it as the row would give 4 and 6.
    const Vec2D t = m.Transform(Vec2D(1, 1));
    EXPECT_FLOAT_EQ(t.x, 3.0f);
    EXPECT_FLOAT_EQ(t.y, 7.0f);

    Matrix2D id;
    id.Set(0, 0, 1);
    id.Set(1, 0, 0);
    id.Set(0, 1, 0);
    id.Set(1, 1, 1);
    // Multiplying by one and adding zero is exact in floats, so plain equality is enough on both
    // sides.
    const Matrix2D p = id * m;
    const Matrix2D q = m * id;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(p.Get(x, y), m.Get(x, y));
            EXPECT_EQ(q.Get(x, y), m.Get(x, y));
        }
    // A non-trivial product catches swapped indices.
    Matrix2D b;
    b.Set(0, 0, 5);
    b.Set(1, 0, 6);
    b.Set(0, 1, 7);
    b.Set(1, 1, 8);
    // Because the first index is the column, m * b applies m first and b second. The elements are
    // 23, 34, 31 and 46; b * m would already differ at (0, 0), with 5 * 1 + 7 * 2 = 19.
    const Matrix2D r = m * b;  // R(i,j) = sum_k m(i,k) b(k,j)
    EXPECT_EQ(r.Get(0, 0), 1 * 5 + 3 * 6);
    EXPECT_EQ(r.Get(1, 0), 2 * 5 + 4 * 6);
    EXPECT_EQ(r.Get(0, 1), 1 * 7 + 3 * 8);
    EXPECT_EQ(r.Get(1, 1), 2 * 7 + 4 * 8);
}

TEST(Geometry, PlacementTurnsCounterClockwiseOnScreen) {
    // The position (5, 5) must leave no trace, as the 2 x 2 matrix holds just rotation and scale.
    const Matrix2D identity = ol::Placement(Vec2D(5, 5), 0.0f, 1.0f).Get2DMatrix();
    EXPECT_EQ(identity.Get(0, 0), 1.0f);
    EXPECT_EQ(identity.Get(1, 0), 0.0f);
    EXPECT_EQ(identity.Get(0, 1), 0.0f);
    EXPECT_EQ(identity.Get(1, 1), 1.0f);

    const Matrix2D m = ol::Placement(Vec2D(0, 0), static_cast<float>(M_PI / 2), 2.0f).Get2DMatrix();
    const Vec2D a = m.Transform(Vec2D(1, 0));
    const Vec2D b = m.Transform(Vec2D(0, 1));
    // The float nearest to a quarter turn has a cosine that is not quite zero, hence the
    // tolerance.
    EXPECT_NEAR(a.x, 0.0f, 1e-6);
    EXPECT_NEAR(a.y, -2.0f, 1e-6);
    EXPECT_NEAR(b.x, 2.0f, 1e-6);
    EXPECT_NEAR(b.y, 0.0f, 1e-6);
}

TEST(Geometry, ClippedTo) {
    struct Case {
        // The other rectangle is taken relative to self's corner. In the second case x = 5 - 10 =
        // -5 with width 30 spans -5 to 25, and clipping to 5..105 leaves 5..25, width 20. Without
        // overlap the size becomes 0 in that direction, while a start beyond the far edge stays
        // put, as with x = 150.
        OlRectangle<float> self, other, want;
    } cases[] = {
        {{0, 0, 100, 50}, {10, -5, 200, 20}, {10, 0, 90, 15}},
        {{5, 7, 100, 50}, {-10, 10, 30, 100}, {5, 17, 20, 40}},
        {{0, 0, 100, 50}, {150, 0, 10, 10}, {150, 0, 0, 10}},
        {{0, 0, 100, 50}, {-20, -20, 10, 10}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const OlRectangle<float> r = c.self.ClippedTo(c.other);
        EXPECT_FLOAT_EQ(r.x, c.want.x);
        EXPECT_FLOAT_EQ(r.y, c.want.y);
        EXPECT_FLOAT_EQ(r.w, c.want.w);
        EXPECT_FLOAT_EQ(r.h, c.want.h);
    }
}

// Areas meeting a 20 x 5 bound, ordinary and at the ends of int, whose sums would wrap around.
TEST(Geometry, ClipToBoundsNeverWrapsAround) {
    struct Area {
        int x, y, w, h;
    };
    struct Case {
        Area in;
        // False when no pixel remains: an area starting at column 20 is already outside, since the
        // bound covers 0 to 19, and a negative size is empty. A start of 1 with width INT_MAX must
        // still give 19 columns, although the plain sum overflows.
        bool left;
        Area want;  // when something is left
    } cases[] = {
        {{-5, 0, 20, 10}, true, {0, 0, 15, 5}},
        {{3, 2, 4, 1}, true, {3, 2, 4, 1}},
        {{1, 1, INT_MAX, INT_MAX}, true, {1, 1, 19, 4}},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false, {}},
        {{-1073741824, -1073741824, INT_MAX, INT_MAX}, true, {0, 0, 20, 5}},
        {{1073741825, 0, 1073741824, 1}, false, {}},
        {{-5, 0, INT_MIN + 2, 5}, false, {}},
        {{INT_MAX - 5, 0, 20, 5}, false, {}},
        {{0, INT_MAX - 2, 20, 5}, false, {}},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, false, {}},
        {{20, 0, 1, 1}, false, {}},
        {{2, 2, -1, 1}, false, {}},
    };
    for (const Case& c : cases) {
        // ClipToBounds rewrites its arguments in place, so it works on a copy and the table stays
        // intact.
        Area a = c.in;
        SCOPED_TRACE(::testing::Message() << "area " << a.x << ", " << a.y << ", " << a.w << ", " << a.h);
        EXPECT_EQ(ol::ClipToBounds(a.x, a.y, a.w, a.h, 20, 5), c.left);
        if (c.left) {
            EXPECT_EQ(a.x, c.want.x);
            EXPECT_EQ(a.y, c.want.y);
            EXPECT_EQ(a.w, c.want.w);
            EXPECT_EQ(a.h, c.want.h);
        } else {
            // An empty result must have both sizes zeroed, even if only one direction missed or
            // the width came in negative. The position is left unchecked.
            EXPECT_EQ(a.w, 0);
            EXPECT_EQ(a.h, 0);
        }
    }
}

TEST(Geometry, HelpersAndConstants) {
    // The cross product of the two edges is 1 here, -1 for the next triple and 0 for the points in
    // a line, and only a positive one counts. With y pointing down, a positive turn looks
    // clockwise on the screen.
    EXPECT_TRUE(ol::IsCounterClockwise({0, 0}, {1, 0}, {1, 1}));
    EXPECT_FALSE(ol::IsCounterClockwise({0, 0}, {1, 0}, {1, -1}));
    EXPECT_FALSE(ol::IsCounterClockwise({0, 0}, {1, 1}, {2, 2}));
    EXPECT_EQ(ol::RadiansToDegrees(static_cast<float>(M_PI)), 180.0f);
    EXPECT_EQ(ol::OL_NEAR_ZERO, 1e-6f);
    EXPECT_DOUBLE_EQ(ol::MAX_CIRCLE_ANGLE_INCREMENT, 1.0995574287564276);
}
