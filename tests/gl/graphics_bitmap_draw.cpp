// Drawing bitmaps, checked by pixels on a four-quadrant image (40 x 20: red top-left, green
// top-right, blue bottom-left, white bottom-right), on both texture layouts.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "Bitmap.h"
#include "Canvas.h"
#include "Settings.h"
#include "TextureInfo.h"
#include "Transforms.h"
#include "graphics_texture_support.h"

using ol::Bitmap;

namespace {

// Used for the quarter turns, where the sine and cosine are near enough to 1 and 0 for whole-pixel
// checks.
constexpr float kPi = 3.14159265358979f;

// The order matters: each value is the row of the table in Shows() that holds its red, green and
// blue.
enum Colour { BLACK, RED, GREEN, BLUE, WHITE };

::testing::AssertionResult Shows(int x, int y, Colour c) {
    static const int rgb[][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    const olt::Pixel p = olt::ReadBackPixel(x, y);
    const int got[3] = {p.r, p.g, p.b};
    // Alpha is not compared, and each channel may be off by up to 3 for rounding in the blend: 252
    // still counts as 255, 251 does not.
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - rgb[c][i]) > 3)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << p;
    return ::testing::AssertionSuccess();
}

// The parameter: whether the image sits in a power-of-two texture with spare texels.
class BitmapDrawTest : public ::testing::TestWithParam<bool> {
protected:
    // The layout switch has to come before Load(), because the texture size is settled while
    // loading. Width 40 rounds up to 64 in the power-of-two layout; the size assertion proves that
    // the two runs really differ.
    void SetUp() override {
        oltex::SetUpScreen();
        ol::OlForcePowerOfTwoTextures(GetParam());
        ASSERT_TRUE(quadrants.Load(oltex::Fixture("quadrants.png"), 0));
        ASSERT_EQ(quadrants.GetTextureInfo().texWidth, GetParam() ? 64 : 40);
        ol::Canvas::Fill(ol::Rgba::BLACK);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
    Bitmap quadrants;
};

TEST_P(BitmapDrawTest, BlitPlacesTheImageAtItsOwnSize) {
    // The image covers columns 100 to 139 and rows 200 to 219, with the colours meeting at x = 120
    // and y = 210. The four BLACK checks sit one pixel outside each edge, where spare texels or a
    // size off by one would show.
    quadrants.Blit(100, 200, 1.0f);
    EXPECT_TRUE(Shows(100, 200, RED));
    EXPECT_TRUE(Shows(110, 205, RED));
    EXPECT_TRUE(Shows(130, 205, GREEN));
    EXPECT_TRUE(Shows(110, 215, BLUE));
    EXPECT_TRUE(Shows(139, 219, WHITE));
    EXPECT_TRUE(Shows(99, 205, BLACK));
    EXPECT_TRUE(Shows(140, 215, BLACK));
    EXPECT_TRUE(Shows(130, 199, BLACK));
    EXPECT_TRUE(Shows(130, 220, BLACK));
}

TEST_P(BitmapDrawTest, StretchedAndDistortedFillTheirArea) {
    // Twice as wide and three times as high, so the colours meet at x = 340 and y = 130, and (379,
    // 159) is the last pixel covered.
    quadrants.BlitStretched(300, 100, 80, 60, 1.0f);
    EXPECT_TRUE(Shows(320, 115, RED));
    EXPECT_TRUE(Shows(360, 115, GREEN));
    EXPECT_TRUE(Shows(320, 145, BLUE));
    EXPECT_TRUE(Shows(379, 159, WHITE));
    EXPECT_TRUE(Shows(380, 159, BLACK));
    EXPECT_TRUE(Shows(379, 160, BLACK));

    // Corners given top-left, top-right, bottom-right, bottom-left; here mirrored left-right.
    quadrants.BlitDistorted(180, 500, 100, 500, 100, 540, 180, 540, 1.0f);
    // The image's left edge was given at x = 180, so red lies in the right half, between 140 and
    // 180.
    EXPECT_TRUE(Shows(165, 505, RED));
    EXPECT_TRUE(Shows(115, 505, GREEN));
    EXPECT_TRUE(Shows(165, 535, BLUE));
    EXPECT_TRUE(Shows(115, 535, WHITE));
}

// A positive angle turns clockwise on screen, about the pivot, which lands at (x, y).
TEST_P(BitmapDrawTest, RotationTurnsClockwiseAboutThePivot) {
    // A clockwise quarter turn takes an offset (dx, dy) from the pivot to (-dy, dx). The middle of
    // the red quadrant, (10, 5), is at (-10, -5) from the centre, so it lands at (5, -10), which
    // is (505, 390). The image becomes 20 wide and 40 high, so (512, 400), covered without the
    // turn, stays black.
    quadrants.BlitRotated(500, 400, kPi / 2, 1.0f);  // own pivot: the centre (20, 10)
    EXPECT_TRUE(Shows(505, 390, RED));
    EXPECT_TRUE(Shows(505, 410, GREEN));
    EXPECT_TRUE(Shows(495, 390, BLUE));
    EXPECT_TRUE(Shows(495, 410, WHITE));
    EXPECT_TRUE(Shows(498, 418, WHITE));
    EXPECT_TRUE(Shows(512, 400, BLACK));
    EXPECT_TRUE(Shows(500, 421, BLACK));

    // About the top-left corner: the image now hangs left of and below the point.
    quadrants.BlitRotated(700, 100, 0, 0, kPi / 2, 1.0f);
    EXPECT_TRUE(Shows(695, 110, RED));
    EXPECT_TRUE(Shows(695, 130, GREEN));
    EXPECT_TRUE(Shows(685, 110, BLUE));
    EXPECT_TRUE(Shows(701, 110, BLACK));

    // No rotation: the pivot pixel lands on the point.
    quadrants.BlitRotated(900, 300, 40, 20, 0, 1.0f);
    // Pivot (40, 20) is the corner just past the last pixel, so the image ends at column 899 and
    // row 299.
    EXPECT_TRUE(Shows(865, 285, RED));
    EXPECT_TRUE(Shows(895, 295, WHITE));
    EXPECT_TRUE(Shows(900, 295, BLACK));
}

TEST_P(BitmapDrawTest, TransformedScalesThePivotWithTheImage) {
    // The pivot is given in pixels of the unscaled image. Doubling the size moves it from (40, 20)
    // to (80, 40), so the image covers x 220 to 299 and y 360 to 399. With an unscaled pivot it
    // would start at (260, 380), leaving (230, 370) black and covering (301, 390).
    quadrants.BlitTransformed(300, 400, 80, 40, 40, 20, 0, 1.0f);
    EXPECT_TRUE(Shows(230, 370, RED));
    EXPECT_TRUE(Shows(290, 390, WHITE));
    EXPECT_TRUE(Shows(219, 370, BLACK));
    EXPECT_TRUE(Shows(301, 390, BLACK));

    quadrants.BlitTransformed(600, 600, 80, 40, kPi / 2, 1.0f);  // own pivot, doubled
    EXPECT_TRUE(Shows(610, 580, RED));
    EXPECT_TRUE(Shows(590, 620, WHITE));
    EXPECT_TRUE(Shows(625, 600, BLACK));
}

TEST_P(BitmapDrawTest, SubBitmapShowsItsPartOnly) {
    Bitmap sub(quadrants, 20, 10, 20, 10);
    // Whatever this constructor prints is caught and dropped. The capture must be ended before
    // another begins, since gtest allows one at a time.
    testing::internal::CaptureStdout();
    Bitmap top(quadrants, 10, 0, 20, 10);
    testing::internal::GetCapturedStdout();
    sub.Blit(700, 300, 1.0f);
    EXPECT_TRUE(Shows(700, 300, WHITE));
    EXPECT_TRUE(Shows(719, 309, WHITE));
    EXPECT_TRUE(Shows(720, 305, BLACK));
    // The part spans parent columns 10 to 29, so red gives way to green at x = 710. The parent's
    // green goes on beyond the part, which is why (720, 405) must be black.
    top.Blit(700, 400, 1.0f);
    EXPECT_TRUE(Shows(703, 405, RED));
    EXPECT_TRUE(Shows(716, 405, GREEN));
    EXPECT_TRUE(Shows(720, 405, BLACK));
}

INSTANTIATE_TEST_SUITE_P(Layouts, BitmapDrawTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PowerOfTwo" : "OwnSize"; });

class BitmapColourTest : public ::testing::Test {
protected:
    void SetUp() override {
        oltex::SetUpScreen();
        ASSERT_TRUE(quadrants.Load(oltex::Fixture("quadrants.png"), 0));
        ol::Canvas::Fill(ol::Rgba::BLACK);
    }
    Bitmap quadrants;
};

// Reads the colour that the last blit left in the OpenGL state, so it must be called before
// anything else sets one.
std::array<float, 4> CurrentColour() {
    std::array<float, 4> c{};
    glGetFloatv(GL_CURRENT_COLOR, c.data());
    return c;
}

TEST_F(BitmapColourTest, ColourIsTheChannelsTimesTheOpacity) {
    quadrants.Blit(10, 20, 0.3f);
    EXPECT_EQ(CurrentColour(), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 0.3f}));

