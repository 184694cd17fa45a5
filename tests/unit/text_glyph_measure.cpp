// Measuring texts and characters: the three decoders (byte-order marks, malformed sequences),
// widths and advances against FreeType's own advances, rounding and the rotated box.
#include "text_glyph_test.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using gkt::kDejaVu;

namespace {

constexpr int kPixels = 20;

// The advance FreeType gives for a code at the test size; a code the face lacks is drawn as
// the renderer's undefined character, '?'.
long FtAdvance(uint32_t code) {
    static std::map<uint32_t, long> cache;
    auto found = cache.find(code);
    if (found != cache.end()) return found->second;
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    FT_New_Face(lib, kDejaVu, 0, &face);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    const bool has = FT_Get_Char_Index(face, code) != 0;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    const long advance = has ? gkt::FreeTypeRender(kDejaVu, code, kPixels * 64, kPixels * 64, 8, 0).advance_x
                             : FtAdvance('?');
    cache[code] = advance;
    return advance;
}

long FtSum(const std::vector<uint32_t>& codes) {
    long sum = 0;
    for (uint32_t c : codes) sum += FtAdvance(c);
    return sum;
}

std::string Codes(const std::vector<uint32_t>& codes) {
    std::string out;
    for (uint32_t c : codes) out += " U+" + std::to_string(c);
    return out;
}

struct Measure : ::testing::Test {
    GLYPH_FACE* face = nullptr;
    GLYPH_REND* rend = nullptr;
    void SetUp() override {
        face = gk_load_face_from_file(kDejaVu, 0);
        ASSERT_NE(face, nullptr);
        rend = gk_create_renderer(face, nullptr);
        ASSERT_NE(rend, nullptr);
        ASSERT_EQ(gk_rend_set_size_pixels(rend, kPixels, kPixels), 1);
    }
    void TearDown() override { gk_library_cleanup(); }

    // Puts a made-up glyph for a code into a keeper, so measuring meets exactly its advance.
    GLYPH* FakeGlyph(GLYPH_REND* r, uint32_t code, int32_t advance_x, int32_t advance_y) {
        GLYPH* g = static_cast<GLYPH*>(calloc(1, sizeof(GLYPH)));
        g->code = code;
        g->advance_x = advance_x;
        g->advance_y = advance_y;
        EXPECT_EQ(glyph_index_add_glyph(r->index, g), 1);
        return g;
    }
};

struct Case8 {
    std::vector<unsigned char> bytes;  // without the final NUL
    std::vector<uint32_t> codes;       // what must be measured
};

}  // namespace

TEST_F(Measure, Utf8DecodingTable) {
    const uint32_t smiley = 0x1F600;
    const Case8 cases[] = {
        {{'A', 'W'}, {'A', 'W'}},
        {{0x41, 0xC3, 0x41}, {'A', '?', 'A'}},           // cut-off sequence: '?' and the letter again
        {{0xC3, 0xA9, 'i'}, {0xE9, 'i'}},
        {{0xE2, 0x82, 0xAC}, {0x20AC}},
        {{0xF0, 0x9F, 0x98, 0x80, 'W'}, {smiley, 'W'}},
        {{'A', 0x80, 'W'}, {'A'}},                       // 0x80 in lead position ends the text
        {{'A', 0xA9, 'W'}, {'A', 0x29, 'W'}},            // other lone continuation: its low 7 bits
        {{0xC0, 0x80, 'A'}, {}},                         // overlong NUL ends the text too
        {{0xE2, 0x82}, {'?'}},                           // cut off by the end of the text
        {{0xF4, 0x90, 0x80, 0x80, 'A'}, {'A'}},          // above U+10FFFF: skipped
        // Eight leading ones: 42 payload bits whose low 32 bits read 'A'; still skipped.
        {{0xFF, 0x84, 0x80, 0x80, 0x80, 0x80, 0x81, 0x81, 'W'}, {'W'}},
    };
    for (const Case8& c : cases) {
        std::string text(c.bytes.begin(), c.bytes.end());
        int x = -1, y = -1;
        gk_text_advance_subpixel_utf8(rend, text.c_str(), &x, &y);
        EXPECT_EQ(x, FtSum(c.codes)) << "expected" << Codes(c.codes);
        EXPECT_EQ(y, 0);
    }
}

