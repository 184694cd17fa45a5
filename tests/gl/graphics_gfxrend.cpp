// Immediate-mode primitives: geometry by GL feedback (vertex counts, positions, colours),
// areas by pixels, the state they leave, and the walks that must end whatever they are given.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "GfxRend.h"
#include "Geometry.h"
#include "Settings.h"
#include "Setup.h"
#include "TestSupport.h"

using ol::GfxRend;
using ol::Rgba;

namespace {

// Float precision on purpose: 2 * kPi is the limit that StepsBelow compares with a running float
// sum.
constexpr float kPi = 3.14159265358979f;

// --- Feedback -------------------------------------------------------------------------------

using Vertex = olt::FeedbackVertex;
using Primitive = olt::FeedbackPrimitive;

// Runs draw in feedback mode and returns what OpenGL would have rasterised.
std::vector<Primitive> Feedback(const std::function<void()>& draw, size_t room = 1 << 23) {
    // room goes straight through to CaptureFeedback. The default of 1 << 23 serves ordinary
    // shapes; the tests with huge radii and ranges pass 1 << 24, since they may return tens of
    // thousands of primitives.
    return olt::CaptureFeedback(draw, room);
}

// Flattens the primitives in drawing order, so a corner shared by two triangles appears twice.
// With no primitives the result is empty and a loop of checks over it passes without checking,
// which is why several tests assert that prims is not empty first.
std::vector<Vertex> AllVertices(const std::vector<Primitive>& prims) {
    std::vector<Vertex> all;
    for (const Primitive& p : prims) all.insert(all.end(), p.v.begin(), p.v.end());
    return all;
}

// Tokens arrive as floats holding small whole numbers, so comparing them exactly is sound. Lines
// come under two tokens, GL_LINE_TOKEN and GL_LINE_RESET_TOKEN, and a caller counting segments has
// to add both.
size_t CountTokens(const std::vector<Primitive>& prims, GLfloat token) {
    size_t n = 0;
    for (const Primitive& p : prims) n += (p.token == token);
    return n;
}

// The tolerance applies to x and y separately, so the accepted area is a square of side 2 * tol
// around the point, not a circle.
bool HasVertexNear(const std::vector<Primitive>& prims, float x, float y, float tol = 0.01f) {
    for (const Vertex& v : AllVertices(prims))
        if (std::fabs(v.x - x) < tol && std::fabs(v.y - y) < tol) return true;
    return false;
}

// The number of angles 0, inc, 2 inc, ... (a float sum) below the limit.
int StepsBelow(float limit, float inc) {
    // inc must be positive, or the loop would not end. The angle is summed rather than computed as
    // limit / inc, so rounding builds up as in a walk that adds its step. For radius 50 the step
    // is about 0.0400, and 2 pi / 0.0400 is about 157.07: angles 0 to 157 steps lie below the
    // limit, giving 158.
    int n = 0;
    for (float a = 0.0f; a < limit; a += inc) ++n;
    return n;
}

// --- Pixels ---------------------------------------------------------------------------------

bool Lit(int x, int y) {
    // Lit wants every channel above 200 and Dark every channel below 30. A grey of 100 is neither,
    // so a half-covered edge pixel fails both checks and !Lit cannot stand in for Dark.
    const olt::Pixel p = olt::ReadBackPixel(x, y);
    return p.r > 200 && p.g > 200 && p.b > 200;
}
bool Dark(int x, int y) {
    const olt::Pixel p = olt::ReadBackPixel(x, y);
    return p.r < 30 && p.g < 30 && p.b < 30;
}

// Gives each test a fresh black 1024 x 768 screen, and afterwards checks that its drawing raised
// no OpenGL error. Tests that need no OpenGL context use plain TEST instead.
class GfxRendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here makes GoogleTest skip the test body, so no drawing is tried without
        // a screen. The program is set up before the screen.
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
        ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
        // The Dark checks rely on this: without it, pixels from an earlier test could still be
        // lit.
        ol::Canvas::Fill(Rgba::BLACK);
    }
    // Reading the error also clears it, so an error the test body has already fetched does not
    // fail here.
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// --- Helpers (no screen needed) -------------------------------------------------------------

