// Pixel transfer for effects: copying the back buffer into a bitmap (clipped at every screen
// edge, also while a bitmap is the render target, opaque on both render-to-texture back ends),
// saving a bitmap to a PNG file, and areas at the ends of int.
#include <allegro.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Bitmap.h"
#include "Canvas.h"
#include "Framebuffer.h"
#include "Rgba.h"
#include "Setup.h"
#include "graphics_texture_support.h"

using ol::Bitmap;
using oltex::Texel;
using oltex::TextureImage;

namespace {

struct Colour {
    int r, g, b;
};
constexpr Colour kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// Texturing and blending are switched off so that the exact colour lands in the buffer. Blending
// is switched on again afterwards, while texturing stays off and the current colour stays changed.
void Rect(int x, int y, int w, int h, Colour c) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3ub(static_cast<GLubyte>(c.r), static_cast<GLubyte>(c.g), static_cast<GLubyte>(c.b));
    glRecti(x, y, x + w, y + h);
    glEnable(GL_BLEND);
}

::testing::AssertionResult Shows(BITMAP* image, int x, int y, Colour c) {
    // Channels are taken apart by the image's own depth, since an image loaded from a file need
    // not have the depth of one read from a texture. Alpha is not compared.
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
    // The black fill gives every test a known background around what it draws.
    void SetUp() override {
        oltex::SetUpScreen();
        ol::Canvas::Fill(ol::Rgba::BLACK);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    // Four quadrants of 20 x 10 with their top-left corner at (x, y).
    static void Quadrants(int x, int y) {
        // Four different colours make a flip in either direction, or a shift at an inner edge,
        // show up in the checks.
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
    // The memory image belongs to the caller, who has to destroy it.
    BITMAP* image = bmp.GetMemoryBitmap();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->w, 40);
    ASSERT_EQ(image->h, 20);
    EXPECT_TRUE(Shows(image, 0, 0, kRed));
    // (19, 9) is the last red pixel; (20, 0) and (0, 10) below are the first ones across the inner
    // edges.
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
            // The 32-bit getters fit the image from GetMemoryBitmap, while Shows unpacks the
            // loaded one by its own depth.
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
    // Image pixel (x, y) takes screen pixel (x - 10, y - 5), so (10, 5) gets the screen's corner
    // and (39, 19) gets (29, 14), still inside the red block. Pixels with no screen behind them
    // keep the blue fill.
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
    // The copy starts at (994, 758), so image pixel (29, 9) is the screen's last one, (1023, 767),
    // and column 30 is already outside.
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
    // Rows -20 to -1 end just above the screen, the nearest position that still has nothing to
    // copy.
    off.CopyFromScreen(0, -20);
    image = off.GetMemoryBitmap();
    EXPECT_TRUE(Shows(image, 0, 0, kBlue));
    EXPECT_TRUE(Shows(image, 39, 19, kBlue));
    destroy_bitmap(image);
    // A default-made bitmap has no texture: the copy does nothing and Save writes no file.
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
    // The target is plain black and only 64 x 64, so the four colours can come only from the back
    // buffer.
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

namespace {

// Run on each render-to-texture back end: false the framebuffer objects, true the emulation.
class OpaqueCopy : public Transfer, public ::testing::WithParamInterface<bool> {
protected:
    // This override hides the fixture's own SetUp, which has to be called here or there would be
    // no screen.
    void SetUp() override {
        ol::FrameBuffer::ForceEmulation(GetParam());
        Transfer::SetUp();
    }
};

// The OpenGL state that a copy must leave as it found it, taken before and after and compared as a
// whole.
struct CopyState {
    GLboolean mask[4] = {};
    GLboolean scissor = GL_FALSE;
    GLint framebuffer = 0, readBuffer = 0;
    bool operator==(const CopyState& o) const {
        for (int i = 0; i < 4; ++i)
            if (mask[i] != o.mask[i]) return false;
        return scissor == o.scissor && framebuffer == o.framebuffer && readBuffer == o.readBuffer;
    }
};
CopyState CurrentCopyState() {
    CopyState s;
    glGetBooleanv(GL_COLOR_WRITEMASK, s.mask);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(0x8CA6 /* GL_FRAMEBUFFER_BINDING_EXT */, &s.framebuffer);
    glGetIntegerv(GL_READ_BUFFER, &s.readBuffer);
    return s;
}

}  // namespace

// The back buffer's alpha is never written, but a copy of it must draw back as it was shown.
TEST_P(OpaqueCopy, ACopyOfTheScreenIsOpaqueAndDrawsBackAsItWas) {
    Quadrants(100, 200);
    Bitmap copy(40, 20);
    ASSERT_TRUE(copy.IsValid());
    const CopyState before = CurrentCopyState();
    copy.CopyFromScreen(100, 200);
    EXPECT_TRUE(CurrentCopyState() == before) << "the copy left OpenGL state changed";

    // Alpha is checked in the texture itself, because the back buffer's alpha says nothing about
    // it.
    const TextureImage texture(copy.GetTextureInfo().textureIndex);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(texture.Image(x, y).a, 255) << x << ", " << y;
    EXPECT_EQ(texture.Image(0, 0), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(texture.Image(39, 0), (Texel{0, 255, 0, 255}));
    EXPECT_EQ(texture.Image(0, 19), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(texture.Image(39, 19), (Texel{255, 255, 255, 255}));

    ol::Canvas::Fill(ol::Rgba::BLACK);
    // Draws over columns 500 to 539 and rows 300 to 319. With blending on, a copy whose alpha was
    // 0 would leave the black background showing.
    copy.Blit(500, 300);
    // One point 5 pixels in from the outer edges of each quadrant, and two points just left and
    // right of the bitmap that must stay black.
    const struct {
        int x, y;
        olt::Pixel want;
    } shown[] = {
        {505, 305, {255, 0, 0, 0}},     {535, 305, {0, 255, 0, 0}},
        {505, 315, {0, 0, 255, 0}},     {535, 315, {255, 255, 255, 0}},
        {495, 305, {0, 0, 0, 0}},       {545, 315, {0, 0, 0, 0}},
    };
    for (const auto& p : shown) {
        olt::Pixel got = olt::ReadBackPixel(p.x, p.y);
        got.a = 0;  // the back buffer's own alpha is not what is shown
        EXPECT_EQ(got, p.want) << "at " << p.x << ", " << p.y;
    }

    // Clipped at the screen's corner: only the copied block turns opaque.
    ol::Canvas::Fill(ol::Rgba::BLACK);
    Rect(0, 0, 40, 20, kRed);
    Bitmap part(40, 20, ol::Rgba(0.0f, 0.0f, 1.0f, 0.5f));
    // Read back from the texture and not computed, since 0.5 * 255 = 127.5 may be stored as either
    // neighbour.
    const Texel untouched = TextureImage(part.GetTextureInfo().textureIndex).Image(0, 0);
    // The check below can tell copied texels from the rest by alpha only if the fill is not opaque
    // itself.
    ASSERT_LT(untouched.a, 255);
    part.CopyFromScreen(-10, -5);
    const TextureImage clipped(part.GetTextureInfo().textureIndex);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // The copy from (-10, -5) reaches only columns 10 to 39 and rows 5 to 19. The other
            // texels must keep their half-transparent blue.
            const bool copied = x >= 10 && y >= 5;
            ASSERT_EQ(clipped.Image(x, y), copied ? (Texel{255, 0, 0, 255}) : untouched)
                << x << ", " << y;
        }
}

// Runs the test once with framebuffer objects and once with the emulation.
INSTANTIATE_TEST_SUITE_P(BackEnds, OpaqueCopy, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Emulation" : "FramebufferObject";
                         });

// Sums at the ends of int would wrap around into the bounds: such areas give nothing, or their
// part inside. Run in a child process, so that an overrun or a hang cannot take the suite along.
TEST(TransferExtremes, AreasAtTheEndsOfIntAreClippedWithoutWrappingAround) {
    const olt::ProcessResult r = olt::RunInChild(
        [] {
            // Exit status 2 means that there was no screen and 1 that a check failed. Returning
            // normally from the function gives the 0 expected below.
            if (!ol::Setup::SetupProgram(true, true, true) ||
                !ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0)) {
                std::puts("no screen");
                _exit(2);
            }
            std::string failures;
            Bitmap bmp(20, 5, ol::Rgba(0.0f, 0.0f, 1.0f, 1.0f));
            // The bitmap is 20 x 5. In the first row x + w is 2147483649, which wraps to
            // -2147483647 in an int; in the second the negative width wraps the sum to 2147483645.
            // The last row starts inside and runs far past the end, so columns 1 to 19 and rows 1
            // to 4 remain: 19 x 4.
            const struct {
                int x, y, w, h, wantW, wantH;
            } areas[] = {
                {1073741825, 0, 1073741824, 1, 0, 0},
                {-5, 0, INT_MIN + 2, 5, 0, 0},
                {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
                {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0},
                {1, 1, INT_MAX, INT_MAX, 19, 4},
            };
            for (const auto& a : areas) {
                BITMAP* image = bmp.GetMemoryBitmap(a.x, a.y, a.w, a.h);
                // A null image counts as 0 x 0, so an area with nothing in it may give either null
                // or an empty image.
                const int w = image ? image->w : 0, h = image ? image->h : 0;
                if (w != a.wantW || h != a.wantH)
                    failures += "GetMemoryBitmap(" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                                ", " + std::to_string(a.w) + ", " + std::to_string(a.h) + ") gave " +
                                std::to_string(w) + " x " + std::to_string(h) + "\n";
                if (image) destroy_bitmap(image);
            }

            // The screen is red and the bitmap blue, so a single pixel copied by mistake stands
            // out.
            ol::Canvas::Fill(ol::Rgba::RED);
            // The first three positions wrap when the bitmap's size is added: INT_MAX - 5 + 20
            // becomes negative and could pass for a place left of the screen's right edge. The
            // last lies far off the other way.
            const struct {
                int x, y;
            } positions[] = {{INT_MAX - 5, 10}, {10, INT_MAX - 2}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
            // The copies all go into one bitmap, so a single look at its pixels afterwards covers
            // every position.
            for (const auto& p : positions) bmp.CopyFromScreen(p.x, p.y);
            BITMAP* image = bmp.GetMemoryBitmap();
            for (int y = 0; image && y < image->h; ++y)
                for (int x = 0; x < image->w; ++x)
                    if (getb32(getpixel(image, x, y)) != 255 || getr32(getpixel(image, x, y)) != 0) {
                        failures += "a copy from off screen reached pixel " + std::to_string(x) + ", " +
                                    std::to_string(y) + "\n";
                        // Ends the outer loop as well, so that only the first wrong pixel is
                        // reported and not all 100.
                        y = image->h;
                        break;
                    }
            if (image) destroy_bitmap(image);
            // The child has its own OpenGL context and no fixture, so it has to check for errors
            // itself.
            if (glGetError() != GL_NO_ERROR) failures += "OpenGL raised an error\n";
            if (!failures.empty()) {
                std::fputs(failures.c_str(), stdout);
                // _exit does not flush stdio buffers; without this the report could be missing
                // from r.output.
                std::fflush(stdout);
                _exit(1);
            }
        },
        std::chrono::seconds(120));
    // The three checks tell a hang, a crash and a failed comparison apart; the child's report is
    // printed with the last.
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
}
