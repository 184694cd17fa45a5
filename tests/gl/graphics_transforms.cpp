/*
 * Checks the layer's global transform by reading back OpenGL's modelview matrix and stack depth
 * after Transforms setters run, and its tint and channel colours by reading back pixels and the
 * current colour. Expected works out on its own where a point should land, Mapped reads where the
 * matrix really sends it, and ExpectMapping compares the two. A stack depth of 2 means the one
 * global matrix is pushed, and 1 means it is not. The fixture brings the screen up before each
 * test; the last test goes without it because its setters must run between program and screen
 * set-up.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Canvas.h"
#include "Rgba.h"
#include "Setup.h"
#include "TestSupport.h"
#include "Transforms.h"

using ol::Transforms;

namespace {

class TransformsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
        ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
    }
};

int ModelviewDepth() {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

struct Point {
    double x, y;
};

// Where the current modelview matrix sends (x, y, 0).
Point Mapped(double x, double y) {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // OpenGL stores matrices column by column, so m[12] and m[13] hold the translation. With z = 0
    // the third column drops out.
    return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
}

// What the global transform should do to a point: stretch about the screen centre, rotate
// clockwise (y down) about the pivot, then move.
Point Expected(double x, double y, double tx, double ty, double angle, double px, double py,
               double sx, double sy) {
    // 512 and 384 are half of the 1024 by 768 screen. With sx = 2, x = 0 goes to 512 - 1024 =
    // -512.
    x = 512 + (x - 512) * sx;
    y = 384 + (y - 384) * sy;
    const double c = std::cos(angle), s = std::sin(angle);
    // With y down, a positive angle turns clockwise: for a quarter turn c = 0 and s = 1, so (612,
    // 384) about (512, 384) becomes (512, 484).
    const double rx = px + (x - px) * c - (y - py) * s;
    const double ry = py + (x - px) * s + (y - py) * c;
    return {rx + tx, ry + ty};
}

void ExpectMapping(double tx, double ty, double angle, double px, double py, double sx, double sy) {
    // The first three points do not lie on one line, so together they pin down the whole affine
    // map.
    for (const Point p : {Point{0, 0}, Point{1024, 0}, Point{100, 700}, Point{512, 384}}) {
        const Point got = Mapped(p.x, p.y);
        const Point want = Expected(p.x, p.y, tx, ty, angle, px, py, sx, sy);
        EXPECT_NEAR(got.x, want.x, 1e-3) << p.x << "," << p.y;
        EXPECT_NEAR(got.y, want.y, 1e-3) << p.x << "," << p.y;
    }
}

}  // namespace

TEST_F(TransformsTest, StretchKeepsTheScreenCentre) {
    Transforms::SetStretch(2, 2);
    // The screen set-up has already pushed the global matrix, so a setter must replace it; a
    // second push would show here as 3.
    EXPECT_EQ(ModelviewDepth(), 2);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2);
    EXPECT_FLOAT_EQ(m[5], 2);
    EXPECT_FLOAT_EQ(m[10], 0);  // z scale 0
    // 512 + (x - 512) * 2 is 2x - 512, and likewise 2y - 384 for y.
    EXPECT_FLOAT_EQ(m[12], -512);
    EXPECT_FLOAT_EQ(m[13], -384);
}

TEST_F(TransformsTest, PositiveRotationTurnsClockwiseAboutThePivot) {
    Transforms::SetRotation(static_cast<float>(M_PI / 2));
    // The pivot is the screen centre after set-up; a point right of it goes below it.
    const Point p = Mapped(612, 384);
    EXPECT_NEAR(p.x, 512, 1e-3);
    EXPECT_NEAR(p.y, 484, 1e-3);
    // Back to 0: no rotation remains, not even a rotation by 0.
    Transforms::SetRotation(0);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Indices 0, 5, 10 and 15 are the diagonal. The comparison is exact, and m[10] must be 1 here,
    // unlike the 0 that a stretch leaves.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST_F(TransformsTest, AnySequenceOfSettersLeavesOneMatrixBuiltFromTheLastValues) {
    const std::vector<std::function<void()>> steps = {
        [] { Transforms::SetPosition(30, -20); },
        [] { Transforms::SetRotation(0.5f); },
        [] { Transforms::SetStretch(1.5f, 0.75f); },
        [] { Transforms::SetRotationPivot(100, 200); },
        [] { Transforms::SetPosition(-7, 11); },
        [] { Transforms::ResetTransforms(); },
        [] { Transforms::ApplyTransforms(); },
        [] { Transforms::SetRotation(-1.25f); },
    };
    // Start the sequence at every step in turn.
    for (size_t start = 0; start < steps.size(); ++start) {
        SCOPED_TRACE(start);
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[(start + i) % steps.size()]();
            const int depth = ModelviewDepth();
            EXPECT_EQ(depth, Transforms::TransformationStored() ? 2 : 1);
        }
        // The sequence that starts at step 6 ends with ResetTransforms, which leaves depth 1, so
        // the matrix is put back before it is measured.
        Transforms::ApplyTransforms();
        ASSERT_EQ(ModelviewDepth(), 2);
        ExpectMapping(Transforms::GetX(), Transforms::GetY(), Transforms::GetRotation(),
                      Transforms::GetPivotX(), Transforms::GetPivotY(),
                      Transforms::GetXStretch(), Transforms::GetYStretch());
    }
    // Position and rotation each have two setters among the steps, so their final values depend on
    // the start. Pivot and stretch have one each and keep their values through the reset.
    Transforms::SetPosition(-7, 11);
    Transforms::SetRotation(-1.25f);
    EXPECT_EQ(ModelviewDepth(), 2);
    ExpectMapping(-7, 11, -1.25f, 100, 200, 1.5f, 0.75f);
}

TEST_F(TransformsTest, ResetTwicePopsOnce) {
    ASSERT_EQ(ModelviewDepth(), 2);
    Transforms::ResetTransforms();
    EXPECT_EQ(ModelviewDepth(), 1);
    // Popping the last matrix would raise a stack underflow, which glGetError below would report.
    Transforms::ResetTransforms();
    EXPECT_EQ(ModelviewDepth(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TransformsTest, TintOverBlack) {
    struct Case {
        ol::Rgba tint;
        ol::Rgba channels;
        int red;  // expected red byte, give or take one
    };
    // Over black, red is the tint's alpha times the channels' alpha times 255: 1.0 * 0.5 * 255 =
    // 127.5, hence 128 give or take one.
    const Case cases[] = {
        {ol::Rgba(1.0f, 0.0f, 0.0f, 0.5f), ol::Rgba::WHITE, 128},
        {ol::Rgba(1.0f, 0.0f, 0.0f, 1.0f), ol::Rgba(1.0f, 1.0f, 1.0f, 0.5f), 128},
        {ol::Rgba(1.0f, 0.0f, 0.0f, 1.0f), ol::Rgba::WHITE, 255},
        {ol::Rgba(1.0f, 0.0f, 0.0f, 0.0f), ol::Rgba::WHITE, 0},  // alpha 0: nothing drawn
        {ol::Rgba(1.0f, 0.0f, 0.0f, -1.0f), ol::Rgba::WHITE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tint.a);
        ol::Canvas::Fill(ol::Rgba::BLACK);
        Transforms::SetColorChannels(c.channels);
        Transforms::SetTintColor(c.tint);
        Transforms::ApplyTinting();
        for (const auto& xy : {std::pair<int, int>{0, 0}, {1023, 767}, {512, 300}}) {
            const olt::Pixel p = olt::ReadBackPixel(xy.first, xy.second);
            EXPECT_NEAR(p.r, c.red, 1);
            EXPECT_EQ(p.g, 0);
            EXPECT_EQ(p.b, 0);
        }
    }
}

TEST_F(TransformsTest, ChannelsMultiplyEverySelectedColour) {
    Transforms::SetColorChannels(ol::Rgba(1.0f, 1.0f, 1.0f, 0.5f));
    ol::Rgba::WHITE.Select();
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[1], 1);
    EXPECT_FLOAT_EQ(c[2], 1);
    EXPECT_FLOAT_EQ(c[3], 0.5f);
    // New channels replace the old ones: alpha comes out as 0.75 * 1, not 0.75 * 0.5, and red as
    // 0.5 * 0.5 = 0.25.
    Transforms::SetColorChannels(ol::Rgba(0.5f, 0.25f, 1.0f, 1.0f));
    ol::Rgba(0.5f, 1.0f, 0.5f, 0.75f).Select();
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    EXPECT_FLOAT_EQ(c[1], 0.25f);
    EXPECT_FLOAT_EQ(c[2], 0.5f);
    EXPECT_FLOAT_EQ(c[3], 0.75f);
}

// Set before the screen exists there is no matrix stack to push on: the values wait for the
// screen, which builds the one global matrix from them without a stack error.
TEST(TransformsBeforeTheScreen, ValuesSetEarlyAreAppliedByTheScreenSetUp) {
    ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    Transforms::SetPosition(10.0f, 20.0f);
    Transforms::SetStretch(2.0f, 2.0f);
    EXPECT_FALSE(Transforms::TransformationStored());
    ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(Transforms::TransformationStored());
    EXPECT_EQ(ModelviewDepth(), 2);
    const Point p = Mapped(100, 50);
    // The stretch takes (100, 50) to (-312, -284), and the move then gives (-302, -264).
    const Point e = Expected(100, 50, 10, 20, 0, 512, 384, 2, 2);
    EXPECT_NEAR(p.x, e.x, 1e-3);
    EXPECT_NEAR(p.y, e.y, 1e-3);
    Transforms::ResetTransforms();
    EXPECT_EQ(ModelviewDepth(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