TEST(GfxRendHelpersTest, ColoursSpreadByLength) {
    // The segments are 10 and 20 long, 30 in all, so the middle point lies at 10 / 30 of the way
    // and gets a third of white. Spreading by index would give it one half.
    const float xs[] = {0, 10, 30}, ys[] = {0, 0, 0};
    Rgba* c = GfxRend::GenerateColors(xs, ys, 3, Rgba::BLACK, Rgba::WHITE);
    // Fatal, because the array is read next. The caller owns it and must release it with delete[].
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c[0].r, 0.0f);
    EXPECT_FLOAT_EQ(c[1].g, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(c[2].b, 1.0f);
    EXPECT_FLOAT_EQ(c[2].a, 1.0f);
    delete[] c;

    // A count of zero or less allocates nothing, so these results need no delete[].
    EXPECT_EQ(GfxRend::GenerateColors(xs, ys, 0, Rgba::BLACK, Rgba::WHITE), nullptr);
    EXPECT_EQ(GfxRend::GenerateColors(xs, ys, -4, Rgba::BLACK, Rgba::WHITE), nullptr);

    // Coinciding points have no length to spread over: evenly by index, never NaN.
    const float same[] = {5, 5, 5};
    // The total length is 0 here, and dividing by it would give 0 / 0. By index the shares are 0 /
    // 2, 1 / 2 and 2 / 2.
    c = GfxRend::GenerateColors(same, same, 3, Rgba::BLACK, Rgba::WHITE);
    EXPECT_FLOAT_EQ(c[0].r, 0.0f);
    EXPECT_FLOAT_EQ(c[1].r, 0.5f);
    EXPECT_FLOAT_EQ(c[2].r, 1.0f);
    delete[] c;
    // A single point has neither length nor a second index to divide by; it takes the first
    // colour.
    c = GfxRend::GenerateColors(same, same, 1, Rgba::BLACK, Rgba::WHITE);
    EXPECT_FLOAT_EQ(c[0].r, 0.0f);
    delete[] c;
}

TEST(GfxRendHelpersTest, AngleStepIsPositiveOrNaN) {
    const float cap = static_cast<float>(ol::MAX_CIRCLE_ANGLE_INCREMENT);
    // The step is 2 * asin(1 / radius) / accuracy: about 0.2003 radians for radius 10 at accuracy
    // 1, and twice that at accuracy 0.5.
    EXPECT_FLOAT_EQ(GfxRend::GetAngleIncrement(10, 1), static_cast<float>(2.0 * std::asin(0.1)));
    EXPECT_FLOAT_EQ(GfxRend::GetAngleIncrement(10, 0.5f),
                    static_cast<float>(4.0 * std::asin(0.1)));
    // Uncapped this would be 4 * asin(1), a full turn in one step. On the next line the accuracy
    // of 0 would make the step infinite, and the cap applies there too.
    EXPECT_FLOAT_EQ(GfxRend::GetAngleIncrement(1, 0.5f), cap);
    EXPECT_FLOAT_EQ(GfxRend::GetAngleIncrement(100, 0), cap);
    // 1 / 0.5 is 2, outside the domain of asin. The NaN is kept rather than replaced; a loop that
    // adds it and tests angle < limit stops after one pass, since comparisons with NaN are false.
    EXPECT_TRUE(std::isnan(GfxRend::GetAngleIncrement(0.5f, 1)));
    // A negative radius steps as its size; a negative accuracy never makes the step negative.
    EXPECT_EQ(GfxRend::GetAngleIncrement(-10, 1), GfxRend::GetAngleIncrement(10, 1));
    EXPECT_FLOAT_EQ(GfxRend::GetAngleIncrement(10, -1), cap);
}

// --- Feedback -------------------------------------------------------------------------------