TEST_F(Measure, Utf16DecodingTableAndByteOrder) {
    struct Case {
        std::vector<uint16_t> units;
        std::vector<uint32_t> codes;
        int swapped;
    };
    const Case cases[] = {
        {{'A', 'W', 0}, {'A', 'W'}, 0},
        {{0xFFFE, 0x4100, 0x5700, 0}, {'A', 'W'}, 1},
        {{'i', 0}, {'i'}, 0},  // a text without a mark resets the flag
        {{0xFEFF, 'A', 0}, {'A'}, 0},
        {{0xD83D, 0xDE00, 'W', 0}, {0x1F600, 'W'}, 0},  // one code point, then the text goes on
        {{0xFFFE, 0x3DD8, 0x00DE, 0x5700, 0}, {0x1F600, 'W'}, 1},
        {{'A', 0xDE00, 'W', 0}, {'A'}, 0},              // lone low surrogate ends the text
        {{'A', 0xD83D, 'W', 0}, {'A'}, 0},              // high surrogate without its pair
        {{'A', 0xD83D, 0}, {'A'}, 0},
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        gk_text_advance_subpixel_utf16(rend, c.units.data(), &x, &y);
        EXPECT_EQ(x, FtSum(c.codes)) << "expected" << Codes(c.codes);
        EXPECT_EQ(_gk_utf16_opposite_byte_sex, c.swapped) << "expected" << Codes(c.codes);
    }
    // Unrotated heights do not read the text, so the flag stays.
    const uint16_t marked[] = {0xFFFE, 0x4100, 0};
    const uint16_t plain[] = {'A', 0};
    gk_text_width_utf16(rend, marked);
    EXPECT_EQ(_gk_utf16_opposite_byte_sex, 1);
    EXPECT_EQ(gk_text_height_utf16(rend, plain), rend->text_height_pixels);
    EXPECT_EQ(_gk_utf16_opposite_byte_sex, 1);
}

TEST_F(Measure, Utf32DecodingTableAndByteOrder) {
    struct Case {
        std::vector<uint32_t> units;
        std::vector<uint32_t> codes;
        int swapped;
    };
    const Case cases[] = {
        {{'A', 'W', 0}, {'A', 'W'}, 0},
        {{0xFFFE0000u, 0x41000000u, 0x57000000u, 0}, {'A', 'W'}, 1},
        {{0xFEFF, 'i', 0}, {'i'}, 0},
        {{'A', 0x110000, 'W', 0}, {'A', 'W'}, 0},  // beyond Unicode: skipped
        {{'A', 0xD800, 'W', 0}, {'A'}, 0},         // a surrogate ends the text
        {{0x1F600, 0}, {0x1F600}, 0},
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        gk_text_advance_subpixel_utf32(rend, c.units.data(), &x, &y);
        EXPECT_EQ(x, FtSum(c.codes)) << "expected" << Codes(c.codes);
        EXPECT_EQ(_gk_utf32_opposite_byte_sex, c.swapped) << "expected" << Codes(c.codes);
    }
}

