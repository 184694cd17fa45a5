// Shapes checked by pixels (where fills and outline bands lie) and by GL feedback (rim points,
// their count and order, arcs), and the OpenGL state they leave behind.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Blenders.h"
#include "Canvas.h"
#include "Circle.h"
#include "Line.h"
#include "Rectangle.h"
#include "Settings.h"
#include "Setup.h"
#include "TestSupport.h"
#include "Transforms.h"

namespace {

// Draws shapes on a real screen and checks them in two ways: single pixels read back show where
// fills and outline bands lie, and vertices captured in OpenGL feedback mode show point counts,
// order and angles. Lit, Dark and Polar serve the pixel tests, while Feedback and the helpers
// below it serve the vertex tests. The fixture sets up the screen and paints it black before each
// of its tests, and checks for a left-over OpenGL error afterwards. Tests in the plain
// GraphicsShapeValues suite compute without drawing and so run without the fixture.
constexpr double kPi = 3.14159265358979323846;

// --- Pixels ---------------------------------------------------------------------------------

bool Lit(int x, int y) {
    // Lit and Dark are not opposites: a pixel with a channel between 30 and 200, such as a blended
    // edge, is neither. Tests therefore state which of the two they expect, and pure red is not
    // lit.
    const olt::Pixel p = olt::ReadBackPixel(x, y);
    return p.r > 200 && p.g > 200 && p.b > 200;
}
bool Dark(int x, int y) {
    const olt::Pixel p = olt::ReadBackPixel(x, y);
    return p.r < 30 && p.g < 30 && p.b < 30;
}

// Pixel (x, y) of the screen whose centre lies at distance d from (cx, cy) along angle a.
struct At {
    int x, y;
};
// The y axis points down, so a growing angle turns clockwise on the screen and -3 pi / 4 points up
// and to the left. The point is floored to the pixel that contains it: Polar(220, 220, 21.5, -3 pi
// / 4) is 204.8 on both axes and gives pixel (204, 204). Keep d well inside or outside a band,
// because the flooring shifts the position by up to a pixel.
At Polar(float cx, float cy, float d, double a) {
    return {static_cast<int>(std::floor(cx + d * std::cos(a))),
            static_cast<int>(std::floor(cy + d * std::sin(a)))};
}

// --- Feedback -------------------------------------------------------------------------------

using Vertex = olt::FeedbackVertex;
using Primitive = olt::FeedbackPrimitive;

// Runs draw in feedback mode and returns what OpenGL would have rasterised.
std::vector<Primitive> Feedback(const std::function<void()>& draw, size_t room = 1 << 23) {
    // The room is handed on unchanged. The default is 8388608, and the tests with huge shapes pass
    // twice that.
    return olt::CaptureFeedback(draw, room);
}

// A vertex shared by neighbouring primitives counts once for each of them, so a fan of 48
// triangles counts 144 although far fewer points were sent.
size_t CountVertices(const std::vector<Primitive>& prims) {
    size_t n = 0;
    for (const Primitive& p : prims) n += p.v.size();
    return n;
}

// The segments of a line loop, in order.
std::vector<Vertex> LoopStarts(const std::vector<Primitive>& prims) {
    std::vector<Vertex> starts;
    for (const Primitive& p : prims) {
        // OpenGL marks a segment where the line stipple restarts, such as the first of a loop,
        // with the reset token, so both tokens are valid here. EXPECT is needed because gtest's
        // ASSERT macros can't be used in a function that returns a value.
        EXPECT_TRUE(p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN);
        // A closed loop of n points gives n segments, so taking each segment's first end lists
        // each rim point once, without the closing repeat.
        starts.push_back(p.v.at(0));
    }
    return starts;
}

// The result lies between -pi and pi and grows clockwise on the y-down screen. Compare angles near
// pi modulo a full turn, or they can seem 2 pi apart.
double AngleOf(const Vertex& v, float cx, float cy) {
    return std::atan2(v.y - cy, v.x - cx);
}
double Distance(const Vertex& v, float cx, float cy) {
    return std::hypot(v.x - cx, v.y - cy);
}

class GraphicsShapes : public ::testing::Test {
protected:
    void SetUp() override {
        ol::Setup::SetupProgram(true, true, true);
        ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0);
        // A fatal failure in SetUp makes gtest skip the test body, so no shape is drawn without a
        // screen or context.
        ASSERT_EQ(ol::Setup::GetWindowWidth(), 1024) << "no screen";
        ASSERT_NE(glGetString(GL_VERSION), nullptr) << "no OpenGL context";
        // Dark pixels are the proof that nothing was drawn there, so each test has to start from
        // black rather than from an earlier picture.
        ol::Canvas::Fill(ol::Rgba::BLACK);
    }
    // OpenGL keeps an error flag until it is read, so an error raised by a draw in the middle of
    // the test still shows up here.
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// --- Where outlines lie ----------------------------------------------------------------------

TEST_F(GraphicsShapes, RectOutlineLiesOutsideTheEdgeAndLeavesTheInsideUntouched) {
    ol::Rect(10, 10, 100, 50, 1.0f, 0.0f, 0.5f).DrawOutline(ol::Rgba::WHITE);
    // The band covers x 9..111 and y 9..61: pixel columns 9 and 110, rows 9 and 60.
    for (const At p : {At{9, 30}, At{110, 30}, At{50, 9}, At{50, 60}, At{9, 9}, At{110, 60}})
        EXPECT_TRUE(Lit(p.x, p.y)) << p.x << ", " << p.y;
    // The first four points are the outermost pixels inside the edge, and the next four lie one
    // pixel beyond the band. Together with the lit points they pin the band to exactly one pixel
    // on each side.
    for (const At p : {At{10, 30}, At{109, 30}, At{50, 10}, At{50, 59}, At{8, 30}, At{111, 30},
                       At{50, 8}, At{50, 61}, At{60, 35}})
        EXPECT_TRUE(Dark(p.x, p.y)) << p.x << ", " << p.y;
}

TEST_F(GraphicsShapes, ThickRectOutlineGrowsOutwardByItsWidth) {
    // The edge spans x 100..160 and y 100..140. Four pixels outward make the band's outer border x
    // 96..164 and y 96..144, so 96 and 163 are its outermost columns and 143 its last row.
    ol::Rect(100, 100, 60, 40, 4.0f, 0.0f, 0.5f).DrawOutline(ol::Rgba::WHITE);
    EXPECT_TRUE(Lit(96, 120));
    EXPECT_TRUE(Lit(163, 120));
    EXPECT_TRUE(Lit(96, 96)) << "the outer corners are covered";
    EXPECT_TRUE(Lit(163, 143));
    EXPECT_TRUE(Dark(95, 120));
    EXPECT_TRUE(Dark(164, 120));
    EXPECT_TRUE(Dark(100, 120)) << "nothing inside the edge";
    EXPECT_TRUE(Dark(159, 139));
}

TEST_F(GraphicsShapes, RoundedRectOutlineBendsAroundTheCornersOutside) {
    ol::Rect(200, 200, 100, 80, 3.0f, 20.0f, 1.0f).DrawOutline(ol::Rgba::WHITE);
    // Top-left corner: centre (220, 220); the band runs from radius 20 to 23.
    const At onBand = Polar(220, 220, 21.5f, -3 * kPi / 4);
    EXPECT_TRUE(Lit(onBand.x, onBand.y));
    // Radii 17 and 26 each lie three pixels off the band, so the flooring in Polar can't move the
    // sample onto it.
    const At inside = Polar(220, 220, 17.0f, -3 * kPi / 4);
    EXPECT_TRUE(Dark(inside.x, inside.y));
    const At outside = Polar(220, 220, 26.0f, -3 * kPi / 4);
    EXPECT_TRUE(Dark(outside.x, outside.y));
    EXPECT_TRUE(Dark(200, 200)) << "the square corner is not drawn";
    // The top bar covers y 197..200, which are rows 197 to 199. Row 201 is already inside the
    // shape.
    EXPECT_TRUE(Lit(250, 198)) << "the straight top bar, outside";
    EXPECT_TRUE(Dark(250, 201));
}

TEST_F(GraphicsShapes, RoundedRectFillCutsItsCorners) {
    ol::Rect(200, 200, 100, 80, 1.0f, 20.0f, 1.0f).Draw(ol::Rgba::WHITE);
    EXPECT_TRUE(Lit(250, 240));
    EXPECT_TRUE(Lit(201, 240));
    EXPECT_TRUE(Lit(250, 201));
    // The centre of pixel (201, 201) is 18.5 away from the corner's centre (220, 220) on each
    // axis, about 26.2 in all, which is beyond the radius of 20. Pixel (298, 278) mirrors it at
    // the opposite corner, whose centre is (280, 260).
    EXPECT_TRUE(Dark(201, 201));
    EXPECT_TRUE(Dark(298, 278));
    const At nearCorner = Polar(220, 220, 18.0f, -3 * kPi / 4);
    EXPECT_TRUE(Lit(nearCorner.x, nearCorner.y));
}

TEST_F(GraphicsShapes, ThickCircleOutlineLiesInsideTheEdge) {
    // A circle's band grows inward, unlike a rectangle's: radius 40 and width 5 cover radii 35 to
    // 40. The samples take its middle at 37.5 and points clear of it at 32 and 42.
    ol::Circle(ol::Vec2D(300, 300), 40.0f, 5.0f, 1.0f).DrawOutline(ol::Rgba::WHITE);
    // One angle in each quadrant, so a band missing from part of the circle is noticed.
    for (const double a : {0.3, 1.9, 3.5, 5.1}) {
        const At band = Polar(300, 300, 37.5f, a);
        EXPECT_TRUE(Lit(band.x, band.y)) << "angle " << a;
        const At inner = Polar(300, 300, 32.0f, a);
        EXPECT_TRUE(Dark(inner.x, inner.y)) << "angle " << a;
        const At outer = Polar(300, 300, 42.0f, a);
        EXPECT_TRUE(Dark(outer.x, outer.y)) << "angle " << a;
    }
}

// A band wider than a radius fills up to the centre and no further: it never comes out on the
// other side, beyond the ellipse.
TEST_F(GraphicsShapes, OutlineWiderThanTheRadiusStaysInsideTheEllipse) {
    const struct Case {
        float xRad, yRad, width;
    } cases[] = {
        {5.0f, 5.0f, 20.0f},    // wider than the whole circle
        {20.0f, 8.0f, 30.0f},   // both radii
        {20.0f, 8.0f, 12.0f},   // only the smaller radius
        {-10.0f, -10.0f, 3.0f}, // negative radii: the band still lies inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.xRad << " x " << c.yRad << ", width " << c.width);
        const ol::Ellipse e(300, 300, c.xRad, c.yRad, c.width, 0.0f, 1.0f);
        const auto prims = Feedback([&] { e.DrawOutline(ol::Rgba::WHITE); });
        ASSERT_FALSE(prims.empty());
        double farthest = 0.0;
        for (const Primitive& p : prims) {
            for (const Vertex& v : p.v) {
                // Dividing by the radii turns the ellipse into a unit circle, so one limit of 1
                // serves all cases. Squaring drops the sign of a negative radius. This works
                // without turning the point back because the ellipse's angle is 0.
                const double dx = (v.x - 300) / c.xRad, dy = (v.y - 300) / c.yRad;
                EXPECT_LE(dx * dx + dy * dy, 1.0 + 1e-3) << v.x << ", " << v.y;
                farthest = std::max(farthest, dx * dx + dy * dy);
            }
        }
        // The upper limit alone would also accept a band shrunk towards the centre, so one vertex
        // has to lie on the rim itself.
        EXPECT_GT(farthest, 1.0 - 1e-3) << "the band reaches the rim";
    }
    // Filled to the centre.
    ol::Circle(ol::Vec2D(300, 300), 5.0f, 20.0f, 1.0f).DrawOutline(ol::Rgba::WHITE);
    EXPECT_TRUE(Lit(300, 300));
    // Radius 5 less width 20 would be -15, a rim on the far side of the centre. This pixel lies
    // about 9.5 from the centre, between 5 and 15, and would be lit if the band came out there.
    EXPECT_TRUE(Dark(300, 309));
}

TEST_F(GraphicsShapes, ThinCircleOutlineIsALineOnTheEdge) {
    ol::Circle(ol::Vec2D(300, 300), 40.0f, 1.0f, 1.0f).DrawOutline(ol::Rgba::WHITE);
    const At onEdge = Polar(300, 300, 40.0f, kPi / 2);
    const olt::Pixel p = olt::ReadBackPixel(onEdge.x, onEdge.y);
    // The rim lies at y 340, right on the border between two pixel rows, so this pixel may get
    // only part of the white. The test asks for a visible trace instead of a lit pixel.
    EXPECT_GT(p.r, 60) << p;
    EXPECT_TRUE(Dark(300, 300));
    // Rows 336 and 344 lie about four pixels on either side of the rim and show that the outline
    // is thin.
    EXPECT_TRUE(Dark(300, 336));
    EXPECT_TRUE(Dark(300, 344));
}

TEST_F(GraphicsShapes, RotatedEllipseFillTurnsClockwise) {
    // A long ellipse along x, turned by a quarter turn clockwise, stands along y.
    ol::Ellipse(400, 300, 60, 10, 1.0f, static_cast<float>(kPi / 2), 1.0f).Draw(ol::Rgba::WHITE);
    // The samples lie 50 from the centre: within the long radius of 60, which now runs along y,
    // and far outside the short radius of 10 along x.
    EXPECT_TRUE(Lit(400, 350));
    EXPECT_TRUE(Lit(400, 250));
    EXPECT_TRUE(Dark(450, 300));
    EXPECT_TRUE(Dark(350, 300));
}

TEST_F(GraphicsShapes, LineOfWidthFourCoversAFourPixelBand) {
    ol::Line(ol::Vec2D(100, 500.0f), ol::Vec2D(200, 500.0f), 4.0f).Draw(ol::Rgba::WHITE);
    // A width of 4 centred on y 500 reaches from 498 to 502. The test takes the two middle rows
    // and rows well outside, and leaves the border rows open.
    EXPECT_TRUE(Lit(150, 499));
    EXPECT_TRUE(Lit(150, 500));
    EXPECT_TRUE(Dark(150, 495));
    EXPECT_TRUE(Dark(150, 504));
}

TEST_F(GraphicsShapes, FourColourRectPutsEachColourAtItsCorner) {
    // The array runs clockwise from the top-left corner: top left, top right, bottom right, bottom
    // left.
    const ol::Rgba corners[4] = {ol::Rgba::RED, ol::Rgba::GREEN, ol::Rgba::BLUE, ol::Rgba::WHITE};
    ol::Rect(500, 100, 100, 100, 1.0f, 0.0f, 0.5f).Draw(corners);
    const olt::Pixel tl = olt::ReadBackPixel(500, 100), tr = olt::ReadBackPixel(599, 100);
    const olt::Pixel br = olt::ReadBackPixel(599, 199), bl = olt::ReadBackPixel(500, 199);
    // The centre of a corner pixel lies half a pixel inside the rectangle, so a little of the
    // other colours is mixed in. The limit of 240 allows for that.
    EXPECT_GT(tl.r, 240) << tl;
    EXPECT_GT(tr.g, 240) << tr;
    EXPECT_GT(br.b, 240) << br;
    // Red and green are both checked because this corner is white, and red alone would also accept
    // the top-left colour.
    EXPECT_GT(bl.r, 240) << bl;
    EXPECT_GT(bl.g, 240) << bl;
}

TEST_F(GraphicsShapes, TinyCircleDrawsNothingVisible) {
    // With a radius of 0.5 the step would need asin(2), which is NaN, so the walk around the rim
    // can't form a proper circle. The 6 by 6 block around the centre must stay black.
    ol::Circle(ol::Vec2D(600.5f, 600.5f), 0.5f, 1.0f, 0.5f).Draw(ol::Rgba::WHITE);
    for (int y = 598; y <= 603; ++y)
        for (int x = 598; x <= 603; ++x) EXPECT_TRUE(Dark(x, y)) << x << ", " << y;
}

// --- Rims by feedback ------------------------------------------------------------------------

TEST_F(GraphicsShapes, CircleStepFollowsTheRadiusAndTheAccuracy) {
    const ol::Circle c30(ol::Vec2D(0, 0), 30.0f, 1.0f, 0.5f);
    // The step is 2 asin(1 / radius) / accuracy: asin(1 / 30) is about 0.03334, doubled 0.06668,
    // and divided by 0.5 it is 0.1334. A larger radius or accuracy gives a finer rim.
    EXPECT_NEAR(c30.GetAngleIncrement(), 2.0 * std::asin(1.0 / 30.0) / 0.5, 1e-6);
    EXPECT_NEAR(c30.GetAngleIncrement(), 0.1334, 1e-4);
    const ol::Circle c2(ol::Vec2D(0, 0), 2.0f, 1.0f, 0.5f);
    // The formula would give 2 asin(0.5) / 0.5, about 2.09. The step is capped at 0.35 pi, about
    // 1.10, so a small circle keeps a recognisable shape.
    EXPECT_FLOAT_EQ(c2.GetAngleIncrement(), static_cast<float>(0.35 * kPi));
    const ol::Circle negative(ol::Vec2D(0, 0), -30.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(negative.GetAngleIncrement(), c30.GetAngleIncrement());
    const ol::Circle badAccuracy(ol::Vec2D(0, 0), 30.0f, 1.0f, -1.0f);
    // A negative accuracy would make the step negative and the walk would run away from its end,
    // so the capped step is used instead.
    EXPECT_FLOAT_EQ(badAccuracy.GetAngleIncrement(), static_cast<float>(0.35 * kPi));
    // Below a radius of 1 the asin has no value and the NaN is returned as it is. Code that walks
    // with this step has to end on NaN too.
    EXPECT_TRUE(std::isnan(ol::Circle(ol::Vec2D(0, 0), 0.5f, 1.0f, 0.5f).GetAngleIncrement()));
}

TEST_F(GraphicsShapes, CircleFillIsAFanOfFortyEightRimPointsAndTheClosingOne) {
    const ol::Circle circle(ol::Vec2D(300, 300), 30.0f, 1.0f, 0.5f);
    const auto prims = Feedback([&] { circle.Draw(ol::Rgba::WHITE); });
    // A fan of the centre, 48 rim points and the closing point: 48 triangles.
    ASSERT_EQ(prims.size(), 48u);
    for (const Primitive& p : prims) {
        ASSERT_EQ(p.v.size(), 3u);
        // Two rim points and exactly one centre in each triangle show a fan. A strip or a polygon
        // without a centre would fail here.
        int centres = 0;
        for (const Vertex& v : p.v) {
            const double d = Distance(v, 300, 300);
            if (d < 1e-3) ++centres;
            else EXPECT_NEAR(d, 30.0, 1e-3);
        }
        EXPECT_EQ(centres, 1);
    }
}

TEST_F(GraphicsShapes, ThinOutlineWalksTheRimClockwiseFromAngleZero) {
    const ol::Circle circle(ol::Vec2D(300, 300), 30.0f, 1.0f, 0.5f);
    const auto prims = Feedback([&] { circle.DrawOutline(ol::Rgba::WHITE); });
    const std::vector<Vertex> starts = LoopStarts(prims);
    // 2 pi / 0.13336 is about 47.1, so the angles for k = 0 to 47 lie below a full turn. The loop
    // closes itself, and a repeated first point would make this 49.
    ASSERT_EQ(starts.size(), 48u);
    const double inc = circle.GetAngleIncrement();
    for (size_t k = 0; k < starts.size(); ++k) {
        // Clockwise on the y-down screen: the screen angle grows with k.
        const double expected = std::remainder(k * inc, 2 * kPi);
        // The difference is wrapped as well, because near half a turn rounding can put one angle
        // at pi and the other at -pi. Point 24, for example, is at 3.2006, which both sides
        // express as about -3.0826.
        EXPECT_NEAR(std::remainder(AngleOf(starts[k], 300, 300) - expected, 2 * kPi), 0.0, 1e-3)
            << "point " << k;
        EXPECT_NEAR(Distance(starts[k], 300, 300), 30.0, 1e-3);
    }
}

TEST_F(GraphicsShapes, SmallCircleUsesTheCappedStep) {
    const ol::Circle circle(ol::Vec2D(300, 300), 2.0f, 1.0f, 0.5f);
    // 2 pi / 0.35 pi: six steps below 2 pi.
    EXPECT_EQ(LoopStarts(Feedback([&] { circle.DrawOutline(ol::Rgba::WHITE); })).size(), 6u);
    EXPECT_EQ(Feedback([&] { circle.Draw(ol::Rgba::WHITE); }).size(), 6u);
}

// The fill as a pushed, translated and rotated matrix would draw it: the reference picture.
std::vector<Vertex> ReferenceFan(const ol::Ellipse& e) {
    const double inc = e.GetAngleIncrement();
    const auto prims = Feedback([&] {
        glPushMatrix();
        glTranslatef(e.pos.x, e.pos.y, 0);
        // glRotatef takes degrees, hence the factor 180 / pi. The rotation is set after the
        // translation, so OpenGL turns each vertex about the ellipse's own centre first and then
        // moves it into place.
        glRotatef(static_cast<float>(e.angle * 57.29577951308232), 0, 0, 1);
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(0, 0);
        // The angle is summed up in float, and the loop has to stop after as many steps as the
        // shape's own walk, since the caller compares the vertex counts.
        for (float a = 0; a < 2 * kPi; a += static_cast<float>(inc))
            glVertex2f(static_cast<float>(std::cos(a) * e.xRad), static_cast<float>(std::sin(a) * e.yRad));
        // The last walked angle falls short of a full turn, so the rim point at angle 0 is sent
        // again to close the gap.
        glVertex2f(e.xRad, 0);
        glEnd();
        glPopMatrix();
    });
    std::vector<Vertex> all;
    for (const Primitive& p : prims) all.insert(all.end(), p.v.begin(), p.v.end());
    return all;
}

TEST_F(GraphicsShapes, RotatedEllipseFillMatchesThePushedMatrixPicture) {
    const ol::Ellipse e(400, 300, 80, 25, 1.0f, 0.7f, 0.5f);
    const auto reference = ReferenceFan(e);
    std::vector<Vertex> got;
    for (const Primitive& p : Feedback([&] { e.Draw(ol::Rgba::WHITE); }))
        got.insert(got.end(), p.v.begin(), p.v.end());
    // A fatal check, because the loop below indexes both lists together. Comparing them in order
    // also fixes the start point and the direction of the walk.
    ASSERT_EQ(got.size(), reference.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, reference[i].x, 2e-3) << i;
        EXPECT_NEAR(got[i].y, reference[i].y, 2e-3) << i;
    }
}

// Every vertex of a ring arc lies on one of the two rims, between the arc's angles.
void ExpectArc(const std::vector<Primitive>& prims, float cx, float cy, double inner, double outer,
               double lo, double hi) {
    // Both start values lie outside the range of AngleOf, so the first vertex replaces them, and
    // an empty capture fails the final checks. The arc must not cross the angle pi, where the
    // values jump to -pi and the minimum and maximum lose their meaning.
    double minAngle = 10, maxAngle = -10;
    for (const Primitive& p : prims)
        for (const Vertex& v : p.v) {
            const double d = Distance(v, cx, cy);
            EXPECT_TRUE(std::fabs(d - inner) < 1e-3 || std::fabs(d - outer) < 1e-3) << d;
            const double a = AngleOf(v, cx, cy);
            minAngle = std::min(minAngle, a);
            maxAngle = std::max(maxAngle, a);
        }
    EXPECT_NEAR(minAngle, lo, 1e-4);
    EXPECT_NEAR(maxAngle, hi, 1e-4);
}

TEST_F(GraphicsShapes, ArcWithNegativeSpanCoversStartToStartMinusSpan) {
    const ol::Ellipse e(500, 400, 50, 50, 1.0f, 0.0f, 0.5f);
    // The arc runs from start to start minus span. Start 0.5 with span -1 therefore covers
    // 0.5..1.5, the same range as start 1.5 with span 1, walked the other way. The last two
    // arguments give the inner rim of 30.
    const auto negative = Feedback([&] { e.DrawArc(ol::Rgba::WHITE, 0.5f, -1.0f, 30, 30); });
    const auto positive = Feedback([&] { e.DrawArc(ol::Rgba::WHITE, 1.5f, 1.0f, 30, 30); });
    ExpectArc(negative, 500, 400, 30, 50, 0.5, 1.5);
    ASSERT_EQ(CountVertices(negative), CountVertices(positive));
    ExpectArc(positive, 500, 400, 30, 50, 0.5, 1.5);
}

TEST_F(GraphicsShapes, ArcWithZeroSpanSendsOnlyTheClosingQuad) {
    const ol::Ellipse e(500, 400, 50, 50, 1.0f, 0.0f, 0.5f);
    const auto prims = Feedback([&] { e.DrawArc(ol::Rgba::WHITE, 1.0f, 0.0f, 30, 30); });
    // All vertices share the start angle, so the quad has no area. The loop sets no number of
    // primitives and only requires that nothing spreads to another angle.
    for (const Primitive& p : prims)
        for (const Vertex& v : p.v) EXPECT_NEAR(AngleOf(v, 500, 400), 1.0, 1e-4);
}

TEST_F(GraphicsShapes, SliceFanRunsBetweenItsAngles) {
    const ol::Ellipse e(500, 400, 50, 50, 1.0f, 0.0f, 0.5f);
    const auto prims = Feedback([&] { e.DrawSlice(ol::Rgba::WHITE, -0.25f, 0.5f); });
    ASSERT_FALSE(prims.empty());
    double minAngle = 10, maxAngle = -10;
    for (const Primitive& p : prims)
        for (const Vertex& v : p.v) {
            // The fan's centre has no meaningful angle and would spoil the minimum and maximum.
            if (Distance(v, 500, 400) < 1e-3) continue;
            EXPECT_NEAR(Distance(v, 500, 400), 50.0, 1e-3);
            minAngle = std::min(minAngle, AngleOf(v, 500, 400));
            maxAngle = std::max(maxAngle, AngleOf(v, 500, 400));
        }
    // Slices follow the same rule as arcs: from -0.25 down to -0.25 - 0.5 = -0.75.
    EXPECT_NEAR(minAngle, -0.75, 1e-4);
    EXPECT_NEAR(maxAngle, -0.25, 1e-4);
}

// --- Inputs that used to loop forever --------------------------------------------------------

TEST_F(GraphicsShapes, NegativeRadiusDrawsTheSameRimTurnedByHalfACircle) {
    const ol::Circle positive(ol::Vec2D(300, 300), 30.0f, 1.0f, 0.5f);
    const ol::Circle negative(ol::Vec2D(300, 300), -30.0f, 1.0f, 0.5f);
    const auto p = LoopStarts(Feedback([&] { positive.DrawOutline(ol::Rgba::WHITE); }));
    const auto n = LoopStarts(Feedback([&] { negative.DrawOutline(ol::Rgba::WHITE); }));
    ASSERT_EQ(n.size(), p.size());
    for (size_t k = 0; k < n.size(); ++k) {
        // A negative radius turns each rim point (x, y) around the centre into (-x, -y), which is
        // half a turn. Both walks have to use the same step for the points to pair up by index.
        EXPECT_NEAR(n[k].x - 300, -(p[k].x - 300), 1e-3);
        EXPECT_NEAR(n[k].y - 300, -(p[k].y - 300), 1e-3);
    }
    EXPECT_EQ(Feedback([&] { negative.Draw(ol::Rgba::WHITE); }).size(), 48u);
}

TEST_F(GraphicsShapes, HugeRadiiAnglesAndBadAccuraciesEndWithABoundedNumberOfPoints) {
    // A ring of quads yields four vertices for each step, and the two extra steps leave room for
    // closing the shape. A line loop needs only two vertices a step and stays below this bound.
    const size_t bound = 4 * (ol::curve::MAX_STEPS + 2);
    // Radius 1e7 gives a step of about 2e-7, which would be some 31 million points for a full
    // turn. The walk has to be limited to MAX_STEPS.
    const ol::Circle huge(ol::Vec2D(300, 300), 1e7f, 1.0f, 1.0f);
    EXPECT_LE(CountVertices(Feedback([&] { huge.DrawOutline(ol::Rgba::WHITE); }, 1 << 24)), bound);
    const ol::Ellipse e(500, 400, 50, 50, 1.0f, 0.0f, 0.5f);
    // Neighbouring floats near 1e9 are 64 apart, so adding a small step to a float angle would
    // leave it unchanged and a simple loop would not end.
    const auto farArc = Feedback([&] { e.DrawArc(ol::Rgba::WHITE, 1e9f, 1000.0f, 30, 30); }, 1 << 24);
    EXPECT_LE(CountVertices(farArc), bound);
    EXPECT_FALSE(farArc.empty());
    const ol::Circle negativeAccuracy(ol::Vec2D(300, 300), 30.0f, 1.0f, -2.0f);
    // The bad accuracy falls back to the capped step of 0.35 pi, which gives the six triangles of
    // a coarse circle.
    EXPECT_EQ(Feedback([&] { negativeAccuracy.Draw(ol::Rgba::WHITE); }).size(), 6u);
    const ol::Rect rounded(100, 100, 50, 50, 2.0f, 10.0f, -1.0f);
    EXPECT_FALSE(Feedback([&] { rounded.DrawOutline(ol::Rgba::WHITE); }).empty());
}

// --- The state shapes leave -------------------------------------------------------------------

struct State {
    GLfloat modelview[16];
    // The depth reveals a push without its pop, which the matrix values alone could miss.
    GLint depth;
};
State ReadState() {
    State s{};
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.depth);
    return s;
}