TEST_F(GfxRendTest, PointsAndLines) {
    auto prims = Feedback([] { GfxRend::Point(10, 20, Rgba::WHITE); });
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].token, GL_POINT_TOKEN);
    // Half a pixel is added, which puts the point on the centre of pixel (10, 20) instead of on
    // its corner.
    EXPECT_FLOAT_EQ(prims[0].v[0].x, 10.5f);
    EXPECT_FLOAT_EQ(prims[0].v[0].y, 20.5f);

    prims = Feedback([] { GfxRend::LineGradient(100, 100, 200, 150, Rgba::RED, Rgba::BLUE, 3); });
    ASSERT_EQ(prims.size(), 1u);
    ASSERT_EQ(prims[0].v.size(), 2u);
    EXPECT_FLOAT_EQ(prims[0].v[0].x, 100.0f);
    EXPECT_FLOAT_EQ(prims[0].v[0].r, 1.0f);
    EXPECT_FLOAT_EQ(prims[0].v[1].y, 150.0f);
    EXPECT_FLOAT_EQ(prims[0].v[1].b, 1.0f);
    // Drawing in feedback mode still changes OpenGL state, so the width of 3 is in force here, and
    // LineGradient leaves it set after the call.
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 3.0f);

    // A width OpenGL refuses leaves the width as it was and no error behind.
    GfxRend::Line(0, 0, 10, 10, Rgba::WHITE, 0.0f);
    // glLineWidth(0) would raise GL_INVALID_VALUE. The 3 is still the one LineGradient set, and
    // TearDown would report an error left behind.
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 3.0f);

    prims = Feedback([] { GfxRend::TriangleOutline(10, 10, 50, 10, 30, 40, Rgba::WHITE, 1); });
    EXPECT_EQ(prims.size(), 3u);

    // Gradient rectangle: each corner takes its colour.
    const Rgba cols[4] = {Rgba::RED, Rgba::GREEN, Rgba::BLUE, Rgba::WHITE};
    prims = Feedback([&] { GfxRend::RectGradient(100, 200, 40, 20, cols); });
    for (const Vertex& v : AllVertices(prims)) {
        // The rectangle spans 100 to 140 by 200 to 220, so comparing with its centre (120, 210)
        // tells which corner a vertex is. The colours run clockwise from the top left: 0 top left,
        // 1 top right, 2 bottom right, 3 bottom left.
        const bool left = v.x < 120, top = v.y < 210;
        const Rgba& want = top ? (left ? cols[0] : cols[1]) : (left ? cols[3] : cols[2]);
        EXPECT_FLOAT_EQ(v.r, want.r);
        EXPECT_FLOAT_EQ(v.g, want.g);
        EXPECT_FLOAT_EQ(v.b, want.b);
    }
}

TEST_F(GfxRendTest, CircleOutlineThinLoopsThickBand) {
    const float inc = GfxRend::GetAngleIncrement(50, 1);
    auto prims = Feedback([] { GfxRend::CircleOutline(200, 200, 50, Rgba::WHITE, 1, 1); });
    // A closed loop has as many segments as corners, so the count equals the number of angles
    // below a full turn, 158 for this radius.
    EXPECT_EQ(CountTokens(prims, GL_LINE_TOKEN) + CountTokens(prims, GL_LINE_RESET_TOKEN),
              static_cast<size_t>(StepsBelow(2 * kPi, inc)));
    for (const Vertex& v : AllVertices(prims))
        EXPECT_NEAR(std::hypot(v.x - 200, v.y - 200), 50.0f, 1e-3f);

    glLineWidth(1.0f);
    // The width reaches to each side of the radius: 50 - 3 = 47 and 50 + 3 = 53, a band 6 pixels
    // across made of filled polygons instead of lines.
    prims = Feedback([] { GfxRend::CircleOutline(200, 200, 50, Rgba::WHITE, 3, 1); });
    EXPECT_EQ(CountTokens(prims, GL_POLYGON_TOKEN), prims.size());
    for (const Vertex& v : AllVertices(prims)) {
        const float d = std::hypot(v.x - 200, v.y - 200);
        EXPECT_TRUE(std::fabs(d - 47) < 1e-3f || std::fabs(d - 53) < 1e-3f) << d;
    }

    // Feedback mode writes no pixels, so the circle is drawn again for the pixel checks. Measured
    // at pixel centres, 251 and 148 lie 51.5 from the centre, inside the band; 244 lies at 44.5
    // and 255 at 55.5, outside it.
    GfxRend::CircleOutline(200, 200, 50, Rgba::WHITE, 3, 1);
    EXPECT_TRUE(Lit(251, 200));
    EXPECT_TRUE(Lit(148, 200));
    EXPECT_TRUE(Dark(244, 200));
    EXPECT_TRUE(Dark(255, 200));
    EXPECT_TRUE(Dark(200, 200));
}

