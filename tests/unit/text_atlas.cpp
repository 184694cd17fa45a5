// The glyph atlas: its power-of-two size, rows and texels, built without OpenGL from made-up
// glyphs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "glyph_gl.h"
#include "glyph_internal.h"

namespace {

// A glyph owned by whoever holds it (as the work-out hands them out), filled with `fill(pixel)`.
GLYPH* MakeGlyph(int width, int height, int (*fill)(int glyph, int pixel) = nullptr,
                 int glyphNumber = 0) {
    GLYPH* g = static_cast<GLYPH*>(calloc(1, sizeof(GLYPH)));
    g->width = static_cast<uint16_t>(width);
    g->height = static_cast<uint16_t>(height);
    if (width * height > 0) {
        g->bmpsize = width * height + 1;
        g->bmp = static_cast<unsigned char*>(calloc(static_cast<size_t>(g->bmpsize), 1));
        for (int p = 0; p < width * height; ++p) {
            g->bmp[1 + p] = static_cast<unsigned char>(fill != nullptr ? fill(glyphNumber, p) : 255);
        }
    }
    g->advance_x = width * 64;
    return g;
}

// An array as the texture builder takes it (malloc'd, handed over with its glyphs).
GLYPH** MakeUniform(int count, int width, int height) {
    GLYPH** glyphs = static_cast<GLYPH**>(calloc(static_cast<size_t>(count), sizeof(GLYPH*)));
    for (int i = 0; i < count; ++i) glyphs[i] = MakeGlyph(width, height);
    return glyphs;
}

struct LayoutCase {
    const char* name;
    int count, width, height;
    int atlasW, atlasH, rows, perRow;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class AtlasLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(AtlasLayout, ChoosesTheSquarestPowerOfTwoAtlas) {
    const LayoutCase& c = GetParam();
    GLYPH** glyphs = MakeUniform(c.count, c.width, c.height);
    GLYPH_TEXTURE* t = _gk_glyphs_to_texture(nullptr, glyphs, c.count, 32);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, c.atlasW);
    EXPECT_EQ(t->height, c.atlasH);
    EXPECT_EQ(t->rows, c.rows);
    EXPECT_EQ(t->glyphs_per_row, c.perRow);
    EXPECT_EQ(t->row_height, c.height);
    EXPECT_EQ(t->texel_bytes, c.atlasW * c.atlasH);
    EXPECT_EQ(t->texture_id, GK_TEXTURE_NOT_SENT);
    EXPECT_EQ(t->first_code, 32);
    EXPECT_EQ(t->count, c.count);
    // Every glyph lies inside the atlas.
    EXPECT_LE((c.count < t->glyphs_per_row ? c.count : t->glyphs_per_row) * c.width, t->width);
    EXPECT_LE(t->rows * t->row_height, t->height);
    gk_destroy_texture(t);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtlasLayout,
    testing::Values(
        // 2 rows 512x32, 3 rows 512x64, 4 rows 256x64 (5 ties), 6 rows 256x128 (7, 8 tie),
        // 9 rows 128x128.
        LayoutCase{"NinetySixGlyphsTenByTwelve", 96, 10, 12, 128, 128, 9, 11},
        // 15 / 2 = 7 ends the search after one row, which never beats the start values.
        LayoutCase{"FifteenGlyphsStayOneRow", 15, 7, 9, 128, 16, 1, 15},
        // Two rows give 64x64; three rows also give 64x64, a tie that must keep two rows.
        LayoutCase{"TieKeepsTheEarlierLayout", 96, 1, 17, 64, 64, 2, 49},
        // All glyphs empty: a 1x1 atlas of one row.
        LayoutCase{"EmptyGlyphs", 96, 0, 0, 1, 1, 1, 96},
        LayoutCase{"OneGlyph", 1, 5, 3, 8, 4, 1, 1}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

int Pattern(int glyph, int pixel) { return 1 + glyph + 21 * pixel; }

TEST(AtlasTexels, GlyphsStandSideBySideInRowsAndTheRestIsZero) {
    // 20 glyphs of 2x3: one row would be 64x4; two rows of 11 give 32x8.
    const int count = 20, w = 2, h = 3;
    GLYPH** glyphs = static_cast<GLYPH**>(calloc(count, sizeof(GLYPH*)));
    for (int i = 0; i < count; ++i) glyphs[i] = MakeGlyph(w, h, Pattern, i);
    GLYPH_TEXTURE* t = _gk_glyphs_to_texture(nullptr, glyphs, count, 65);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->width, 32);
    ASSERT_EQ(t->height, 8);
    ASSERT_EQ(t->glyphs_per_row, 11);

    std::vector<int> expected(32 * 8, 0);
    for (int i = 0; i < count; ++i) {
        const int x0 = (i % 11) * w, y0 = (i / 11) * h;
        for (int p = 0; p < w * h; ++p) expected[(y0 + p / w) * 32 + x0 + p % w] = Pattern(i, p);
    }
    for (int k = 0; k < 32 * 8; ++k) {
        ASSERT_EQ(t->texels[k], expected[k]) << "texel column " << k % 32 << " row " << k / 32;
    }
    // Each glyph's quad frames its own texels.
    for (int i = 0; i < count; ++i) {
        const GK_GLYPH_QUAD& q = t->quads[i];
        EXPECT_FLOAT_EQ(q.s0, (i % 11) * w / 32.0f) << i;
        EXPECT_FLOAT_EQ(q.s1, ((i % 11) * w + w) / 32.0f) << i;
        EXPECT_FLOAT_EQ(q.t0, (i / 11) * h / 8.0f) << i;
        EXPECT_FLOAT_EQ(q.t1, ((i / 11) * h + h) / 8.0f) << i;
        EXPECT_EQ(q.x1 - q.x0, w);
        EXPECT_EQ(q.y1 - q.y0, h);
        EXPECT_DOUBLE_EQ(q.advance_x, w);
    }
    gk_destroy_texture(t);
}

TEST(AtlasTexels, GlyphsWithoutBitmapTakeTheirWidthAndMissingOnesNone) {
    // A space-like glyph (no bitmap, width 0), a missing glyph, and one with a width but no
    // bitmap, between two solid glyphs.
    GLYPH** glyphs = static_cast<GLYPH**>(calloc(5, sizeof(GLYPH*)));
    glyphs[0] = MakeGlyph(2, 2);
    glyphs[1] = MakeGlyph(0, 0);
    glyphs[2] = nullptr;
    glyphs[3] = MakeGlyph(0, 0);
    glyphs[3]->width = 3;  // takes 3 columns, copies nothing
    glyphs[4] = MakeGlyph(1, 2);
    GLYPH_TEXTURE* t = _gk_glyphs_to_texture(nullptr, glyphs, 5, 32);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 8);  // 2 + 0 + 0 + 3 + 1 = 6
    EXPECT_EQ(t->height, 2);
    const int row0[8] = {255, 255, 0, 0, 0, 255, 0, 0};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(t->texels[x], row0[x]) << x;
        EXPECT_EQ(t->texels[8 + x], row0[x]) << x;
    }
    gk_destroy_texture(t);
}