TEST_F(GraphicsShapes, EveryColourDrawTurnsTexturingOffAndKeepsTheMatrix) {
    const std::vector<std::function<void()>> draws = {
        [] { ol::Line(ol::Vec2D(1, 1), ol::Vec2D(50, 50), 2.0f).Draw(ol::Rgba::WHITE); },
        [] { ol::Line(ol::Vec2D(1, 1), ol::Vec2D(50, 50), 2.0f).Draw(ol::Rgba::RED, ol::Rgba::BLUE); },
        [] { ol::Rect(10, 10, 50, 50, 2.0f, 0.0f, 0.5f).Draw(ol::Rgba::WHITE); },
        [] { ol::Rect(10, 10, 50, 50, 2.0f, 8.0f, 0.5f).Draw(ol::Rgba::WHITE); },
        [] { ol::Rect(10, 10, 50, 50, 2.0f, 8.0f, 0.5f).DrawOutline(ol::Rgba::WHITE); },
        [] {
            const ol::Rgba c[4] = {ol::Rgba::RED, ol::Rgba::GREEN, ol::Rgba::BLUE, ol::Rgba::WHITE};
            ol::Rect(10, 10, 50, 50, 2.0f, 0.0f, 0.5f).Draw(c);
        },
        [] { ol::Ellipse(100, 100, 40, 20, 1.0f, 0.5f, 0.5f).Draw(ol::Rgba::WHITE); },
        [] { ol::Ellipse(100, 100, 40, 20, 1.0f, 0.5f, 0.5f).Draw(ol::Rgba::RED, ol::Rgba::BLUE); },
        [] { ol::Ellipse(100, 100, 40, 20, 3.0f, 0.5f, 0.5f).DrawOutline(ol::Rgba::WHITE); },
        [] { ol::Ellipse(100, 100, 40, 20, 1.0f, 0.5f, 0.5f).DrawOutline(ol::Rgba::WHITE); },
        [] { ol::Ellipse(100, 100, 40, 20, 1.0f, 0.5f, 0.5f).DrawSlice(ol::Rgba::WHITE, 0, 1); },
        [] { ol::Ellipse(100, 100, 40, 20, 1.0f, 0.5f, 0.5f).DrawArc(ol::Rgba::WHITE, 0, 1, 10, 5); },
        [] {
            ol::Ellipse(100, 100, 40, 20, 1.0f, 0.5f, 0.5f)
                .DrawArc(ol::Rgba::RED, ol::Rgba::BLUE, 0, 1, 10, 5);
        },
        [] { ol::Circle(ol::Vec2D(100, 100), 20, 1.0f, 0.5f).Draw(ol::Rgba::WHITE); },
    };
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // A matrix other than the identity is needed here: a draw that reset the matrix instead of
    // keeping it would otherwise go unnoticed.
    glTranslatef(3, 4, 0);
    const State before = ReadState();
    for (size_t i = 0; i < draws.size(); ++i) {
        // Switched on again for each draw, since the one before has just turned it off.
        glEnable(GL_TEXTURE_2D);
        draws[i]();
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "draw " << i;
        const State after = ReadState();
        EXPECT_EQ(after.depth, before.depth) << "draw " << i;
        // Compared exactly on purpose: undoing a rotation or translation with its inverse would
        // leave rounding errors, and those count as a change.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(after.modelview[k], before.modelview[k]) << "draw " << i;
    }
    glPopMatrix();
}