TEST_F(GfxRendTest, EllipsesStepByTheSmallerRadius) {
    // Radius 10 gives a step of about 0.2003 and so 32 triangles. Stepping by the radius of 100
    // would give a step of about 0.02 and 315 of them, as for the round ellipse below.
    const float thin = GfxRend::GetAngleIncrement(10, 1);
    auto prims = Feedback([] { GfxRend::Ellipse(300, 300, 100, 10, Rgba::WHITE, 0, 1); });
    // A fan: the centre, the rim below 2 pi, the closing rim point: one triangle per step.
    EXPECT_EQ(prims.size(), static_cast<size_t>(StepsBelow(2 * kPi, thin)));
    EXPECT_TRUE(HasVertexNear(prims, 400, 300, 1e-3f));
    const auto round = Feedback([] { GfxRend::Ellipse(300, 300, 100, 100, Rgba::WHITE, 0, 1); });
    EXPECT_GT(round.size(), 3 * prims.size());

    // Turned a quarter clockwise: the long axis is vertical.
    GfxRend::Ellipse(300, 300, 100, 10, Rgba::WHITE, kPi / 2, 1);
    EXPECT_TRUE(Lit(300, 390));
    EXPECT_TRUE(Lit(300, 210));
    EXPECT_TRUE(Dark(390, 300));

    // Narrower than one step: the gradient slice draws nothing, the plain slice a wedge.
    const float span = thin / 2;
    // Half a step wide, the slice has no room for a full step, and both gradient overloads leave
    // it out.
    prims = Feedback([&] {
        GfxRend::EllipseSliceGradient(300, 300, 100, 10, Rgba::WHITE, Rgba::RED, 0, span, 0, 1);
    });
    EXPECT_TRUE(prims.empty());
    prims = Feedback([&] {
        GfxRend::EllipseSliceGradient(300, 300, 100, 10, Rgba::WHITE, Rgba::RED, Rgba::BLUE,
                                      Rgba::GREEN, 0, span, 0, 1);
    });
    EXPECT_TRUE(prims.empty());
    prims = Feedback([&] { GfxRend::EllipseSlice(300, 300, 100, 10, Rgba::WHITE, 0, span, 0, 1); });
    EXPECT_EQ(prims.size(), 1u);

    // Four colours: the rim colour runs from c2 at lo to c4 at hi.
    prims = Feedback([&] {
        // Start 0 with span -pi / 2 covers 0 to pi / 2, from start to start minus span. With y
        // growing downwards, the rim runs from (350, 300) at the right to (300, 350) at the
        // bottom.
        GfxRend::EllipseSliceGradient(300, 300, 50, 50, Rgba::WHITE, Rgba::RED, Rgba::WHITE,
                                      Rgba::BLUE, 0, -kPi / 2, 0, 1);
    });
    ASSERT_FALSE(prims.empty());
    // The colour checks below run only at the two rim ends. Without these flags the test would
    // pass if neither end were drawn.
    bool sawRed = false, sawBlue = false;
    for (const Vertex& v : AllVertices(prims)) {
        if (std::fabs(v.x - 350) < 1e-3f && std::fabs(v.y - 300) < 1e-3f) {
            sawRed = true;
            EXPECT_FLOAT_EQ(v.r, 1.0f);
        }
        if (std::fabs(v.x - 300) < 1e-3f && std::fabs(v.y - 350) < 1e-3f) {
            sawBlue = true;
            EXPECT_FLOAT_EQ(v.b, 1.0f);
            EXPECT_NEAR(v.r, 0.0f, 1e-6f);
        }
    }
    EXPECT_TRUE(sawRed && sawBlue);

    // Outline: a band from the radii - lw to the radii + lw.
    prims = Feedback([] { GfxRend::EllipseOutline(300, 300, 60, 30, Rgba::WHITE, 0, 2, 1); });
    // On the long axis the radius is 60 and the width 2, so the band's edges cross it at 300 + 58
    // and 300 + 62.
    EXPECT_TRUE(HasVertexNear(prims, 358, 300, 1e-3f));
    EXPECT_TRUE(HasVertexNear(prims, 362, 300, 1e-3f));
    EXPECT_EQ(CountTokens(prims, GL_POLYGON_TOKEN), prims.size());
}

