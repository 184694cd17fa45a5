// The run-time data beside the executables: every sprite the game and its title screen load,
// at the size that agrees with how each unit is placed and collided, with a real alpha channel;
// and the two fonts.
#include <allegro.h>
#include <loadpng.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <string>

#include "TestSupport.h"

namespace {

struct SpriteCase {
    const char* file;
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& os, const SpriteCase& c) { return os << c.file; }

// Sizes: a unit drawn at its centre minus N, or whose collision box has the half-size N, is a
// 2N x 2N image; the asteroid is stretched over its collision square; the crosshair and the
// title images are free but even, so that halving them centres them exactly.
const SpriteCase kSprites[] = {
    {"Asteroid.png", 64, 64},    {"Playership.png", 64, 64}, {"Mothership.png", 64, 64},
    {"Child.png", 64, 64},       {"BH.png", 64, 64},         {"steelbox.png", 64, 64},
    {"Healbot.png", 64, 64},     {"snake.png", 64, 64},      {"crosshair.png", 40, 40},
    {"crossbullet.png", 16, 16}, {"superball.png", 128, 128}, {"tentacle.png", 128, 128},
    {"powerup.png", 44, 44},     {"vo.png", 170, 110},       {"rt.png", 170, 110},
    {"el.png", 96, 110},         {"ix.png", 96, 110},
};

// Allegro without a display: enough for memory bitmaps and PNG loading.
void StartAllegro() {
    static bool started = false;
    if (started) return;
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0) << allegro_error;
    set_color_depth(32);
    set_color_conversion(COLORCONV_NONE);
    register_png_file_type();
    started = true;
}

struct Loaded {
    BITMAP* bmp = nullptr;
    explicit Loaded(const std::string& path) : bmp(load_bitmap(path.c_str(), nullptr)) {}
    ~Loaded() {
        if (bmp) destroy_bitmap(bmp);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

std::string SpritePath(const char* file) { return olt::BinDir() + "/Gfx/" + file; }

class SpriteFile : public ::testing::TestWithParam<SpriteCase> {
protected:
    void SetUp() override { StartAllegro(); }
};

TEST_P(SpriteFile, LoadsAsA32BitImageOfTheExpectedSize) {
    const SpriteCase& c = GetParam();
    ASSERT_TRUE(olt::FileExists(SpritePath(c.file))) << SpritePath(c.file);
    Loaded img(SpritePath(c.file));
    ASSERT_NE(img.bmp, nullptr);
    EXPECT_EQ(bitmap_color_depth(img.bmp), 32) << "an RGBA PNG loads as 32-bit";
    EXPECT_EQ(img.bmp->w, c.width);
    EXPECT_EQ(img.bmp->h, c.height);
}

// The layer treats an image whose alpha is zero everywhere as opaque, which would draw every
// sprite as a solid square: each image must carry transparent, translucent and opaque pixels.
// Its outermost pixels are clear, so texture filtering never smears colour in from the edge.
TEST_P(SpriteFile, HasARealAlphaChannelAndAClearBorder) {
    const SpriteCase& c = GetParam();
    Loaded img(SpritePath(c.file));
    ASSERT_NE(img.bmp, nullptr);
    ASSERT_EQ(bitmap_color_depth(img.bmp), 32);
    int clear = 0, partial = 0, solid = 0, borderMax = 0;
    for (int y = 0; y < img.bmp->h; ++y) {
        for (int x = 0; x < img.bmp->w; ++x) {
            const int a = geta32(getpixel(img.bmp, x, y));
            if (a == 0) ++clear;
            else if (a >= 250) ++solid;
            else ++partial;
            if (x == 0 || y == 0 || x == img.bmp->w - 1 || y == img.bmp->h - 1) borderMax = std::max(borderMax, a);
        }
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(partial, 0);
    EXPECT_GT(solid, 0);
    EXPECT_EQ(borderMax, 0);
}

INSTANTIATE_TEST_SUITE_P(Gfx, SpriteFile, ::testing::ValuesIn(kSprites),
                         [](const ::testing::TestParamInfo<SpriteCase>& info) {
                             std::string name;
                             for (const char* p = info.param.file; *p && *p != '.'; ++p) name += *p;
                             return name;
                         });

// Where a sprite's visible body reaches along x, measured from its centre (its rotation pivot).
struct Reach {
    int back = 0;   // toward -x
    int front = 0;  // toward +x
};

Reach BodyReach(BITMAP* bmp) {
    int minX = bmp->w, maxX = -1;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x)
            if (geta32(getpixel(bmp, x, y)) >= 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    return {bmp->w / 2 - minX, maxX + 1 - bmp->w / 2};
}

// Units that turn to face a game angle are drawn rotated by minus that angle, so at angle 0 they
// must face +x; the snake swims toward -x and its scales point that way.
TEST(SpriteFacing, TurningUnitsPointAlongPlusXAndTheSnakeAlongMinusX) {
    StartAllegro();
    for (const char* file : {"Playership.png", "Mothership.png", "steelbox.png", "tentacle.png"}) {
        Loaded img(SpritePath(file));
        ASSERT_NE(img.bmp, nullptr) << file;
        const Reach r = BodyReach(img.bmp);
        EXPECT_GT(r.front, r.back) << file;
    }
    Loaded snake(SpritePath("snake.png"));
    ASSERT_NE(snake.bmp, nullptr);
    const Reach r = BodyReach(snake.bmp);
    EXPECT_GT(r.back, r.front);
}

// The HUD and title prompt use a bold display face, the particle counter an Arial-metric face;
// both must cover the characters the text object puts in its glyph texture (32 to 127).
TEST(FontFiles, AreTrueTypeFacesCoveringPrintableAscii) {
    struct FontCase {
        const char* file;
        const char* family;
        bool bold;
    };
    const FontCase fonts[] = {{"uranium.ttf", "DejaVu Sans", true}, {"arial.ttf", "Liberation Sans", false}};
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const FontCase& f : fonts) {
        const std::string path = olt::BinDir() + "/Fonts/" + f.file;
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0) << path;
        EXPECT_TRUE(FT_IS_SCALABLE(face)) << f.file;
        EXPECT_STREQ(face->family_name, f.family);
        EXPECT_EQ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0, f.bold) << f.file;
        for (FT_ULong ch = 33; ch < 127; ++ch) EXPECT_NE(FT_Get_Char_Index(face, ch), 0u) << f.file << " " << ch;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    EXPECT_TRUE(olt::FileExists(olt::BinDir() + "/Fonts/LICENSE-DejaVu.txt"));
    EXPECT_TRUE(olt::FileExists(olt::BinDir() + "/Fonts/LICENSE-Liberation.txt"));
}

}  // namespace