GLfloat LineWidth() {
    GLfloat w = 0;
    glGetFloatv(GL_LINE_WIDTH, &w);
    return w;
}

TEST_F(GraphicsShapes, LineWidthStaysAtTheLastLineOrThinOutline) {
    // The checks in this test build on each other. The width of 4 set here has to survive the two
    // quad outlines, so their order matters.
    ol::Line(ol::Vec2D(1, 1), ol::Vec2D(50, 50), 4.0f).Draw(ol::Rgba::WHITE);
    EXPECT_EQ(LineWidth(), 4.0f);
    ol::Rect(10, 10, 50, 50, 7.0f, 0.0f, 0.5f).DrawOutline(ol::Rgba::WHITE);
    EXPECT_EQ(LineWidth(), 4.0f) << "rectangle outlines are quads";
    ol::Ellipse(100, 100, 40, 20, 6.0f, 0.0f, 0.5f).DrawOutline(ol::Rgba::WHITE);
    EXPECT_EQ(LineWidth(), 4.0f) << "thick ellipse outlines are quads";
    ol::Ellipse(100, 100, 40, 20, 1.0f, 0.0f, 0.5f).DrawOutline(ol::Rgba::WHITE);
    // An ellipse outline of width 1 is drawn with OpenGL lines and therefore sets the line width.
    EXPECT_EQ(LineWidth(), 1.0f);
    // Someone else changes the width behind the shapes' back: the next line still gets its own.
    glLineWidth(3.0f);
    // Width 1 is chosen because the shapes themselves set 1 last. Code that remembered its own
    // last width and skipped the call would leave 3 in place.
    ol::Line(ol::Vec2D(1, 1), ol::Vec2D(50, 50), 1.0f).Draw(ol::Rgba::WHITE);
    EXPECT_EQ(LineWidth(), 1.0f);
}

