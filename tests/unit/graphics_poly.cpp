// Polygons as values (building, moving) and the polygon collision test: placements that
// overlap, touch, contain, rotate and stretch; the crossing edges and point it reports; and
// polygons too small to test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Collision.h"
#include "Polygon.h"
#include "TestSupport.h"

namespace {

using ol::Collision;
using ol::Placement;
using ol::Poly;
using ol::Vec2D;

constexpr float kPi = 3.14159265f;

Poly Make(std::vector<Vec2D> points, Vec2D pivot) {
    return Poly(points.data(), static_cast<int>(points.size()), pivot);
}

// The unit square, turning about its centre.
Poly UnitSquare() { return Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Vec2D(0.5f, 0.5f)); }

int CountLogLines(const std::string& line) {
    if (!olt::FileExists("layer.log")) return 0;
    int n = 0;
    for (const std::string& l : olt::ReadLines("layer.log"))
        if (l == line) ++n;
    return n;
}

void ExpectPoint(Vec2D actual, float x, float y, const char* what) {
    EXPECT_NEAR(actual.x, x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, y, 1e-5f) << what;
}

// --- Building --------------------------------------------------------------------------------

TEST(GraphicsPoly, BuildsFromAnArrayInOrderAndIgnoresNonPositiveCountsAndNoArray) {
    const Vec2D pts[] = {{1, 2}, {3, 4}, {5, 6}};
    const Poly p(pts, 3, Vec2D(7, 8));
    ASSERT_EQ(p.GetVertices().size(), 3u);
    ExpectPoint(p.GetVertices()[2], 5, 6, "last corner");
    ExpectPoint(p.GetRotationPivot(), 7, 8, "pivot");
    EXPECT_FLOAT_EQ(p.GetLineWidth(), 1.0f);
    EXPECT_EQ(p.GetOutlineTexture(), nullptr);

    EXPECT_TRUE(Poly(pts, 0, Vec2D()).GetVertices().empty());
    EXPECT_TRUE(Poly(pts, -4, Vec2D()).GetVertices().empty());
    EXPECT_TRUE(Poly(nullptr, 5, Vec2D()).GetVertices().empty());
}

TEST(GraphicsPoly, MoveByMovesEveryCornerButNotThePivot) {
    Poly p(Vec2D(1, 1));
    p.Add(Vec2D(0, 0));
    p.Add(Vec2D(10, -3));
    p.MoveBy(Vec2D(5, 5));
    ExpectPoint(p.GetVertices()[0], 5, 5, "first");
    ExpectPoint(p.GetVertices()[1], 15, 2, "second");
    ExpectPoint(p.GetRotationPivot(), 1, 1, "pivot");
}

// --- Collision results -------------------------------------------------------------------------

TEST(GraphicsCollision, ConstructorsFillTheRecord) {
    const Collision none(false);
    EXPECT_FALSE(none.isCollision);
    ExpectPoint(none.point, 0, 0, "point");
    for (const ol::Line& s : none.segments) {
        EXPECT_FLOAT_EQ(s.GetLineWidth(), 1.0f);
        ExpectPoint(s.start, 0, 0, "start");
        ExpectPoint(s.end, 0, 0, "end");
    }
    EXPECT_TRUE(Collision(true).isCollision);

    // A cross: the lines through both segments meet at (2, 1), beyond the second's end.
    const Collision c(ol::Line(Vec2D(0, 1), Vec2D(4, 1), 3.0f), ol::Line(Vec2D(2, 5), Vec2D(2, 3)));
    EXPECT_TRUE(c.isCollision);
    ExpectPoint(c.point, 2, 1, "point");
    EXPECT_FLOAT_EQ(c.segments[0].GetLineWidth(), 3.0f);
    ExpectPoint(c.segments[1].end, 2, 3, "second segment's end");
}

struct Case {
    const char* name;
    Placement a;  // placement of the unit square
    Placement b;  // placement of the other polygon
    bool collides;
};