TEST_F(GfxRendTest, ThickStripsKeepTheirWidth) {
    // Straight on: the band from y - 2 to y + 2 along the whole length.
    const float sx[] = {100, 110, 120}, sy[] = {100, 100, 100};
    auto prims = Feedback([&] { GfxRend::LineStrip(sx, sy, 3, Rgba::WHITE, 2); });
    ASSERT_FALSE(prims.empty());
    for (const Vertex& v : AllVertices(prims)) {
        EXPECT_TRUE(std::fabs(v.y - 98) < 1e-4f || std::fabs(v.y - 102) < 1e-4f) << v.y;
        // The ends are cut off square at the first and last point; the hundredth allows for
        // rounding, not for a cap.
        EXPECT_TRUE(v.x > 99.99f && v.x < 120.01f) << v.x;
    }

    // A right-angle corner is mitred; the end is square along the last segment.
    const float cx[] = {100, 110, 110}, cy[] = {100, 100, 110};
    prims = Feedback([&] { GfxRend::LineStrip(cx, cy, 3, Rgba::WHITE, 2); });
    // The start is square at y 98 and 102. At the corner (110, 100) the band edges meet at (112,
    // 98) outside and (108, 102) inside, and the end reaches x = 112 at y = 110.
    EXPECT_TRUE(HasVertexNear(prims, 100, 98));
    EXPECT_TRUE(HasVertexNear(prims, 112, 98));
    EXPECT_TRUE(HasVertexNear(prims, 108, 102));
    EXPECT_TRUE(HasVertexNear(prims, 112, 110));

    // Per-point colours.
    const Rgba cols[3] = {Rgba::RED, Rgba::GREEN, Rgba::BLUE};
    prims = Feedback([&] { GfxRend::LineStripGradient(sx, sy, 3, cols, 2); });
    for (const Vertex& v : AllVertices(prims)) {
        // On a straight strip both band vertices share the x of their point, so x = 100, 110 and
        // 120 map back to colours 0, 1 and 2.
        const int i = static_cast<int>(std::lround((v.x - 100) / 10));
        EXPECT_FLOAT_EQ(v.r, cols[i].r);
        EXPECT_FLOAT_EQ(v.g, cols[i].g);
    }

    // Turning straight back has no finite mitre: the band stays near the points.
    const float bx[] = {100, 130, 100}, by[] = {100, 100, 100};
    prims = Feedback([&] { GfxRend::LineStrip(bx, by, 3, Rgba::WHITE, 2); });
    ASSERT_FALSE(prims.empty());
    // The limits leave 3 pixels around the points, for a band of 2 to each side. A mitre computed
    // for a full turn back would divide by zero, so the check for finite values comes first.
    for (const Vertex& v : AllVertices(prims)) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        EXPECT_TRUE(v.x > 97 && v.x < 133 && v.y > 97 && v.y < 103) << v.x << ", " << v.y;
    }

    // A repeated first point still gives the band its direction.
    const float dx[] = {100, 100, 140}, dy[] = {300, 300, 300};
    // The first segment has length 0 and therefore no direction of its own; the band must take it
    // from the next distinct point. It then covers y 297 to 303.
    GfxRend::LineStrip(dx, dy, 3, Rgba::WHITE, 3);
    EXPECT_TRUE(Lit(120, 300));
    EXPECT_TRUE(Lit(120, 298));
    EXPECT_TRUE(Dark(120, 305));

    // Fewer than two distinct points: nothing, and the texturing state untouched.
    glDisable(GL_TEXTURE_2D);
    // A strip that draws sets texturing to match the settings, so the test for too few points has
    // to come before any state change.
    EXPECT_TRUE(Feedback([&] { GfxRend::LineStrip(sx, sy, 1, Rgba::WHITE, 2); }).empty());
    EXPECT_TRUE(Feedback([&] { GfxRend::LineStrip(sx, sy, 0, Rgba::WHITE, 2); }).empty());
    EXPECT_TRUE(Feedback([&] { GfxRend::LineStripGradient(sx, sy, -1, Rgba::RED, Rgba::BLUE, 2); })
                    .empty());
    // Used for both x and y, this gives three points at (7, 7): enough by count, but with no
    // direction for a band.
    const float px[] = {7, 7, 7};
    EXPECT_TRUE(Feedback([&] { GfxRend::LineStrip(px, px, 3, Rgba::WHITE, 2); }).empty());
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(GfxRendTest, SoftEdgesFadeToTheEdgeColours) {
    const float xs[] = {100, 150, 200}, ys[] = {100.0f, 100.0f, 100.0f};
    const auto prims = Feedback([&] {
        GfxRend::LineStripGradient(xs, ys, 3, Rgba::WHITE, Rgba::WHITE, Rgba::INVISIBLE,
                                   Rgba::INVISIBLE, 4);
    });
    EXPECT_EQ(CountTokens(prims, GL_POLYGON_TOKEN), prims.size());
    for (const Vertex& v : AllVertices(prims)) {
        // The band has three rows of vertices: the centre line at y = 100 with alpha 1, and the
        // edges at 96 and 104, where INVISIBLE gives alpha 0.
        const bool centre = std::fabs(v.y - 100) < 1e-4f;
        EXPECT_FLOAT_EQ(v.a, centre ? 1.0f : 0.0f) << v.x << ", " << v.y;
    }
    GfxRend::LineStripGradient(xs, ys, 3, Rgba::WHITE, Rgba::WHITE, Rgba::INVISIBLE,
                               Rgba::INVISIBLE, 4);
    // Colour and alpha both fade from the centre line (t = 1) to the edge (t = 0), so over
    // black each pixel shows t * t: t = 0.875 half a pixel off the line, 0.125 at 3.5 pixels.
    const olt::Pixel centre = olt::ReadBackPixel(125, 100), edge = olt::ReadBackPixel(125, 103);
    // 0.875 * 0.875 * 255 is about 195, and 0.125 * 0.125 * 255 is about 4. A fade of alpha alone
    // would show about 223 and 32, outside both tolerances.
    EXPECT_NEAR(centre.r, 195, 6);
    EXPECT_NEAR(edge.r, 4, 4);
    EXPECT_TRUE(Dark(125, 105));
}

