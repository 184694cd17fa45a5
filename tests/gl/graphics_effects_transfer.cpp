// Pixel transfer for effects: copying the back buffer into a bitmap (clipped at every screen
// edge, also while a bitmap is the render target) and saving a bitmap to a PNG file.
#include <allegro.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "Bitmap.h"
#include "Canvas.h"
#include "Rgba.h"
#include "graphics_texture_support.h"

using ol::Bitmap;

namespace {

struct Colour {
    int r, g, b;
};
constexpr Colour kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

void Rect(int x, int y, int w, int h, Colour c) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3ub(static_cast<GLubyte>(c.r), static_cast<GLubyte>(c.g), static_cast<GLubyte>(c.b));
    glRecti(x, y, x + w, y + h);
    glEnable(GL_BLEND);
}

::testing::AssertionResult Shows(BITMAP* image, int x, int y, Colour c) {
    const int depth = bitmap_color_depth(image);
    const int p = getpixel(image, x, y);
    const int got[3] = {getr_depth(depth, p), getg_depth(depth, p), getb_depth(depth, p)};
    const int want[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        if (got[i] != want[i])
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is " << got[0] << ", " << got[1] << ", " << got[2];
    return ::testing::AssertionSuccess();
}

class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        oltex::SetUpScreen();
        ol::Canvas::Fill(ol::Rgba::BLACK);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    // Four quadrants of 20 x 10 with their top-left corner at (x, y).
    static void Quadrants(int x, int y) {
        Rect(x, y, 20, 10, kRed);
        Rect(x + 20, y, 20, 10, kGreen);
        Rect(x, y + 10, 20, 10, kBlue);
        Rect(x + 20, y + 10, 20, 10, kWhite);
    }
};

}  // namespace

TEST_F(Transfer, CopyFromScreenAndSaveRoundTrip) {
    Quadrants(100, 200);
    Bitmap bmp(40, 20);
    ASSERT_TRUE(bmp.IsValid());
    bmp.CopyFromScreen(100, 200);
    BITMAP* image = bmp.GetMemoryBitmap();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->w, 40);
    ASSERT_EQ(image->h, 20);
    EXPECT_TRUE(Shows(image, 0, 0, kRed));
    EXPECT_TRUE(Shows(image, 19, 9, kRed));
    EXPECT_TRUE(Shows(image, 20, 0, kGreen));
    EXPECT_TRUE(Shows(image, 0, 10, kBlue));
    EXPECT_TRUE(Shows(image, 39, 19, kWhite));

    bmp.Save("copy.png");
    BITMAP* saved = load_bitmap("copy.png", nullptr);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->w, 40);
    ASSERT_EQ(saved->h, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const int p = getpixel(image, x, y);
            ASSERT_TRUE(Shows(saved, x, y, Colour{getr32(p), getg32(p), getb32(p)}));
        }
    destroy_bitmap(saved);
    destroy_bitmap(image);
}

TEST_F(Transfer, ClippedCopiesKeepTheirPlaceInTheImage) {
    const ol::Rgba fill(0.0f, 0.0f, 1.0f, 1.0f);
    // Over the top-left corner: the screen's pixels land 10 columns and 5 rows in.
    Rect(0, 0, 40, 20, kRed);
    Bitmap topLeft(40, 20, fill);
    topLeft.CopyFromScreen(-10, -5);
    BITMAP* image = topLeft.GetMemoryBitmap();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(Shows(image, 5, 10, kBlue));
    EXPECT_TRUE(Shows(image, 15, 2, kBlue));
    EXPECT_TRUE(Shows(image, 10, 5, kRed));
    EXPECT_TRUE(Shows(image, 39, 19, kRed));
    destroy_bitmap(image);

    // Over the bottom-right corner: the first 30 columns and 10 rows.
    Rect(1024 - 40, 768 - 20, 40, 20, kGreen);
    Bitmap bottomRight(40, 20, fill);
    bottomRight.CopyFromScreen(1024 - 30, 768 - 10);
    image = bottomRight.GetMemoryBitmap();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(Shows(image, 0, 0, kGreen));
    EXPECT_TRUE(Shows(image, 29, 9, kGreen));
    EXPECT_TRUE(Shows(image, 30, 5, kBlue));
    EXPECT_TRUE(Shows(image, 5, 10, kBlue));
    destroy_bitmap(image);

    // Wholly off screen, or no texture at all: nothing happens (and OpenGL raises nothing).
    Bitmap off(40, 20, fill);
    off.CopyFromScreen(2000, 0);
    off.CopyFromScreen(0, -20);
    image = off.GetMemoryBitmap();
    EXPECT_TRUE(Shows(image, 0, 0, kBlue));
    EXPECT_TRUE(Shows(image, 39, 19, kBlue));
    destroy_bitmap(image);
    Bitmap empty;
    empty.CopyFromScreen(0, 0);
    empty.Save("empty.png");
    EXPECT_FALSE(olt::FileExists("empty.png"));
}

TEST_F(Transfer, CopyReadsTheScreenWhileABitmapIsTheTarget) {
    Quadrants(300, 100);
    Bitmap target(64, 64, ol::Rgba(0.0f, 0.0f, 0.0f, 1.0f));
    Bitmap copy(40, 20);
    ol::Canvas::SetTo(target);
    copy.CopyFromScreen(300, 100);
    ol::Canvas::SetTo(ol::BACKBUFFER_TARGET);
    BITMAP* image = copy.GetMemoryBitmap();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(Shows(image, 0, 0, kRed));
    EXPECT_TRUE(Shows(image, 39, 0, kGreen));
    EXPECT_TRUE(Shows(image, 0, 19, kBlue));
    EXPECT_TRUE(Shows(image, 39, 19, kWhite));
    destroy_bitmap(image);
}
