// Render modes drawn: each mode by pixels on the four-quadrant image (40 x 20: red top-left,
// green top-right, blue bottom-left, white bottom-right) or a plain white bitmap, modes
// combined with +, and the OpenGL state a mode blit leaves (texture units, combiners, fog).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "RenderModes.h"
#include "Settings.h"
#include "TextureInfo.h"
#include "Transforms.h"
#include "graphics_texture_support.h"
// Last: it brings X11's macros (None, Bool), which clash with names in the headers above.
#include <alleggl.h>

using ol::Bitmap;

namespace {

constexpr float kPi = 3.14159265358979f;

struct Rgb {
    int r, g, b;
};
constexpr Rgb BLACK{0, 0, 0}, RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255},
    WHITE{255, 255, 255};

::testing::AssertionResult Shows(int x, int y, Rgb c, int tolerance = 3) {
    const olt::Pixel p = olt::ReadBackPixel(x, y);
    if (std::abs(p.r - c.r) > tolerance || std::abs(p.g - c.g) > tolerance ||
        std::abs(p.b - c.b) > tolerance)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << p
                                             << ", expected (" << c.r << ", " << c.g << ", "
                                             << c.b << ")";
    return ::testing::AssertionSuccess();
}

bool Enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

bool TexturingOnUnit(GLenum unit) {
    GLint old = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &old);
    glActiveTexture(unit);
    const bool on = Enabled(GL_TEXTURE_2D);
    glActiveTexture(static_cast<GLenum>(old));
    return on;
}

class RenderModeDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        oltex::SetUpScreen();
        ASSERT_TRUE(quadrants.Load(oltex::Fixture("quadrants.png"), 0));
        ol::Canvas::Fill(ol::Rgba::BLACK);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
    Bitmap quadrants;
};