TEST_F(GfxRendTest, FillsRingsSlicesAndArcsByPixels) {
    GfxRend::Rect(20, 20, 30, 10, Rgba::WHITE);
    // The rectangle covers columns 20 to 49 and rows 20 to 29: its far edges at 50 and 30 are
    // excluded, so neighbours that share an edge do not overlap.
    EXPECT_TRUE(Lit(20, 20));
    EXPECT_TRUE(Lit(49, 29));
    EXPECT_TRUE(Dark(50, 25));
    EXPECT_TRUE(Dark(35, 30));

    // The outline lies outside the rectangle.
    GfxRend::RectOutline(100, 10, 100, 50, Rgba::WHITE, 1);
    // The rectangle itself spans 100 to 200 by 10 to 60. With width 1 the frame takes columns 99
    // and 200 and rows 9 and 60, corners included, while (100, 10), the first pixel inside, stays
    // black.
    EXPECT_TRUE(Lit(99, 9));
    EXPECT_TRUE(Lit(200, 60));
    EXPECT_TRUE(Lit(150, 9));
    EXPECT_TRUE(Lit(99, 30));
    EXPECT_TRUE(Dark(100, 10));
    EXPECT_TRUE(Dark(150, 35));
    EXPECT_TRUE(Dark(201, 30));

    const float tx[] = {300, 340, 300}, ty[] = {20, 20, 60};
    GfxRend::Polygon(tx, ty, 3, Rgba::WHITE);
    // The long side is the line x + y = 360. (305, 25) sums to 330 and lies inside, (335, 55) sums
    // to 390 and lies beyond it.
    EXPECT_TRUE(Lit(305, 25));
    EXPECT_TRUE(Dark(335, 55));

    GfxRend::Disk(200, 200, 20, 40, Rgba::WHITE, 1);
    EXPECT_TRUE(Lit(230, 200));
    EXPECT_TRUE(Lit(200, 230));
    EXPECT_TRUE(Lit(170, 200));
    EXPECT_TRUE(Dark(200, 200));
    EXPECT_TRUE(Dark(245, 200));

    GfxRend::DiskGradient(400, 200, 20, 40, Rgba::RED, Rgba::BLUE, 1);
    // The pixels lie 22.5 and 38.5 from the centre, close to the inner and outer radius but not on
    // them, so the test compares the channels instead of expecting pure red or blue.
    const olt::Pixel inner = olt::ReadBackPixel(422, 200), outer = olt::ReadBackPixel(438, 200);
    EXPECT_GT(inner.r, inner.b);
    EXPECT_GT(outer.b, outer.r);

    // (start pi/2, span pi/2) covers 0 .. pi/2: clockwise from +x to +y, the lower right.
    GfxRend::Slice(600, 200, 50, kPi / 2, kPi / 2, Rgba::WHITE, 1);
    EXPECT_TRUE(Lit(620, 220));
    EXPECT_TRUE(Dark(620, 180));
    EXPECT_TRUE(Dark(580, 220));

    GfxRend::Arc(800, 200, 20, 40, 0, -kPi / 2, Rgba::WHITE, 1);
    // Start 0 with a negative span covers the lower right quarter. (821, 221) is about 30 from the
    // centre, in mid-band; (805, 205) falls in the hole, and the last two pixels lie in other
    // quarters.
    EXPECT_TRUE(Lit(821, 221));
    EXPECT_TRUE(Dark(805, 205));
    EXPECT_TRUE(Dark(821, 179));
    EXPECT_TRUE(Dark(770, 200));

    // Arc gradient: inner and outer colours on every quad, the closing one included.
    const auto prims = Feedback([] {
        GfxRend::ArcGradient(800, 400, 20, 40, 0, 1, Rgba::RED, Rgba::BLUE, 1);
    });
    for (const Vertex& v : AllVertices(prims)) {
        // Vertices lie at radius 20 or 40, so 30 separates the inner from the outer ones.
        const float d = std::hypot(v.x - 800, v.y - 400);
        EXPECT_FLOAT_EQ(v.r, d < 30 ? 1.0f : 0.0f);
    }
    // The arc covers -1 to 0. Its range is not a whole number of steps, so an outer vertex exactly
    // at angle -1 shows that the band reaches the end of the range.
    EXPECT_TRUE(HasVertexNear(prims, 800 + 40 * std::cos(-1.0f), 400 + 40 * std::sin(-1.0f),
                              1e-3f));

    GfxRend::CircleGradient(600, 500, 30, Rgba::WHITE, Rgba::BLACK, 1);
    EXPECT_TRUE(Lit(600, 500));
    // At 28.5 of 30 the gradient is about 95 percent of the way to black, leaving a value near 13,
    // below the limit of 30.
    EXPECT_TRUE(Dark(628, 500));
}