TEST_F(GraphicsShapes, ColourIsMultipliedByTheColourChannelsAndStaysSelected) {
    ol::Transforms::SetColorChannels(ol::Rgba(1.0f, 1.0f, 1.0f, 0.5f));
    ol::Rect(20, 20, 10, 10, 1.0f, 0.0f, 0.5f).Draw(ol::Rgba(1.0f, 0.0f, 0.0f, 1.0f));
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0], 1.0f);
    EXPECT_FLOAT_EQ(current[3], 0.5f);
    const olt::Pixel p = olt::ReadBackPixel(25, 25);
    // Alpha 1.0 times the channel's 0.5 is 0.5, and red blended over black at one half gives
    // 127.5. The tolerance of 2 covers rounding.
    EXPECT_NEAR(p.r, 128, 2) << p;
}

// --- Values without drawing ---------------------------------------------------------------------

TEST(GraphicsShapeValues, CurveWalksCountTheirStepsUpFront) {
    const float inc = static_cast<float>(0.35 * kPi);
    // The quotient is about 5.71, so the steps are the start and five more angles, the last at
    // about 5.50. The end is not hit exactly, so both kinds of walk agree.
    EXPECT_EQ(ol::curve::Below(0, 2 * kPi, inc).steps, 6);
    EXPECT_EQ(ol::curve::UpTo(0, 2 * kPi, inc).steps, 6);
    // 0.25 is exact in binary, so the angles 0, 0.25, 0.5 and 0.75 land on the end without
    // rounding. Only then do Below and UpTo differ.
    EXPECT_EQ(ol::curve::Below(0, 1.0, 0.25f).steps, 4) << "the end itself is not a step";
    EXPECT_EQ(ol::curve::UpTo(0, 1.0, 0.25f).steps, 5) << "up to the end inclusive";
    // With start and end equal, Below is empty while UpTo still visits the one angle.
    EXPECT_EQ(ol::curve::Below(1.0, 1.0, 0.25f).steps, 0);
    EXPECT_EQ(ol::curve::UpTo(1.0, 1.0, 0.25f).steps, 1);
    EXPECT_EQ(ol::curve::Below(0, 1.0, std::nanf("")).steps, 1) << "a NaN step stops after one";
    // A step too small to advance the angle, or none at all, still ends.
    const ol::curve::Walk tiny = ol::curve::Below(1e9, 1e9 + 1000, 1e-7f);
    // The range of 1000 at 1e-7 a step would need about 1e10 steps. The walk is limited to
    // MAX_STEPS but still has to cover the range, so its last angle must come within 1 of the end
    // and stay below it. Simply cutting the walk short would fail the last check.
    EXPECT_EQ(tiny.steps, ol::curve::MAX_STEPS);
    EXPECT_LT(tiny.At(tiny.steps - 1), 1e9 + 1000);
    EXPECT_GT(tiny.At(tiny.steps - 1), 1e9 + 999);
    EXPECT_EQ(ol::curve::Below(0, 1, 0.0f).steps, ol::curve::MAX_STEPS);
}