    // The channels stay in force for the blits that follow, including the one whose pixel is read
    // back below.
    ol::Transforms::SetColorChannels(ol::Rgba(1.0f, 0.5f, 1.0f, 0.5f));
    quadrants.BlitRotated(100, 100, 0.5f, 0.3f);
    EXPECT_EQ(CurrentColour(), (std::array<float, 4>{1.0f, 0.5f, 1.0f, 0.5f * 0.3f}));

    // White texels over black with alpha blending: (1, 0.5, 1) times 0.15.
    quadrants.Blit(200, 200, 0.3f);
    // Offset (35, 15) is in the white quadrant: 255 * 0.15 is about 38 and 255 * 0.5 * 0.15 about
    // 19.
    const olt::Pixel p = olt::ReadBackPixel(235, 215);
    EXPECT_NEAR(p.r, 38, 1);
    EXPECT_NEAR(p.g, 19, 1);
    EXPECT_NEAR(p.b, 38, 1);
}

TEST_F(BitmapColourTest, TexturingAndMatrixAfterBlits) {
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    const int depth = oltex::GetInt(GL_MODELVIEW_STACK_DEPTH);
    for (bool mapping : {true, false}) {
        ol::Settings::SetTextureMapping(mapping);
        quadrants.Blit(1, 2, 1.0f);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), mapping ? GL_TRUE : GL_FALSE);
        quadrants.BlitRotated(1, 2, 3, 4, 0.5f, 1.0f);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), mapping ? GL_TRUE : GL_FALSE);
        quadrants.BlitStretched(1, 2, 3, 4, 1.0f);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), mapping ? GL_TRUE : GL_FALSE);
        quadrants.BlitTransformed(1, 2, 3, 4, 0.5f, 1.0f);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), mapping ? GL_TRUE : GL_FALSE);
        quadrants.BlitDistorted(0, 0, 5, 0, 5, 5, 0, 5, 1.0f);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), mapping ? GL_TRUE : GL_FALSE);
        // The bitmap's texture stays bound after the blits even when texture mapping is off.
        EXPECT_EQ(oltex::GetInt(GL_TEXTURE_BINDING_2D),
                  static_cast<int>(quadrants.GetTextureInfo().textureIndex));
    }
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // Exact equality is meant: undoing a rotation by turning back could leave rounding errors,
    // while restoring a saved matrix does not. The depth check catches a push without its pop.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]);
    EXPECT_EQ(oltex::GetInt(GL_MODELVIEW_STACK_DEPTH), depth);
}

TEST_F(BitmapColourTest, EmptyBitmapShowsNothing) {
    Bitmap empty;
    empty.Blit(50, 50, 1.0f);
    empty.BlitRotated(50, 50, 1.0f, 1.0f);
    EXPECT_EQ(oltex::GetInt(GL_TEXTURE_BINDING_2D), 0);
    // Row 52 crosses the area where an image blitted at (50, 50) would appear.
    for (int x = 45; x < 85; x += 3) EXPECT_TRUE(Shows(x, 52, BLACK));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