TEST_F(RenderModeDrawTest, TintMixesTheColourAndKeepsAlpha) {
    const Bitmap white(8, 8, ol::Rgba::WHITE);
    white.Blit(10, 10, ol::TintMode(ol::Rgba(1.0f, 0.0f, 0.0f, 0.5f)));
    EXPECT_TRUE(Shows(14, 14, Rgb{255, 128, 128}, 2));
    EXPECT_FALSE(Enabled(GL_FOG));

    // Alpha untouched: blended over black at opacity 0.5 it still halves the result.
    white.Blit(30, 10, ol::TintMode(ol::Rgba(1.0f, 0.0f, 0.0f, 0.5f)), 0.5f);
    EXPECT_TRUE(Shows(34, 14, Rgb{128, 64, 64}, 2));

    white.Blit(50, 10, ol::TintMode(ol::Rgba(1.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Shows(54, 14, WHITE));
    white.Blit(70, 10, ol::TintMode(ol::Rgba(0.0f, 0.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(Shows(74, 14, BLUE));

    // The tint colour goes through the colour channels like every other colour.
    ol::Transforms::SetColorChannels(ol::Rgba(0.5f, 1.0f, 1.0f, 1.0f));
    white.Blit(90, 10, ol::TintMode(ol::Rgba(1.0f, 0.0f, 0.0f, 0.5f)));
    ol::Transforms::SetColorChannels(ol::Rgba::WHITE);
    EXPECT_TRUE(Shows(94, 14, Rgb{128, 128, 128}, 2));
    EXPECT_FALSE(Enabled(GL_FOG));
    EXPECT_TRUE(Enabled(GL_TEXTURE_2D));
}

TEST_F(RenderModeDrawTest, FlipsTurnTheImage) {
    quadrants.Blit(100, 100, ol::FlippedMode(ol::FlippedMode::BOTH));
    EXPECT_TRUE(Shows(105, 105, WHITE));
    EXPECT_TRUE(Shows(135, 105, BLUE));
    EXPECT_TRUE(Shows(105, 115, GREEN));
    EXPECT_TRUE(Shows(135, 115, RED));

    const ol::FlippedMode h(ol::FlippedMode::HORIZONTAL);
    quadrants.Blit(200, 100, h + h);
    EXPECT_TRUE(Shows(205, 105, RED));
    EXPECT_TRUE(Shows(235, 115, WHITE));

    quadrants.Blit(300, 100, ol::FlippedMode(ol::FlippedMode::VERTICAL));
    EXPECT_TRUE(Shows(305, 105, BLUE));
    EXPECT_TRUE(Shows(305, 115, RED));
    EXPECT_TRUE(Shows(335, 105, WHITE));

    // Corners given mirrored left-right, flipped back by the mode.
    quadrants.BlitDistorted(180, 500, 100, 500, 100, 540, 180, 540, h);
    EXPECT_TRUE(Shows(115, 505, RED));
    EXPECT_TRUE(Shows(165, 505, GREEN));
    EXPECT_TRUE(Shows(115, 535, BLUE));

    // A value out of range draws the image unflipped.
    quadrants.Blit(400, 100, ol::FlippedMode(9));
    EXPECT_TRUE(Shows(405, 105, RED));
    EXPECT_TRUE(Shows(435, 115, WHITE));
}

TEST_F(RenderModeDrawTest, ClipShowsItsPartUnstretched) {
    quadrants.Blit(100, 100, ol::ClippedMode(10, 5, 20, 10));
    EXPECT_TRUE(Shows(115, 107, RED));
    EXPECT_TRUE(Shows(125, 107, GREEN));
    EXPECT_TRUE(Shows(115, 112, BLUE));
    EXPECT_TRUE(Shows(125, 112, WHITE));
    EXPECT_TRUE(Shows(108, 107, BLACK));
    EXPECT_TRUE(Shows(131, 107, BLACK));
    EXPECT_TRUE(Shows(115, 103, BLACK));
    EXPECT_TRUE(Shows(115, 116, BLACK));

    // Reaching over the top-left corner: the quad starts at the blit position.
    quadrants.Blit(300, 100, ol::ClippedMode(-5, -5, 30, 15));
    EXPECT_TRUE(Shows(310, 105, RED));
    EXPECT_TRUE(Shows(322, 105, GREEN));
    EXPECT_TRUE(Shows(327, 105, BLACK));
    EXPECT_TRUE(Shows(310, 112, BLACK));

    // Clipped, then mirrored: the part's halves swap.
    quadrants.Blit(500, 100, ol::ClippedMode(10, 0, 20, 10) + ol::FlippedMode(0));
    EXPECT_TRUE(Shows(515, 105, GREEN));
    EXPECT_TRUE(Shows(525, 105, RED));
    EXPECT_TRUE(Shows(505, 105, BLACK));
}

TEST_F(RenderModeDrawTest, SliceStretchesOneLine) {
    quadrants.Blit(100, 300, ol::SliceMultiplyMode(5, ol::SliceMultiplyMode::ROW));
    EXPECT_TRUE(Shows(110, 302, RED));
    EXPECT_TRUE(Shows(110, 317, RED));
    EXPECT_TRUE(Shows(130, 317, GREEN));
    EXPECT_TRUE(Shows(110, 321, BLACK));

    quadrants.Blit(200, 300, ol::SliceMultiplyMode(30, ol::SliceMultiplyMode::COLUMN));
    EXPECT_TRUE(Shows(203, 305, GREEN));
    EXPECT_TRUE(Shows(236, 305, GREEN));
    EXPECT_TRUE(Shows(203, 315, WHITE));

    quadrants.Blit(300, 300, ol::SliceMultiplyMode(5, 2));  // out of range: drawn as it is
    EXPECT_TRUE(Shows(305, 315, BLUE));
    EXPECT_TRUE(oltex::LogHas("ERROR: Unknown enumeration in SliceMultiplyMode::GetTexCoords!"));
}

TEST_F(RenderModeDrawTest, GradientShadesTheCorners) {
    const Bitmap white(32, 32, ol::Rgba::WHITE);
    const ol::GradientMode gradient(ol::Rgba::RED, ol::Rgba::GREEN, ol::Rgba::BLUE,
                                    ol::Rgba::WHITE);
    white.Blit(400, 100, gradient);
    EXPECT_TRUE(Shows(400, 100, RED, 40));
    EXPECT_TRUE(Shows(431, 100, GREEN, 40));
    EXPECT_TRUE(Shows(431, 131, BLUE, 40));
    EXPECT_TRUE(Shows(400, 131, WHITE, 40));

    // The corner colours follow the blit's colour rule: opacity scales their alpha.
    white.Blit(500, 100, gradient, 0.5f);
    EXPECT_TRUE(Shows(500, 100, Rgb{128, 0, 0}, 25));
}

// A combination keeps what it combines. Every operand below is a temporary, gone before the
// combination draws (it takes the stack again as the blit runs), and copies of the combination
// outlive the one they were copied from.
TEST_F(RenderModeDrawTest, CombinedModesKeepWhatTheyCombine) {
    const ol::Rgba shade(1.0f, 0.5f, 1.0f, 1.0f);
    const ol::MultiMode abc =
        (ol::FlippedMode(ol::FlippedMode::BOTH) + ol::ClippedMode(0, 0, 30, 15)) +
        ol::GradientMode(shade, shade, shade, shade);
    std::optional<ol::MultiMode> copied;
    ol::MultiMode assigned = ol::RenderMode() + ol::RenderMode();
    {
        const ol::MultiMode original(abc);
        copied.emplace(original);
        assigned = original;
    }
    const struct {
        const char* name;
        const ol::MultiMode& mode;
    } cases[] = {{"variable", abc}, {"copy", *copied}, {"assigned copy", assigned}};
    int x = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The part (0, 0, 30, 15) turned by 180 degrees, in the shade's colour.
        quadrants.Blit(static_cast<float>(x), 100, c.mode);
        EXPECT_TRUE(Shows(x + 3, 103, Rgb{255, 128, 255}));
        EXPECT_TRUE(Shows(x + 26, 103, BLUE));
        EXPECT_TRUE(Shows(x + 3, 112, Rgb{0, 128, 0}));
        EXPECT_TRUE(Shows(x + 26, 112, RED));
        EXPECT_TRUE(Shows(x + 33, 105, BLACK));
        EXPECT_TRUE(Shows(x + 5, 117, BLACK));
        x += 100;
    }
}

// Both texture layouts: the alpha bitmap may fill only part of a power-of-two texture.
class GainAlphaTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        oltex::SetUpScreen();
        ol::OlForcePowerOfTwoTextures(GetParam());
        // 50 x 20, opaque where x < 25 and y < 8, transparent elsewhere.
        BITMAP* image = create_bitmap_ex(32, 50, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 50; ++x)
                putpixel(image, x, y, makeacol32(255, 255, 255, (x < 25 && y < 8) ? 255 : 0));
        ASSERT_TRUE(mask.Load(image, ol::FLAG_ALPHA_CHANNEL));
        destroy_bitmap(image);
        ASSERT_EQ(mask.GetTextureInfo().texHeight, GetParam() ? 32 : 20);
        white = std::make_unique<Bitmap>(100, 20, ol::Rgba::WHITE);
        ASSERT_TRUE(white->IsValid());
        ol::Canvas::Fill(ol::Rgba::BLACK);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
    Bitmap mask;
    std::unique_ptr<Bitmap> white;
};

TEST_P(GainAlphaTest, MultipliesAlphaWhereTheMaskLies) {
    // Mask at (-10, 0): only the blit's first 40 pixels are drawn, showing mask x 10 .. 50.
    white->Blit(200, 300, ol::GainAlphaMode(mask, -10, 0));
    EXPECT_TRUE(Shows(205, 303, WHITE, 8));  // mask (15, 3)
    EXPECT_TRUE(Shows(212, 306, WHITE, 8));  // mask (22, 6): inside the mask's image rows
    EXPECT_TRUE(Shows(205, 310, BLACK, 8));  // mask (15, 10)
    EXPECT_TRUE(Shows(220, 303, BLACK, 8));  // mask (30, 3)
    EXPECT_TRUE(Shows(245, 303, BLACK));     // beyond the mask

    // Mask wholly inside: drawn only where it lies.
    white->Blit(400, 300, ol::GainAlphaMode(mask, 20, 0));
    EXPECT_TRUE(Shows(415, 303, BLACK));
    EXPECT_TRUE(Shows(425, 303, WHITE, 8));
    EXPECT_TRUE(Shows(443, 306, WHITE, 8));
    EXPECT_TRUE(Shows(450, 303, BLACK, 8));
    EXPECT_TRUE(Shows(425, 312, BLACK, 8));

    // Texturing off on both units, unit 0 active and left in combine mode.
    EXPECT_FALSE(TexturingOnUnit(GL_TEXTURE0));
    EXPECT_FALSE(TexturingOnUnit(GL_TEXTURE1));
    EXPECT_EQ(oltex::GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_COMBINE);

    // The plain blits draw as before after it.
    Bitmap quadrants;
    ASSERT_TRUE(quadrants.Load(oltex::Fixture("quadrants.png"), 0));
    quadrants.Blit(600, 300, 1.0f);
    EXPECT_TRUE(Shows(605, 305, RED));
    EXPECT_TRUE(Shows(635, 315, WHITE));
    quadrants.Blit(700, 300, 0.5f);
    EXPECT_TRUE(Shows(705, 305, Rgb{128, 0, 0}, 2));

    // Combined with a tint: both selected and both unselected.
    ol::Canvas::Fill(ol::Rgba::BLACK);
    white->Blit(200, 500, ol::TintMode(ol::Rgba(0.0f, 1.0f, 0.0f, 1.0f)) +
                             ol::GainAlphaMode(mask, 0, 0));
    EXPECT_TRUE(Shows(205, 503, GREEN, 8));
    EXPECT_TRUE(Shows(205, 512, BLACK, 8));
    EXPECT_TRUE(Shows(230, 503, BLACK, 8));
    EXPECT_FALSE(Enabled(GL_FOG));
    EXPECT_FALSE(TexturingOnUnit(GL_TEXTURE1));
}

INSTANTIATE_TEST_SUITE_P(Layouts, GainAlphaTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("PowerOfTwo") : std::string("Own");
                         });

// Records the corners it is asked for and sends the plain coordinates.
class CornerRecorder : public ol::RenderMode {
public:
    explicit CornerRecorder(std::vector<std::string>& log) : log_(log) {}
    bool SetsTexCoords() const override { return true; }
    void SetTexCoord(ol::ETexCoord corner, ol::OlRectangle<float>& rect, ol::OlTexCoords& tc,
                     float w, float h) const override {
        log_.push_back(std::to_string(corner) + ":" + std::to_string(static_cast<int>(w)) + "x" +
                       std::to_string(static_cast<int>(h)));
        PrimarySetTexCoord(corner, rect, tc, w, h);
    }

private:
    std::vector<std::string>& log_;
};

TEST_F(RenderModeDrawTest, CoreAsksForCornersBottomLeftFirst) {
    std::vector<std::string> log;
    const CornerRecorder recorder(log);
    quadrants.Blit(100, 100, recorder);
    EXPECT_EQ(log, (std::vector<std::string>{"3:40x20", "2:40x20", "1:40x20", "0:40x20"}));
    EXPECT_TRUE(Shows(105, 105, RED));
    EXPECT_TRUE(Shows(135, 115, WHITE));
    log.clear();
    quadrants.BlitStretched(200, 100, 80, 40, recorder);
    EXPECT_EQ(log, (std::vector<std::string>{"3:80x40", "2:80x40", "1:80x40", "0:80x40"}));
    log.clear();
    quadrants.BlitDistorted(300, 100, 340, 100, 340, 120, 300, 120, recorder);
    EXPECT_EQ(log, (std::vector<std::string>{"3:40x20", "2:40x20", "1:40x20", "0:40x20"}));
    EXPECT_TRUE(Shows(305, 105, RED));
    EXPECT_TRUE(Shows(335, 115, WHITE));
}

// Every mode form draws what its plain form draws when the mode changes nothing, and leaves
// the matrix and (texture mapping off) texturing as the plain forms do.
TEST_F(RenderModeDrawTest, ModeFormsPlaceLikePlainForms) {
    const ol::RenderMode none;
    struct Case {
        const char* name;
        std::function<void()> plain, mode;
    } cases[] = {
        {"Blit", [&] { quadrants.Blit(300, 300); }, [&] { quadrants.Blit(300, 300, none); }},
        {"BlitRotated", [&] { quadrants.BlitRotated(300, 300, kPi / 2); },
         [&] { quadrants.BlitRotated(300, 300, kPi / 2, none); }},
        {"BlitRotated pivot", [&] { quadrants.BlitRotated(300, 300, 0, 0, 0.5f); },
         [&] { quadrants.BlitRotated(300, 300, 0, 0, 0.5f, none); }},
        {"BlitStretched", [&] { quadrants.BlitStretched(300, 300, 80, 30); },
         [&] { quadrants.BlitStretched(300, 300, 80, 30, none); }},
        {"BlitTransformed", [&] { quadrants.BlitTransformed(300, 300, 80, 40, -kPi / 2); },
         [&] { quadrants.BlitTransformed(300, 300, 80, 40, -kPi / 2, none); }},
        {"BlitTransformed pivot",
         [&] { quadrants.BlitTransformed(300, 300, 80, 40, 40, 20, 0.3f); },
         [&] { quadrants.BlitTransformed(300, 300, 80, 40, 40, 20, 0.3f, none); }},
        {"BlitDistorted", [&] { quadrants.BlitDistorted(300, 300, 350, 290, 360, 330, 290, 320); },
         [&] { quadrants.BlitDistorted(300, 300, 350, 290, 360, 330, 290, 320, none); }},
    };
    auto sample = [] {
        std::vector<olt::Pixel> px;
        for (int y = 250; y < 350; y += 7)
            for (int x = 250; x < 370; x += 7) px.push_back(olt::ReadBackPixel(x, y));
        return px;
    };
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ol::Canvas::Fill(ol::Rgba::BLACK);
        c.plain();
        const auto expected = sample();
        ol::Canvas::Fill(ol::Rgba::BLACK);
        c.mode();
        const auto got = sample();
        int lit = 0, differing = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            if (expected[i].r + expected[i].g + expected[i].b > 0) ++lit;
            if (std::abs(got[i].r - expected[i].r) > 3 || std::abs(got[i].g - expected[i].g) > 3 ||
                std::abs(got[i].b - expected[i].b) > 3)
                ++differing;
        }
        EXPECT_GT(lit, 5);
        EXPECT_EQ(differing, 0);

        ol::Settings::SetTextureMapping(false);
        c.mode();
        EXPECT_FALSE(Enabled(GL_TEXTURE_2D));
        ol::Settings::SetTextureMapping(true);
        c.mode();
        EXPECT_TRUE(Enabled(GL_TEXTURE_2D));
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]);
    }
}

}  // namespace