TEST(GraphicsShapeValues, ShapesCanBeOwnedThroughTheBase) {
    // Deleting a derived shape through the base must run the whole destructor (the sanitizer
    // build reports a size mismatch otherwise).
    std::vector<std::unique_ptr<ol::Shape>> shapes;
    shapes.push_back(std::make_unique<ol::Circle>(ol::Vec2D(1, 2), 3.0f, 1.0f, 0.5f));
    shapes.push_back(std::make_unique<ol::Rect>(1, 2, 3, 4, 1.0f, 0.0f, 0.5f));
    shapes.push_back(std::make_unique<ol::Line>(ol::Vec2D(1, 2), ol::Vec2D(3, 4), 1.0f));
    // The move goes through the base type and has to reach each shape's own version, since a line
    // keeps two points and a circle one position.
    for (auto& shape : shapes) shape->MoveBy(ol::Vec2D(1, 1));
    EXPECT_FLOAT_EQ(static_cast<ol::Circle&>(*shapes[0]).pos.x, 2.0f);
    shapes.clear();
}

TEST(GraphicsShapeValues, LinesCrossWhereTheFormulaSays) {
    const ol::Line a(ol::Vec2D(0, 0), ol::Vec2D(10, 10), 1.0f);
    const ol::Line b(ol::Vec2D(0, 10), ol::Vec2D(10, 0), 1.0f);
    // The lines are y = x and y = 10 - x, which meet at x = 5.
    const ol::Vec2D p = a.GetIntersectionPoint(b);
    EXPECT_FLOAT_EQ(p.x, 5.0f);
    EXPECT_FLOAT_EQ(p.y, 5.0f);
    // Beyond the segments: the infinite lines cross.
    const ol::Line c(ol::Vec2D(20, 0), ol::Vec2D(20, 1), 1.0f);
    // Line c is vertical at x = 20, so a formula based on its slope would divide by zero. Line a
    // ends at x = 10, but its extension y = x reaches (20, 20).
    const ol::Vec2D q = a.GetIntersectionPoint(c);
    EXPECT_FLOAT_EQ(q.x, 20.0f);
    EXPECT_FLOAT_EQ(q.y, 20.0f);
}

