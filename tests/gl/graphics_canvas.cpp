/*
 * Sets render state through Canvas, Blenders and Transforms and then asks OpenGL itself, by state
 * queries and pixel reads, whether it took effect. The wrappers keep their own copy of the state,
 * so several tests change the live state behind their back and check that the stored values are
 * applied again. Clip rectangles count rows from the top while the scissor counts from the bottom,
 * so expected scissor boxes are flipped with the surface height. The last tests switch between a
 * bitmap and the back buffer and run once for each render-to-texture back end.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "Bitmap.h"
#include "Blenders.h"
#include "Canvas.h"
#include "Framebuffer.h"
#include "Rectangle.h"
#include "Rgba.h"
#include "Setup.h"
#include "TestSupport.h"
#include "Transforms.h"

using ol::Blenders;
using ol::Canvas;

namespace {

// Each test gets a 1024 x 768 window. OpenGL keeps an error flag until it is read, so the check in
// TearDown also catches errors raised in the middle of a test.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
        ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// OpenGL writes nothing when it rejects a query, so the result is then -1 and not an uninitialised
// value.
int GetInt(GLenum what) {
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
}

std::pair<int, int> BlendPair() { return {GetInt(GL_BLEND_SRC), GetInt(GL_BLEND_DST)}; }

struct Box {
    int x, y, w, h;
    bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
// Lets gtest print a Box in failure messages. It is found through the argument's namespace, so it
// has to stay beside Box.
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

// The box as OpenGL holds it: y is the lower edge, counted from the bottom of the target.
Box Scissor() {
    GLint b[4];
    glGetIntegerv(GL_SCISSOR_BOX, b);
    return {b[0], b[1], b[2], b[3]};
}

// The innermost clip rectangle of the active surface, with y counted from the top. With no clip
// set it is the whole surface.
Box TopClip() {
    const ol::OlRectangle<int> r = Canvas::GetActiveSurface().GetClipRectangle();
    return {r.x, r.y, r.w, r.h};
}

// Clears the alpha, which depends on the window's format and the write mode, so that pixels
// compare equal to kBlack and kRed, whose alpha is 0.
olt::Pixel Rgb(int x, int y) {
    olt::Pixel p = olt::ReadBackPixel(x, y);
    p.a = 0;
    return p;
}

const olt::Pixel kBlack{0, 0, 0, 0}, kRed{255, 0, 0, 0};

}  // namespace

TEST_F(CanvasTest, BlendPairAfterEachPreset) {
    struct Case {
        int blender;
        std::pair<int, int> pair;
    };
    // The order of the rows matters. An unknown preset leaves the stored pair alone, so 7 and -1
    // expect the pair of BLEND_ERASE before them, and 3 expects that of BLEND_ALPHA.
    const Case cases[] = {
        {ol::BLEND_ADDITIVE, {GL_SRC_ALPHA, GL_ONE}},
        {ol::BLEND_ERASE, {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}},
        {7, {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}},   // unknown: the pair stays
        {-1, {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}},
        {ol::BLEND_ALPHA, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {3, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blender);
        // Someone else changed the blend state; any Set applies the stored pair again.
        glBlendFunc(GL_ONE, GL_ZERO);
        // No row expects GL_ONE with GL_ZERO or blending switched off, so a Set that left the live
        // state alone would fail in every row.
        glDisable(GL_BLEND);
        Blenders::Set(static_cast<ol::Blender>(c.blender));
        EXPECT_EQ(BlendPair(), c.pair);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
    }
}

TEST_F(CanvasTest, RawPairWaitsForTheNextSelection) {
    Blenders::Set(GL_ONE, GL_ONE);
    // The raw overload only stores its pair; OpenGL still has the alpha pair left by the screen
    // set-up until SelectBlender applies the stored one.
    EXPECT_EQ(BlendPair(), std::make_pair(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    Blenders::SelectBlender();
    EXPECT_EQ(BlendPair(), std::make_pair(GL_ONE, GL_ONE));
}

TEST_F(CanvasTest, RefreshReappliesTheBlenderAfterSomeoneElseChangedIt) {
    Blenders::Set(ol::BLEND_ADDITIVE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // as the text object leaves it
    glDisable(GL_BLEND);
    // The stored blender is still the additive one; Refresh has to restore both the pair and the
    // enable flag from it.
    Canvas::Refresh();
    EXPECT_EQ(BlendPair(), std::make_pair(GL_SRC_ALPHA, GL_ONE));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(CanvasTest, FillIgnoresTheColourChannels) {
    // Channels of zero would turn a tinted fill black, so a red pixel shows that Fill uses its
    // colour as given.
    ol::Transforms::SetColorChannels(ol::Rgba(0.0f, 0.0f, 0.0f, 0.0f));
    Canvas::Fill(ol::Rgba::RED);
    EXPECT_EQ(Rgb(10, 10), kRed);
}

TEST_F(CanvasTest, FillObeysScissorAndColourMask) {
    Canvas::Fill(ol::Rgba::BLACK);
    // Covers columns 10 to 39 (10 + 30 - 1) and rows 20 to 59 (20 + 40 - 1). The checks below sit
    // on both sides of these edges.
    Canvas::SetClipping(10, 20, 30, 40);
    Canvas::Fill(ol::Rgba::RED);
    EXPECT_EQ(Rgb(10, 20), kRed);
    EXPECT_EQ(Rgb(39, 59), kRed);
    EXPECT_EQ(Rgb(9, 20), kBlack);
    EXPECT_EQ(Rgb(10, 19), kBlack);
    EXPECT_EQ(Rgb(40, 59), kBlack);
    EXPECT_EQ(Rgb(39, 60), kBlack);
    // Row 747 is row 20 counted from the bottom (767 - 20 = 747), so it would be red if the clip
    // were not flipped for OpenGL.
    EXPECT_EQ(Rgb(20, 747), kBlack);  // rows count from the top, not the bottom
    Canvas::DisableClipping();

    if (GetInt(GL_ALPHA_BITS) == 0) return;  // no alpha channel to protect
    Canvas::SetPixelWriteMode(ol::WRITE_COLOR_AND_ALPHA);
    // Starts from alpha 255. Each later fill carries values its mask must hold back: the alpha of
    // 0 in the first, the green in the second.
    Canvas::Fill(ol::Rgba(0.0f, 0.0f, 0.0f, 1.0f));
    Canvas::SetPixelWriteMode(ol::WRITE_COLOR_ONLY);
    Canvas::Fill(ol::Rgba(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(olt::ReadBackPixel(5, 5), (olt::Pixel{255, 0, 0, 255}));
    Canvas::SetPixelWriteMode(ol::WRITE_ALPHA_ONLY);
    Canvas::Fill(ol::Rgba(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(olt::ReadBackPixel(5, 5), (olt::Pixel{255, 0, 0, 0}));
}

TEST_F(CanvasTest, WriteModesSetTheColourMask) {
    struct Case {
        ol::PixelWriteMode mode;
        GLboolean mask[4];
    };
    // The unknown mode comes last and expects the mask of the row before it, because it leaves the
    // colour mask unchanged.
    const Case cases[] = {
        {ol::WRITE_COLOR_AND_ALPHA, {1, 1, 1, 1}},
        {ol::WRITE_ALPHA_ONLY, {0, 0, 0, 1}},
        {ol::WRITE_COLOR_ONLY, {1, 1, 1, 0}},
        {static_cast<ol::PixelWriteMode>(9), {1, 1, 1, 0}},  // unknown: no call
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Canvas::SetPixelWriteMode(c.mode);
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(mask[i], c.mask[i]) << i;
    }
}

TEST_F(CanvasTest, ClipRectanglesNestAndClamp) {
    // "in" is the rectangle asked for and "pushed" the part left inside its parent. In the first
    // step columns -10 to 40 are cut at 0, which leaves a width of 40. In the third, columns 10 to
    // 110 end at the parent's edge 40, which leaves 30.
    struct Step {
        Box in;
        Box pushed;
    };
    // Each step nests inside the previous ones.
    const Step steps[] = {
        {{-10, 20, 50, 500}, {0, 20, 40, 500}},
        {{-100, -100, 1000, 1000}, {0, 20, 40, 500}},
        {{10, 100, 100, 100}, {10, 100, 30, 100}},
        {{200, 150, 10, 10}, {200, 150, 0, 10}},  // wholly to the right: empty, not negative
        {{-5, -5, -5, -5}, {200, 150, 0, 0}},
    };
    int depth = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.in);
        Canvas::SetClipping(s.in.x, s.in.y, s.in.w, s.in.h);
        ++depth;
        // Every call pushes a region, even one that is empty or equal to its parent.
        EXPECT_EQ(Canvas::GetActiveSurface().clipRegions.size(), static_cast<size_t>(depth));
        EXPECT_EQ(TopClip(), s.pushed);
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        // The flip for the first step gives 768 - 500 - 20 = 248 as the lower edge.
        EXPECT_EQ(Scissor(), (Box{s.pushed.x, 768 - s.pushed.h - s.pushed.y, s.pushed.w, s.pushed.h}));
        // glScissor rejects a negative width or height with an error, so this shows that empty
        // clips reach it as 0.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // One call drops all five nested regions, not just the innermost.
    Canvas::DisableClipping();
    EXPECT_TRUE(Canvas::GetActiveSurface().clipRegions.empty());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // Nothing clipped: the whole surface.
    EXPECT_EQ(TopClip(), (Box{0, 0, 1024, 768}));
}

TEST_F(CanvasTest, NestedClipInsideItsParent) {
    Canvas::SetClipping(100, 100, 100, 100);
    Canvas::SetClipping(150, 150, 100, 100);
    // Columns and rows 150 to 250 are cut at the parent's far edge of 200, which leaves 50 each
    // way.
    EXPECT_EQ(TopClip(), (Box{150, 150, 50, 50}));
    EXPECT_EQ(Scissor(), (Box{150, 768 - 50 - 150, 50, 50}));
}

TEST_F(CanvasTest, SelectingBitmapTargetThroughTheEnumIsRefused) {
    Canvas::SetClipping(1, 2, 3, 4);
    // Empties the log so that it holds only what SetTo writes.
    olt::WriteFile("layer.log", "");
    Canvas::SetTo(ol::BITMAP_TARGET);
    EXPECT_EQ(Canvas::GetTarget(), ol::BACKBUFFER_TARGET);
    // There is no "Releasing Canvas" line here: the refusal comes before the current target is let
    // go, so its clip is still in force below.
    EXPECT_EQ(olt::ReadFile("layer.log"),
              "Selecting a buffer\nERROR: Can't select BITMAP_TARGET as the active rendering "
              "target without using the overloaded version of Canvas::SetTo\n");
    EXPECT_EQ(TopClip(), (Box{1, 2, 3, 4}));
}

TEST_F(CanvasTest, UnknownTargetIsRefusedBeforeAnythingIsReleased) {
    Canvas::SetClipping(1, 2, 3, 4);
    olt::WriteFile("layer.log", "");
    Canvas::SetTo(static_cast<ol::RenderTarget>(5));
    EXPECT_EQ(Canvas::GetTarget(), ol::BACKBUFFER_TARGET);
    EXPECT_EQ(olt::ReadFile("layer.log"),
              "Selecting a buffer\nERROR: Unknown rendering target in Canvas::SetTo: 5\n");
    EXPECT_EQ(TopClip(), (Box{1, 2, 3, 4}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(CanvasTest, BackBufferStateSurvivesReselection) {
    Canvas::SetClipping(10, 10, 100, 100);
    Canvas::SetPixelWriteMode(ol::WRITE_ALPHA_ONLY);
    // Upsets the scissor and the colour mask directly, so that only values stored with the back
    // buffer can bring them back.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(1, 1, 1, 1);
    olt::WriteFile("layer.log", "");
    // Selecting the target that is already active is not skipped: it is released and set up again,
    // as the log shows.
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    EXPECT_EQ(olt::ReadFile("layer.log"), "Selecting a buffer\nReleasing Canvas\n");
    EXPECT_EQ(TopClip(), (Box{10, 10, 100, 100}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(Scissor(), (Box{10, 768 - 110, 100, 100}));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[0]);
    EXPECT_TRUE(mask[3]);
}

TEST_F(CanvasTest, ClippingRegionAsARectangle) {
    ol::Rect whole = Canvas::GetClippingRegion();  // nothing clipped: the whole surface
    EXPECT_EQ(whole.pos.x, 0.0f);
    EXPECT_EQ(whole.pos.y, 0.0f);
    EXPECT_EQ(whole.size.x, 1024.0f);
    EXPECT_EQ(whole.size.y, 768.0f);
    Canvas::SetClipping(5, 6, 7, 8);
    ol::Rect clip = Canvas::GetClippingRegion();
    EXPECT_EQ(clip.pos.x, 5.0f);
    EXPECT_EQ(clip.pos.y, 6.0f);
    EXPECT_EQ(clip.size.x, 7.0f);
    EXPECT_EQ(clip.size.y, 8.0f);
    EXPECT_EQ(clip.GetLineWidth(), 1.0f);
    EXPECT_EQ(clip.roundness, 0.0f);
}

namespace {

int ModelviewDepth() { return GetInt(GL_MODELVIEW_STACK_DEPTH); }

// OpenGL stores matrices by column, so element 12 is the translation in x.
float ModelviewX() {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return m[12];
}

}  // namespace

// A bitmap's back end may own the top of the modelview stack: a global transform set
// meanwhile must not pop it, and takes effect once the back buffer is the target again.
class CanvasBitmapTarget : public CanvasTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CanvasBitmapTarget, TransformsWaitForTheBackBuffer) {
    ol::FrameBuffer::ForceEmulation(GetParam());
    ol::Bitmap bitmap(1024, 768, ol::Rgba::BLACK);
    ASSERT_TRUE(bitmap.IsValid());
    const int depthOnScreen = ModelviewDepth();
    Canvas::SetTo(bitmap);
    ASSERT_EQ(Canvas::GetTarget(), ol::BITMAP_TARGET);
    const int depthOnBitmap = ModelviewDepth();
    const float xOnBitmap = ModelviewX();

    // None of these calls may touch the matrix stack now. The values kept are position 10 and
    // rotation 0; ResetTransforms does not clear the position, so x is 10 after the return.
    ol::Transforms::SetPosition(10, 0);
    ol::Transforms::SetRotation(0.5f);
    ol::Transforms::ResetTransforms();
    ol::Transforms::SetRotation(0);
    EXPECT_TRUE(ol::Transforms::TransformsDeferred());
    EXPECT_EQ(ModelviewDepth(), depthOnBitmap);
    EXPECT_EQ(ModelviewX(), xOnBitmap);

    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    EXPECT_FALSE(ol::Transforms::TransformsDeferred());
    // An unchanged depth means that the deferred transform replaced the earlier matrix and was not
    // stacked on top of it.
    EXPECT_EQ(ModelviewDepth(), depthOnScreen);
    EXPECT_EQ(ModelviewX(), 10.0f);
    ol::Transforms::SetPosition(0, 0);
    EXPECT_EQ(ModelviewDepth(), depthOnScreen);
    EXPECT_EQ(ModelviewX(), 0.0f);
}

TEST_P(CanvasBitmapTarget, ResetWhileOnABitmapPopsOnlyLater) {
    ol::FrameBuffer::ForceEmulation(GetParam());
    ol::Bitmap bitmap(64, 64, ol::Rgba::BLACK);
    Canvas::SetTo(bitmap);
    const int depthOnBitmap = ModelviewDepth();
    ol::Transforms::ResetTransforms();
    EXPECT_EQ(ModelviewDepth(), depthOnBitmap);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    // Depth 1 is the bottom of the stack: the reset put off on the bitmap has now popped the
    // stored transform.
    EXPECT_EQ(ModelviewDepth(), 1);
    EXPECT_FALSE(ol::Transforms::TransformationStored());
}

TEST_P(CanvasBitmapTarget, BackBufferStateComesBackAfterABitmap) {
    ol::FrameBuffer::ForceEmulation(GetParam());
    Canvas::SetClipping(10, 10, 100, 100);
    Canvas::SetClipping(20, 20, 10, 10);
    Canvas::SetPixelWriteMode(ol::WRITE_COLOR_ONLY);
    ol::Bitmap bitmap(200, 100, ol::Rgba::BLACK);
    Canvas::SetTo(bitmap);
    EXPECT_EQ(Canvas::GetActiveSurface().width, 200);
    EXPECT_EQ(Canvas::GetActiveSurface().height, 100);
    // Clears only the bitmap's clips. The back buffer's two regions must still be there after the
    // return.
    Canvas::DisableClipping();
    Canvas::SetClipping(-10, 20, 50, 500);
    // Columns -10 to 40 are cut at 0, and rows 20 to 520 at the bitmap's height of 100, which
    // leaves 40 x 80.
    EXPECT_EQ(TopClip(), (Box{0, 20, 40, 80}));
    // The scissor counts rows as the back end's target does.
    const int base = ol::FrameBuffer::GetInstance()->ClipBaseHeight();
    EXPECT_EQ(Scissor(), (Box{0, base - 80 - 20, 40, 80}));

    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    EXPECT_EQ(Canvas::GetActiveSurface().clipRegions.size(), 2u);
    EXPECT_EQ(TopClip(), (Box{20, 20, 10, 10}));
    EXPECT_EQ(Scissor(), (Box{20, 768 - 30, 10, 10}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0]);
    EXPECT_FALSE(mask[3]);
    EXPECT_EQ(GetInt(GL_DRAW_BUFFER), GL_BACK);
}

// Runs each CanvasBitmapTarget test twice: false for framebuffer objects, true for the emulation.
INSTANTIATE_TEST_SUITE_P(BackEnds, CanvasBitmapTarget, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Emulation") : std::string("FramebufferObject");
                         });