// Radii, accuracies and ranges that would make a walk endless or huge still end, and a
// negative radius draws the circle turned half a turn.
TEST_F(GfxRendTest, EveryCurveWalkEnds) {
    GfxRend::Circle(400, 500, -30, Rgba::WHITE, 1);
    EXPECT_TRUE(Lit(400, 500));
    EXPECT_TRUE(Lit(425, 500));
    EXPECT_TRUE(Dark(435, 500));

    // A negative accuracy gives the capped step, the coarsest there is, so the circle becomes a
    // polygon of a few triangles rather than a walk that goes backwards.
    const size_t coarse =
        Feedback([] { GfxRend::Circle(400, 500, 30, Rgba::WHITE, -1); }).size();
    EXPECT_GE(coarse, 5u);
    EXPECT_LE(coarse, 8u);

    // The plain step would be 2e-8, over 300 million steps for a turn. Near angle 1 it is also
    // smaller than the gap between floats, about 1.2e-7, so adding it would leave the angle
    // unchanged and the walk would hang.
    const auto huge = Feedback([] { GfxRend::Circle(0, 0, 1e8f, Rgba::WHITE, 1); }, 1 << 24);
    EXPECT_GT(huge.size(), 1000u);
    EXPECT_LT(huge.size(), 70000u);

    // At angles near 1e9 neighbouring floats are 64 apart, and a step of about 0.1 is lost in the
    // sum. This arc has an enormous range; the slice below has a modest one, 100, but lies just as
    // far out.
    const auto wide =
        Feedback([] { GfxRend::Arc(400, 400, 20, 40, 0, 1e9f, Rgba::WHITE, 1); }, 1 << 24);
    EXPECT_LT(wide.size(), 140000u);
    const auto far =
        Feedback([] { GfxRend::Slice(400, 400, 20, 1e9f, 100.0f, Rgba::WHITE, 1); }, 1 << 24);
    EXPECT_LT(far.size(), 70000u);

    // A radius below 1 takes one step.
    const auto tiny = Feedback([] { GfxRend::Circle(400, 400, 0.5f, Rgba::WHITE, 1); });
    // The step is NaN here, as in AngleStepIsPositiveOrNaN, so the walk ends after its first pass
    // with one triangle at most.
    EXPECT_LE(tiny.size(), 1u);
}

