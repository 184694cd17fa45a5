// Drawing into bitmaps through both render-to-texture back ends: the framebuffer-object one
// and the back-buffer emulation (forced in its own processes). Both must leave the same
// texels behind, and the screen's viewport and matrices as they were.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Bitmap.h"
#include "Canvas.h"
#include "Framebuffer.h"
#include "Log.h"
#include "Setup.h"
#include "graphics_texture_support.h"

using ol::Bitmap;
using ol::Canvas;
using ol::FrameBuffer;
using oltex::LogHas;
using oltex::Texel;
using oltex::TextureImage;

namespace {

constexpr GLenum kFramebufferBinding = 0x8CA6;  // GL_FRAMEBUFFER_BINDING_EXT

const Texel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

std::array<int, 4> Viewport() {
    std::array<int, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// The parameter: whether the emulation is forced.
class RenderToTextureTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        FrameBuffer::ForceEmulation(GetParam());
        oltex::SetUpScreen();
        ASSERT_TRUE(quadrants.Load(oltex::Fixture("quadrants.png"), 0));
        depth = oltex::GetInt(GL_MODELVIEW_STACK_DEPTH);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    // Back on the screen with nothing of the bitmap target left behind.
    void ExpectScreenRestored() {
        EXPECT_EQ(Viewport(), (std::array<int, 4>{0, 0, 1024, 768}));
        EXPECT_EQ(oltex::GetInt(GL_MODELVIEW_STACK_DEPTH), depth);
        EXPECT_EQ(oltex::GetInt(kFramebufferBinding), 0);
        EXPECT_EQ(oltex::GetInt(GL_DRAW_BUFFER), GL_BACK);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
    const char* Name() const {
        return GetParam() ? "Framebuffer emulation" : "GL_EXT_framebuffer_object";
    }

    Bitmap quadrants;
    int depth = 0;
};

TEST_P(RenderToTextureTest, ScreenSizedTargetKeepsWhatWasDrawn) {
    Bitmap target(1024, 768, ol::Rgba::BLACK);
    Canvas::SetTo(target);
    EXPECT_TRUE(LogHas(std::string("Used framebuffer: ") + Name()));
    if (GetParam()) {
        EXPECT_EQ(Viewport(), (std::array<int, 4>{0, 0, 1024, 768}));
        EXPECT_EQ(oltex::GetInt(GL_MODELVIEW_STACK_DEPTH), depth);
    } else {
        EXPECT_EQ(Viewport(), (std::array<int, 4>{0, 0, 1024, 1024}));
        EXPECT_EQ(oltex::GetInt(GL_MODELVIEW_STACK_DEPTH), depth + 1);
    }
    quadrants.Blit(100, 200, 1.0f);
    quadrants.BlitStretched(900, 700, 124, 68, 1.0f);  // reaches the bottom-right corner
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    ExpectScreenRestored();

    const TextureImage tex(target.GetTextureInfo().textureIndex);
    ASSERT_EQ(tex.height, 1024);
    EXPECT_EQ(tex.Image(100, 200), kRed);
    EXPECT_EQ(tex.Image(130, 205), kGreen);
    EXPECT_EQ(tex.Image(110, 215), kBlue);
    EXPECT_EQ(tex.Image(139, 219), kWhite);
    EXPECT_EQ(tex.Image(99, 200), kBlack);
    EXPECT_EQ(tex.Image(100, 199), kBlack);
    EXPECT_EQ(tex.Image(0, 0), kBlack);
    // The image's top and bottom rows: nothing is lost or stale at either edge.
    EXPECT_EQ(tex.Image(1023, 767), kWhite);
    EXPECT_EQ(tex.Image(1023, 0), kBlack);
    EXPECT_EQ(tex.Image(950, 767), kBlue);
}

// Binding again continues on top of the earlier picture, unchanged.
TEST_P(RenderToTextureTest, SecondBindingKeepsTheFirstPicture) {
    Bitmap target(256, 128, ol::Rgba(0.0f, 0.0f, 0.0f, 1.0f));
    Canvas::SetTo(target);
    Canvas::SetClipping(0, 0, 128, 128);
    Canvas::Fill(ol::Rgba::RED);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    const std::vector<uint8_t> first = TextureImage(target.GetTextureInfo().textureIndex).bytes;
    Canvas::SetTo(target);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    ExpectScreenRestored();
    EXPECT_EQ(TextureImage(target.GetTextureInfo().textureIndex).bytes, first);
    EXPECT_EQ(TextureImage(target.GetTextureInfo().textureIndex).Image(127, 0), kRed);
    EXPECT_EQ(TextureImage(target.GetTextureInfo().textureIndex).Image(128, 0), kBlack);
}

// A part of a larger image used as the target changes its own pixels, in its own place in the
// shared texture, and nothing else of the larger image.
TEST_P(RenderToTextureTest, SubBitmapTargetDrawsOnlyIntoItsPart) {
    Bitmap whole(64, 64, ol::Rgba::GREEN);
    Bitmap part(whole, 32, 16, 16, 24);
    ASSERT_EQ(part.Width(), 16);
    ASSERT_EQ(part.Height(), 24);
    Canvas::SetTo(part);
    Canvas::Fill(ol::Rgba::RED);
    Canvas::SetClipping(0, 0, 4, 4);
    Canvas::Fill(ol::Rgba::BLUE);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    ExpectScreenRestored();

    const TextureImage tex(whole.GetTextureInfo().textureIndex);
    int wrong = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inPart = x >= 32 && x < 48 && y >= 16 && y < 40;
            const bool inClip = inPart && x < 36 && y < 20;
            const Texel want = inClip ? kBlue : inPart ? kRed : kGreen;
            if (!(tex.Image(x, y) == want) && ++wrong <= 5)
                ADD_FAILURE() << x << "," << y << ": " << tex.Image(x, y) << " instead of " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Drawing meant for a bitmap without a texture goes nowhere, and not onto the screen.
TEST_P(RenderToTextureTest, TargetWithoutTextureDrawsNothing) {
    ol::Canvas::Fill(ol::Rgba::BLACK);
    Bitmap empty;
    Canvas::SetTo(empty);
    Canvas::Fill(ol::Rgba::RED);
    quadrants.BlitStretched(0, 0, 1024, 768, 1.0f);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    ExpectScreenRestored();
    for (const auto& at : {std::array<int, 2>{5, 5}, {512, 384}, {1000, 700}}) {
        const olt::Pixel p = olt::ReadBackPixel(at[0], at[1]);
        EXPECT_EQ(p.r + p.g + p.b, 0) << at[0] << "," << at[1] << ": " << p;
    }
}

// Colour and alpha are drawn alike: a half-transparent blit over opaque black.
TEST_P(RenderToTextureTest, AlphaIsWrittenLikeColour) {
    Bitmap target(1024, 768, ol::Rgba::BLACK);
    Canvas::SetTo(target);
    quadrants.Blit(10, 10, 0.5f);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    const Texel t = TextureImage(target.GetTextureInfo().textureIndex).Image(35, 25);
    EXPECT_NEAR(t.r, 128, 1);
    EXPECT_NEAR(t.a, 191, 1);  // 0.5 * 0.5 + 1 * (1 - 0.5)
}

// Clip rectangles are in the image's pixels, also when the texture has spare rows.
TEST_P(RenderToTextureTest, ClipCountsRowsFromTheImageTop) {
    Bitmap target(100, 60, ol::Rgba::BLACK);
    ASSERT_EQ(target.GetTextureInfo().texHeight, 64);
    Canvas::SetTo(target);
    Canvas::SetClipping(10, 10, 20, 20);
    Canvas::Fill(ol::Rgba::RED);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    ExpectScreenRestored();
    const TextureImage tex(target.GetTextureInfo().textureIndex);
    EXPECT_EQ(tex.Image(10, 10), kRed);
    EXPECT_EQ(tex.Image(29, 29), kRed);
    EXPECT_EQ(tex.Image(9, 15), kBlack);
    EXPECT_EQ(tex.Image(15, 9), kBlack);
    EXPECT_EQ(tex.Image(30, 15), kBlack);
    EXPECT_EQ(tex.Image(15, 30), kBlack);
}

// A bitmap that dies while it is the target leaves the screen usable, and a texture made
// later under its name meets nothing left over from it.
TEST_P(RenderToTextureTest, DeadTargetsLeaveNothingBehind) {
    Bitmap* first = new Bitmap(64, 64, ol::Rgba::RED);
    const GLuint name = first->GetTextureInfo().textureIndex;
    Canvas::SetTo(*first);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    delete first;
    ASSERT_FALSE(glIsTexture(name));

    // A new texture under the dead one's name, drawn into through the back end.
    std::vector<float> green(64 * 64 * 4);
    for (size_t i = 0; i < green.size(); ++i) green[i] = (i % 4 == 1 || i % 4 == 3) ? 1.0f : 0.0f;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 64, 64, 0, GL_RGBA, GL_FLOAT, green.data());
    FrameBuffer* backEnd = FrameBuffer::GetInstance();
    backEnd->BindToTexture(ol::OlTextureInfo(64, 64, 64, 64, GL_RGBA, name));
    Canvas::Fill(ol::Rgba::BLUE);
    backEnd->RefreshSurface();
    backEnd->Release();
    EXPECT_EQ(TextureImage(name).Image(5, 5), kBlue);
    glDeleteTextures(1, &name);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    ExpectScreenRestored();

    Bitmap second(64, 64, ol::Rgba::GREEN);
    Bitmap* bound = new Bitmap(32, 32, ol::Rgba::WHITE);
    Canvas::SetTo(*bound);
    delete bound;
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    ExpectScreenRestored();
    EXPECT_EQ(TextureImage(second.GetTextureInfo().textureIndex).Image(5, 5), kGreen);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RenderToTextureTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Emulation" : "FramebufferObject"; });

class FramebufferObjectTest : public ::testing::Test {
protected:
    void SetUp() override { oltex::SetUpScreen(); }
};

TEST_F(FramebufferObjectTest, OneFramebufferPerTextureReused) {
    Bitmap target(64, 64, ol::Rgba::BLACK);
    Canvas::SetTo(target);
    auto* fbo = dynamic_cast<ol::OlFramebufferObjExt*>(FrameBuffer::GetInstance());
    ASSERT_NE(fbo, nullptr);
    const unsigned made = fbo->FramebufferOf(target.GetTextureInfo().textureIndex);
    EXPECT_NE(made, 0u);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    Canvas::SetTo(target);
    EXPECT_EQ(oltex::GetInt(kFramebufferBinding), static_cast<int>(made));
    Canvas::SetTo(ol::BACKBUFFER_TARGET);

    ol::OlTextureInfo never(1, 1, 1, 1, GL_RGBA, 4242);
    fbo->Destroy(never);
    EXPECT_TRUE(LogHas("ERROR: No framebuffer exists for the specified texture ID!"));
    ol::OlTextureInfo info = target.GetTextureInfo();
    fbo->Destroy(info);
    EXPECT_TRUE(LogHas("Framebuffer destroyed: " + ol::ToString(made)));
    EXPECT_EQ(fbo->FramebufferOf(info.textureIndex), 0u);

    FrameBuffer::Register(nullptr);
    EXPECT_TRUE(LogHas("ERROR: Tried to register a null FrameBuffer!"));
}

// A bitmap target asked for before the screen exists cannot choose a back end (none can tell
// without OpenGL whether it works, and the choice is final): the choice waits for the screen.
TEST(RenderTargetBeforeTheScreen, BackEndIsChosenOnceOpenGLExists) {
    ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    Bitmap early;
    Canvas::SetTo(early);
    EXPECT_EQ(FrameBuffer::GetInstance(), nullptr);
    ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
    EXPECT_EQ(Canvas::GetTarget(), ol::BACKBUFFER_TARGET);
    FrameBuffer* backEnd = FrameBuffer::GetInstance();
    ASSERT_NE(backEnd, nullptr);
    EXPECT_STREQ(backEnd->GetName(), "GL_EXT_framebuffer_object");
    EXPECT_FALSE(LogHas("Used framebuffer: Framebuffer emulation"));

    Bitmap target(64, 64, ol::Rgba::BLACK);
    Canvas::SetTo(target);
    Canvas::Fill(ol::Rgba::RED);
    Canvas::SetTo(ol::BACKBUFFER_TARGET);
    EXPECT_EQ(TextureImage(target.GetTextureInfo().textureIndex).Image(5, 5), kRed);
    EXPECT_EQ(oltex::GetInt(kFramebufferBinding), 0);
}

TEST(FramebufferEmulationTest, RefreshWithoutTextureIsAnError) {
    FrameBuffer::ForceEmulation(true);
    oltex::SetUpScreen();
    FrameBuffer* backEnd = FrameBuffer::GetInstance();
    ASSERT_STREQ(backEnd->GetName(), "Framebuffer emulation");
    backEnd->RefreshSurface();
    const auto lines = olt::ReadLines("layer.log");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Refreshing a surface");
    EXPECT_EQ(lines.back(), "ERROR: No bound texture for BackbufFramebuf!");
}

}  // namespace