TEST(AtlasLimits, AnAtlasBeyondTheLargestTextureIsRefused) {
    // 16 glyphs of 100 pixels: one row of 1600 needs 2048 columns.
    EXPECT_EQ(_gk_glyphs_to_texture(nullptr, MakeUniform(16, 100, 10), 16, 32, 1024), nullptr);
    GLYPH_TEXTURE* t = _gk_glyphs_to_texture(nullptr, MakeUniform(16, 100, 10), 16, 32, 2048);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 2048);
    gk_destroy_texture(t);
}

TEST(AtlasLimits, HugeGlyphsDoNotOverflowTheSize) {
    // 40000 glyphs of the widest possible bitmap: the summed width is far beyond an int.
    const int count = 40000;
    std::vector<GLYPH> records(count);
    std::vector<GLYPH*> glyphs(count);
    for (int i = 0; i < count; ++i) {
        records[i] = GLYPH{};
        records[i].width = 65535;
        records[i].height = 65535;
        glyphs[i] = &records[i];
    }
    const GkAtlasLayout layout = _gk_atlas_layout(glyphs.data(), count, 1 << 30);
    EXPECT_FALSE(layout.ok);
}

// Makes the n-th allocation of the library fail (counting from 1); 0 never fails.
int failAt = 0;
int allocations = 0;
void* FailingCalloc(size_t count, size_t size) {
    return ++allocations == failAt ? nullptr : calloc(count, size);
}
void* FailingMalloc(size_t size) { return ++allocations == failAt ? nullptr : malloc(size); }

TEST(AtlasMemory, EveryFailedAllocationGivesNullAndFreesTheGlyphs) {
    // The builder owns the glyphs it was handed: each failure path must free them (the
    // sanitizer build reports a leak otherwise) and report null.
    bool built = false;
    for (failAt = 1; failAt < 10 && !built; ++failAt) {
        GLYPH** glyphs = MakeUniform(20, 3, 4);
        allocations = 0;
        _gk_calloc = FailingCalloc;
        _gk_malloc = FailingMalloc;
        GLYPH_TEXTURE* t = _gk_glyphs_to_texture(nullptr, glyphs, 20, 32);
        _gk_calloc = calloc;
        _gk_malloc = malloc;
        if (t != nullptr) {
            built = true;
            EXPECT_GT(failAt, allocations) << "a failed allocation went unnoticed";
            gk_destroy_texture(t);
        }
    }
    EXPECT_TRUE(built);
    EXPECT_GT(failAt, 2);
}

TEST(LineWithoutScreen, DrawsNothingAndUploadsNothing) {
    // No graphics driver: the screen is 0 x 0, so there is no projection to draw into and no
    // context to upload to.
    GLYPH_TEXTURE* t = _gk_glyphs_to_texture(nullptr, MakeUniform(20, 3, 4), 20, 32);
    ASSERT_NE(t, nullptr);
    t->list_base = 1;  // as if its lists existed
    gk_render_line_gl_utf8(t, "ABC", 10, 10);
    EXPECT_EQ(t->texture_id, GK_TEXTURE_NOT_SENT);
    t->list_base = 0;
    gk_destroy_texture(t);
}

TEST(AtlasLimits, NothingToBuildFromNoGlyphs) {
    EXPECT_FALSE(_gk_atlas_layout(nullptr, 0, 1024).ok);
    EXPECT_EQ(_gk_glyphs_to_texture(nullptr, nullptr, 0, 32), nullptr);
}

}  // namespace