TEST_F(GfxRendTest, EveryPrimitiveLeavesTexturingAsTheSettingsWant) {
    const float xs[] = {10, 50, 90}, ys[] = {10, 40, 10};
    const Rgba cols[4] = {Rgba::RED, Rgba::GREEN, Rgba::BLUE, Rgba::WHITE};
    const Rgba c = Rgba::WHITE;
    // One entry for each overload and each branch that draws differently, such as CircleOutline
    // with widths 1 and 4. The lambdas hold references to the arrays above, so they must run
    // within this test. A new primitive belongs in this list; a failure reports its position,
    // counted from 0.
    const std::vector<std::function<void()>> draws = {
        [&] { GfxRend::Point(5, 5, c); },
        [&] { GfxRend::Line(0, 0, 9, 9, c, 1); },
        [&] { GfxRend::LineGradient(0, 0, 9, 9, c, c, 1); },
        [&] { GfxRend::LineStrip(xs, ys, 3, c, 2); },
        [&] { GfxRend::LineStripGradient(xs, ys, 3, cols, 2); },
        [&] { GfxRend::LineStripGradient(xs, ys, 3, c, c, 2); },
        [&] { GfxRend::LineStripGradient(xs, ys, 3, c, c, c, c, 2); },
        [&] { GfxRend::Triangle(0, 0, 9, 0, 0, 9, c); },
        [&] { GfxRend::TriangleOutline(0, 0, 9, 0, 0, 9, c, 1); },
        [&] { GfxRend::TriangleGradient(0, 0, 9, 0, 0, 9, cols); },
        [&] { GfxRend::Rect(0, 0, 9, 9, c); },
        [&] { GfxRend::RectOutline(0, 0, 9, 9, c, 2); },
        [&] { GfxRend::RectGradient(0, 0, 9, 9, cols); },
        [&] { GfxRend::Polygon(xs, ys, 3, c); },
        [&] { GfxRend::PolygonOutline(xs, ys, 3, c, 1); },
        [&] { GfxRend::PolygonGradient(xs, ys, 3, cols); },
        [&] { GfxRend::Circle(50, 50, 20, c, 1); },
        [&] { GfxRend::CircleGradient(50, 50, 20, c, c, 1); },
        [&] { GfxRend::CircleOutline(50, 50, 20, c, 1, 1); },
        [&] { GfxRend::CircleOutline(50, 50, 20, c, 4, 1); },
        [&] { GfxRend::Disk(50, 50, 10, 20, c, 1); },
        [&] { GfxRend::DiskGradient(50, 50, 10, 20, c, c, 1); },
        [&] { GfxRend::Slice(50, 50, 20, 0, 1, c, 1); },
        [&] { GfxRend::SliceGradient(50, 50, 20, 0, 1, c, c, 1); },
        [&] { GfxRend::Arc(50, 50, 10, 20, 0, 1, c, 1); },
        [&] { GfxRend::ArcGradient(50, 50, 10, 20, 0, 1, c, c, 1); },
        [&] { GfxRend::Ellipse(50, 50, 20, 10, c, 0.3f, 1); },
        [&] { GfxRend::EllipseSlice(50, 50, 20, 10, c, 0, 1, 0.3f, 1); },
        [&] { GfxRend::EllipseOutline(50, 50, 20, 10, c, 0.3f, 2, 1); },
        [&] { GfxRend::EllipseGradient(50, 50, 20, 10, c, c, 0.3f, 1); },
        [&] { GfxRend::EllipseSliceGradient(50, 50, 20, 10, c, c, 0, 1, 0.3f, 1); },
        [&] { GfxRend::EllipseSliceGradient(50, 50, 20, 10, c, c, c, c, 0, 1, 0.3f, 1); },
    };
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    for (size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE("draw #" + std::to_string(i));
        // The setting is changed first and the OpenGL flag is then forced to the opposite, so the
        // flag can be right afterwards only if the draw itself put it right. The second half does
        // the same the other way round.
        ol::Settings::SetTextureMapping(true);
        glDisable(GL_TEXTURE_2D);
        draws[i]();
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        ol::Settings::SetTextureMapping(false);
        glEnable(GL_TEXTURE_2D);
        draws[i]();
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        // Compared exactly: a primitive that turns its shape, such as an ellipse at 0.3, has to
        // restore the saved matrix, since turning back by the same angle could leave rounding
        // errors.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(after[k], before[k]);
        // Checked after each pair of draws so that a failure names the primitive; TearDown could
        // name only the test.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GfxRendTest, ScreenAndErrors) {
    GfxRend::FillScreen(Rgba::RED);
    const olt::Pixel p = olt::ReadBackPixel(500, 400);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    GfxRend::RefreshScreen();

    // The log already holds lines from earlier work, so the checks count from its present length.
    const size_t before = olt::ReadLines("layer.log").size();
    EXPECT_EQ(GfxRend::ErrorString(), nullptr);
    std::vector<std::string> lines = olt::ReadLines("layer.log");
    // Fatal, because the next lines index the two new entries.
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], "Retrieving error");
    EXPECT_EQ(lines[before + 1], "Done... Got: 0");

    // 0x1234 is no OpenGL capability, so this raises GL_INVALID_ENUM, which is 1280 in the log.
    // ErrorString fetches the error and so clears it, which lets TearDown find none.
    glEnable(0x1234);
    const char* error = GfxRend::ErrorString();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "GL_INVALID_ENUM");
    lines = olt::ReadLines("layer.log");
    EXPECT_EQ(lines.back(), "Done... Got: 1280");
}

}  // namespace