TEST(GraphicsShapeValues, MoveByAndDefaultsAndClipping) {
    ol::Line line(ol::Vec2D(1, 2), ol::Vec2D(3, 4), 2.0f);
    line.MoveBy(ol::Vec2D(10, 20));
    // Both ends move by the same offset: 1 + 10 = 11 for the start and 4 + 20 = 24 for the end.
    EXPECT_FLOAT_EQ(line.start.x, 11.0f);
    EXPECT_FLOAT_EQ(line.end.y, 24.0f);
    ol::Circle circle(ol::Vec2D(5, 6), 7.0f, 1.0f, 0.5f);
    circle.MoveBy(ol::Vec2D(1, 1));
    EXPECT_FLOAT_EQ(circle.pos.x, 6.0f);
    // A circle is stored as an ellipse with two equal radii and no rotation, and moving it leaves
    // these alone.
    EXPECT_FLOAT_EQ(circle.xRad, 7.0f);
    EXPECT_FLOAT_EQ(circle.yRad, 7.0f);
    EXPECT_FLOAT_EQ(circle.angle, 0.0f);

    const ol::Rect empty;
    EXPECT_FLOAT_EQ(empty.GetLineWidth(), ol::Settings::GetCircleAccuracy());
    EXPECT_FLOAT_EQ(empty.roundness, 0.0f);
    const ol::Line none;
    EXPECT_FLOAT_EQ(none.GetLineWidth(), 1.0f);

    const ol::Rect area(0, 0, 100, 50, 1.0f, 0.0f, 0.5f);
    // The result is the overlap of the two areas. In x it runs from max(0, 10) = 10 to min(100,
    // 210) = 100, and in y from max(0, -5) = 0 to min(50, 15) = 15, which gives a size of 90 by
    // 15.
    const ol::Rect clipped = area.ClippedTo(ol::Rect(10, -5, 200, 20, 1.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(clipped.pos.x, 10.0f);
    EXPECT_FLOAT_EQ(clipped.pos.y, 0.0f);
    EXPECT_FLOAT_EQ(clipped.size.x, 90.0f);
    EXPECT_FLOAT_EQ(clipped.size.y, 15.0f);
}

}  // namespace