TEST_F(Measure, WidthsAndSizesAgainstFreeType) {
    const char* text = "Hello, Wide World";
    long sum = 0;
    for (const char* p = text; *p; ++p) sum += FtAdvance(static_cast<unsigned char>(*p));
    EXPECT_EQ(gk_text_width_utf8(rend, text), (sum + 63) >> 6);
    int w = -1, h = -1;
    gk_text_size_utf8(rend, text, &w, &h);
    EXPECT_EQ(w, (sum + 63) >> 6);
    EXPECT_EQ(h, rend->text_height_pixels);
    EXPECT_EQ(gk_text_height_utf8(rend, text), rend->text_height_pixels);
    int ax = -1, ay = -1;
    gk_text_advance_utf8(rend, text, &ax, &ay);
    EXPECT_EQ(ax, (sum + 31) >> 6);
    EXPECT_EQ(ay, 0);

    const uint16_t text16[] = {'A', 'W', 0};
    const uint32_t text32[] = {'A', 'W', 0};
    const long aw = FtAdvance('A') + FtAdvance('W');
    EXPECT_EQ(gk_text_width_utf16(rend, text16), (aw + 63) >> 6);
    EXPECT_EQ(gk_text_width_utf32(rend, text32), (aw + 63) >> 6);

    // One character: the advance box, the bitmap and the advance.
    gk_char_size(rend, 'W', &w, &h);
    EXPECT_EQ(w, (FtAdvance('W') + 63) >> 6);
    EXPECT_EQ(h, rend->text_height_pixels);
    EXPECT_EQ(gk_char_width(rend, 'W'), w);
    EXPECT_EQ(gk_char_height(rend, 'W'), rend->text_height_pixels);
    const gkt::Reference ref = gkt::FreeTypeRender(kDejaVu, 'W', kPixels * 64, kPixels * 64, 8, 0);
    gk_glyph_size(rend, 'W', &w, &h);
    EXPECT_EQ(w, static_cast<int>(ref.width));
    EXPECT_EQ(h, static_cast<int>(ref.rows));
    EXPECT_EQ(gk_glyph_width(rend, 'W'), static_cast<int>(ref.width));
    EXPECT_EQ(gk_glyph_height(rend, 'W'), static_cast<int>(ref.rows));
    gk_char_advance_subpixel(rend, 'W', &ax, &ay);
    EXPECT_EQ(ax, ref.advance_x);
    EXPECT_EQ(ay, 0);
    gk_char_advance(rend, 'W', &ax, &ay);
    EXPECT_EQ(ax, (ref.advance_x + 31) >> 6);

    // Without a cache every measured glyph is released again.
    EXPECT_EQ(gk_bytes_allocated(), 44 + 136);
}