TEST(GraphicsCollision, UnitSquaresPlacedAgainstEachOther) {
    const Case cases[] = {
        {"same place", Placement(Vec2D(0, 0)), Placement(Vec2D(0, 0)), true},
        {"overlapping by half", Placement(Vec2D(0, 0)), Placement(Vec2D(0.5f, 0)), true},
        {"overlapping diagonally", Placement(Vec2D(0, 0)), Placement(Vec2D(0.5f, 0.5f)), true},
        {"3 apart", Placement(Vec2D(0, 0)), Placement(Vec2D(3, 0)), false},
        {"moved together", Placement(Vec2D(7, -2)), Placement(Vec2D(7.5f, -2)), true},
        // Turned by 45 degrees about its centre (1.7, 0.5) its left corner reaches x = 0.99.
        {"turned corner pokes in", Placement(Vec2D(0, 0)), Placement(Vec2D(1.2f, 0), kPi / 4),
         true},
        {"turned corner stays out", Placement(Vec2D(0, 0)), Placement(Vec2D(1.3f, 0), kPi / 4),
         false},
        {"both turned, apart", Placement(Vec2D(0, 0), kPi / 4), Placement(Vec2D(1.5f, 0), kPi / 4),
         false},
        {"both turned, overlapping", Placement(Vec2D(0, 0), kPi / 4),
         Placement(Vec2D(1.3f, 0), kPi / 4), true},
        // Stretched about its centre (2.9, 0.5): half-widths 1.5 and 2.
        {"stretched 3, apart", Placement(Vec2D(0, 0)), Placement(Vec2D(2.4f, 0), 0, 3), false},
        {"stretched 4, overlapping", Placement(Vec2D(0, 0)), Placement(Vec2D(2.4f, 0), 0, 4), true},
        // Shrunk to a tenth about its centre: wholly inside, no edges cross.
        {"shrunk inside", Placement(Vec2D(0, 0)), Placement(Vec2D(0, 0), 0.3f, 0.1f), false},
    };
    const Poly square = UnitSquare();
    for (const Case& c : cases) {
        EXPECT_EQ(square.DoCollisionTest(square, c.a, c.b, false).isCollision, c.collides)
            << c.name;
        EXPECT_EQ(square.DoCollisionTest(square, c.b, c.a, true).isCollision, c.collides)
            << c.name << " (reversed)";
    }
}

TEST(GraphicsCollision, ContainmentIsNoCollision) {
    const Poly big = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, Vec2D(5, 5));
    const Poly small = UnitSquare();
    // The small square scaled by 0.1 in the middle of the big one, and unscaled in the middle.
    EXPECT_FALSE(
        big.DoCollisionTest(small, Placement(), Placement(Vec2D(4.5f, 4.5f), 0, 0.1f), true)
            .isCollision);
    EXPECT_FALSE(small.DoCollisionTest(big, Placement(Vec2D(4.5f, 4.5f)), Placement(), true)
                     .isCollision);
    // Grown to 12 about the middle it holds the big square, again without a crossing; moved to
    // straddle the big square's right edge it collides.
    EXPECT_FALSE(big.DoCollisionTest(small, Placement(), Placement(Vec2D(4.5f, 4.5f), 0, 12), true)
                     .isCollision);
    EXPECT_TRUE(big.DoCollisionTest(small, Placement(), Placement(Vec2D(10, 4.5f), 0, 12), true)
                    .isCollision);
}