TEST_F(Measure, MissingInputGivesZerosAndNullOutputsStayUntouched) {
    EXPECT_EQ(gk_text_width_utf8(rend, ""), 0);
    EXPECT_EQ(gk_text_height_utf8(rend, ""), rend->text_height_pixels);
    EXPECT_EQ(gk_text_width_utf8(nullptr, "A"), 0);
    EXPECT_EQ(gk_text_width_utf8(rend, nullptr), 0);
    EXPECT_EQ(gk_text_height_utf32(rend, nullptr), 0);

    GLYPH_REND* faceless = gk_create_renderer(nullptr, nullptr);
    EXPECT_EQ(gk_text_width_utf8(faceless, "Hello"), 0);
    int w = -1, h = -1;
    gk_char_size(faceless, 'A', &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    gk_char_size(rend, 0, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    w = h = -1;
    gk_char_size(rend, 0x110000, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(gk_char_height(rend, 0x110000), 0);

    int x = 7, y = 7;
    gk_char_advance(rend, 'A', nullptr, &y);
    gk_char_advance(rend, 'A', &x, nullptr);
    gk_text_advance_utf8(rend, "A", nullptr, &y);
    gk_text_size_utf8(rend, "A", &x, nullptr);
    gk_glyph_size(rend, 'A', nullptr, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
    gk_text_advance_subpixel_utf8(nullptr, "A", &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(Measure, RoundingOfAdvancesAndSizes) {
    GLYPH_KEEP* keeper = gk_create_keeper(0, 0);
    gk_rend_set_keeper(rend, keeper);
    ASSERT_NE(rend->index, nullptr);
    FakeGlyph(rend, 'a', 32, 0);
    FakeGlyph(rend, 'b', 33, 0);
    FakeGlyph(rend, 'c', -32, 0);
    FakeGlyph(rend, 'd', 0, -32);  // advance_y counts upward: y grows by 32 downward

    struct Case {
        uint32_t code;
        int advance_x, advance_y, width;
    };
    const Case cases[] = {{'a', 0, 0, 1}, {'b', 1, 0, 1}, {'c', -1, 0, 0}, {'d', 0, 0, 0}};
    for (const Case& c : cases) {
        int x = -9, y = -9;
        gk_char_advance(rend, c.code, &x, &y);
        EXPECT_EQ(x, c.advance_x) << static_cast<char>(c.code);
        EXPECT_EQ(y, c.advance_y) << static_cast<char>(c.code);
        EXPECT_EQ(gk_char_width(rend, c.code), c.width) << static_cast<char>(c.code);
    }
    int x = 0, y = 0;
    gk_char_advance_subpixel(rend, 'd', &x, &y);
    EXPECT_EQ(y, 32);
    gk_text_advance_utf8(rend, "bb", &x, &y);  // 66 in 26.6
    EXPECT_EQ(x, 1);
    EXPECT_EQ(gk_text_width_utf8(rend, "bb"), 2);
}

TEST_F(Measure, LongTextsDoNotOverflowTheSum) {
    GLYPH_KEEP* keeper = gk_create_keeper(0, 0);
    gk_rend_set_keeper(rend, keeper);
    FakeGlyph(rend, 'A', 0x3FFFFFFF, 0);
    const int64_t sum = 4 * static_cast<int64_t>(0x3FFFFFFF);
    EXPECT_EQ(gk_text_width_utf8(rend, "AAAA"), static_cast<int>((sum + 63) >> 6));
    int x = 0, y = 0;
    gk_text_advance_utf8(rend, "AAAA", &x, &y);
    EXPECT_EQ(x, static_cast<int>((sum + 31) >> 6));
    // The 26.6 value itself no longer fits an int: it is held at the end of the range.
    gk_text_advance_subpixel_utf8(rend, "AAAA", &x, &y);
    EXPECT_EQ(x, INT_MAX);
}

TEST_F(Measure, RotatedBoxHoldsTheAdvanceAndTheLineHeight) {
    const double angle = 0.4;
    ASSERT_EQ(gk_rend_set_angle(rend, angle), 1);
    int sx = 0, sy = 0;
    gk_text_advance_subpixel_utf8(rend, "AW", &sx, &sy);
    int ax = 0, ay = 0, wx = 0, wy = 0;
    gk_char_advance_subpixel(rend, 'A', &ax, &ay);
    gk_char_advance_subpixel(rend, 'W', &wx, &wy);
    EXPECT_EQ(sx, ax + wx);
    EXPECT_EQ(sy, ay + wy);
    EXPECT_LT(sy, 0);  // turned counter-clockwise: the pen climbs

    const int t = rend->text_height;
    const int a = std::abs(static_cast<int>(t * std::sin(angle)));
    const int b = std::abs(static_cast<int>(t * std::cos(angle)));
    int w = 0, h = 0;
    gk_text_size_utf8(rend, "AW", &w, &h);
    EXPECT_EQ(w, (std::abs(sx) + a + 63) >> 6);
    EXPECT_EQ(h, (std::abs(sy) + b + 63) >> 6);
    EXPECT_EQ(gk_text_width_utf8(rend, "AW"), w);
    EXPECT_EQ(gk_text_height_utf8(rend, "AW"), h);

    // Even a tiny angle switches to the rotated formula.
    ASSERT_EQ(gk_rend_set_angle(rend, 1e-9), 1);
    gk_text_size_utf8(rend, "", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, (t + 63) >> 6);
}

TEST_F(Measure, CachedMeasuringKeepsTheGlyphs) {
    GLYPH_KEEP* keeper = gk_create_keeper(0, 0);
    gk_rend_set_keeper(rend, keeper);
    const int before = gk_text_width_utf8(rend, "abcabc");
    EXPECT_EQ(gk_keeper_glyph_count(keeper), 3);
    EXPECT_EQ(gk_text_width_utf8(rend, "abcabc"), before);
    EXPECT_EQ(gk_keeper_glyph_count(keeper), 3);

    // A keeper of one glyph evicts while measuring; the result is the same.
    GLYPH_KEEP* small = gk_create_keeper(1, 0);
    gk_rend_set_keeper(rend, small);
    EXPECT_EQ(gk_text_width_utf8(rend, "abcabc"), before);
    EXPECT_EQ(gk_keeper_glyph_count(small), 1);
}