TEST(GraphicsCollision, TouchingDependsOnTheWindingOfTheCorners) {
    // The orientation test is strict: a corner lying on the other's edge counts as on neither
    // side. So for squares wound clockwise on the screen shapes that only touch do not collide;
    // wound the other way (as the tracer winds its outlines) a corner resting on a corner or
    // an edge does; shapes pushed a little into each other always collide.
    const Poly square = UnitSquare();
    const Poly reversed = Make({{0, 1}, {1, 1}, {1, 0}, {0, 0}}, Vec2D(0.5f, 0.5f));
    struct Touch {
        const char* name;
        Vec2D at;
        bool collides;
        bool reversedCollides;
    } cases[] = {
        {"corner to corner", Vec2D(1, 1), false, true},
        {"sharing an edge", Vec2D(1, 0), false, false},
        {"sharing half an edge", Vec2D(1, 0.5f), false, true},
        {"a hair into the shared edge", Vec2D(0.999f, 0.5f), true, true},
    };
    for (const Touch& c : cases) {
        EXPECT_EQ(square.DoCollisionTest(square, Placement(), Placement(c.at), false).isCollision,
                  c.collides)
            << c.name;
        EXPECT_EQ(
            reversed.DoCollisionTest(reversed, Placement(), Placement(c.at), false).isCollision,
            c.reversedCollides)
            << c.name << " (wound the other way)";
    }
    // A triangle whose tip rests on the middle of the square's bottom edge, from below.
    const Poly tip = Make({{1, 2}, {0, 3}, {2, 3}}, Vec2D(1, 2));
    const Poly wide = Make({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, Vec2D(1, 1));
    EXPECT_FALSE(wide.DoCollisionTest(tip, Placement(), Placement(), false).isCollision);
    // Pushed up by a quarter unit, the tip is inside and two edges cross.
    EXPECT_TRUE(wide.DoCollisionTest(tip, Placement(), Placement(Vec2D(0, -0.25f)), false)
                    .isCollision);
}

TEST(GraphicsCollision, PositiveRotationTurnsCounterClockwiseOnTheScreen) {
    // A bar from its pivot (0, 0.5) to the right, 10 long. Turned by +90 degrees its far end
    // points up the y-down screen (toward negative y).
    const Poly bar = Make({{0, 0}, {10, 0}, {10, 1}, {0, 1}}, Vec2D(0, 0.5f));
    const Poly square = UnitSquare();
    const Placement turned(Vec2D(0, 0), kPi / 2);
    // The turned bar covers x -0.5 .. 0.5 and y -9.5 .. 0.5; the square straddles its right edge.
    EXPECT_TRUE(bar.DoCollisionTest(square, turned, Placement(Vec2D(0, -8)), false).isCollision);
    EXPECT_FALSE(bar.DoCollisionTest(square, turned, Placement(Vec2D(0, 8)), false).isCollision);
    // Unturned it lies along x instead, and the square straddles its bottom edge.
    EXPECT_TRUE(
        bar.DoCollisionTest(square, Placement(), Placement(Vec2D(8, 0.5f)), false).isCollision);
    EXPECT_FALSE(
        bar.DoCollisionTest(square, Placement(), Placement(Vec2D(0, 8)), false).isCollision);
}

TEST(GraphicsCollision, ResultsNameTheCrossingEdgesFromLaterToEarlierVertexAndTheirPoint) {
    const Poly square = UnitSquare();
    // A thin bar reaching in through the square's right edge only.
    const Poly bar = Make({{0.8f, 0.4f}, {3, 0.4f}, {3, 0.6f}, {0.8f, 0.6f}}, Vec2D());

    const Collision c = square.DoCollisionTest(bar, Placement(), Placement(), true);
    ASSERT_TRUE(c.isCollision);
    // The square's edge (1, 0) -> (1, 1) meets the bar's edge (0.8, 0.4) -> (3, 0.4).
    ExpectPoint(c.segments[0].start, 1, 1, "this edge, later vertex");
    ExpectPoint(c.segments[0].end, 1, 0, "this edge, earlier vertex");
    ExpectPoint(c.segments[1].start, 3, 0.4f, "other edge, later vertex");
    ExpectPoint(c.segments[1].end, 0.8f, 0.4f, "other edge, earlier vertex");
    EXPECT_FLOAT_EQ(c.segments[0].GetLineWidth(), 1.0f);
    ExpectPoint(c.point, 1, 0.4f, "crossing point");

    // Asked the other way round, the first segment is the bar's.
    const Collision r = bar.DoCollisionTest(square, Placement(), Placement(), true);
    ASSERT_TRUE(r.isCollision);
    ExpectPoint(r.segments[0].start, 3, 0.4f, "bar edge first");
    ExpectPoint(r.segments[1].start, 1, 1, "square edge second");
    ExpectPoint(r.point, 1, 0.4f, "same point");

    // Without results only the flag is set.
    const Collision bare = square.DoCollisionTest(bar, Placement(), Placement(), false);
    EXPECT_TRUE(bare.isCollision);
    ExpectPoint(bare.point, 0, 0, "no point");
    ExpectPoint(bare.segments[0].start, 0, 0, "no segment");
}

TEST(GraphicsCollision, ResultsAreInWorldCoordinatesOfThePlacements) {
    const Poly square = UnitSquare();
    const Poly bar = Make({{0.8f, 0.4f}, {3, 0.4f}, {3, 0.6f}, {0.8f, 0.6f}}, Vec2D());
    const Collision c =
        square.DoCollisionTest(bar, Placement(Vec2D(100, 50)), Placement(Vec2D(100, 50)), true);
    ASSERT_TRUE(c.isCollision);
    ExpectPoint(c.segments[0].start, 101, 51, "moved edge");
    ExpectPoint(c.point, 101, 50.4f, "moved point");
}

TEST(GraphicsCollision, PolygonsWithFewerThanTwoCornersNeverCollideAndSaySo) {
    const std::string error = "ERROR: An empty Poly can't ever collide!";
    const Poly square = UnitSquare();
    Poly one{Vec2D()};
    one.Add(Vec2D(0.5f, 0.5f));
    const Poly none{Vec2D()};

    EXPECT_FALSE(one.DoCollisionTest(square, Placement(), Placement(), true).isCollision);
    EXPECT_EQ(CountLogLines(error), 1);
    EXPECT_FALSE(square.DoCollisionTest(none, Placement(), Placement(), true).isCollision);
    EXPECT_EQ(CountLogLines(error), 2);

    // Two corners make one edge, walked both ways: enough to collide.
    const Poly segment = Make({{-1, 0.5f}, {2, 0.5f}}, Vec2D());
    EXPECT_TRUE(segment.DoCollisionTest(square, Placement(), Placement(), true).isCollision);
    EXPECT_EQ(CountLogLines(error), 2);
}

}  // namespace
