// Remapping characters between faces, precaching into keepers, the Allegro-bitmap side of the
// interface and the debug dumps.
#include "text_glyph_test.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

using gkt::Fixture;
using gkt::kDejaVu;
using gkt::kLiberation;
using gkt::Recorder;

namespace {

// Byte counts the tests expect the library to book for a face record and for the three kinds of
// remap block. They are literals, so a change in the library's bookkeeping shows up as a failed
// sum. One entry in an empty face makes 44 + 276 + 516 + 1028 = 1864.
constexpr int kFace = 44, kRoot = 276, kMiddle = 516, kLeaf = 1028;

// Releases a glyph obtained from a renderer without a keeper when the scope ends, also when an
// ASSERT leaves the test early. g may be null then, and the destructor passes it on as it is.
struct Owned {
    GLYPH* g;
    ~Owned() { _gk_unload_glyph(g); }
};

// Allocations still allowed before one fails; -1: none fails.
int g_allowed = -1;
// Lets g_allowed calls through and fails the next one. With 2, two calls succeed, the third
// returns null, and the ones after it succeed again.
void* FailingCalloc(size_t count, size_t size) {
    if (g_allowed == 0) {
        // Back to -1, so that one setting gives one failure; a test has to set g_allowed again for
        // another.
        g_allowed = -1;
        return nullptr;
    }
    // Only a positive count goes down. At -1 it stays put, or the count would lose its meaning of
    // "none fails".
    if (g_allowed > 0) --g_allowed;
    return calloc(count, size);
}

// Gives the tests two faces with different outlines. If SetUp fails its assertion, googletest
// skips the test body but still runs TearDown.
struct Remap : ::testing::Test {
    GLYPH_FACE* a = nullptr;
    GLYPH_FACE* b = nullptr;
    void SetUp() override {
        a = gk_load_face_from_file(kDejaVu, 0);
        b = gk_load_face_from_file(kLiberation, 0);
        ASSERT_TRUE(a && b);
    }
    void TearDown() override {
        // A test may have left FailingCalloc installed, so the real calloc goes back before the
        // cleanup and before the next test.
        _gk_calloc = calloc;
        // The tests leave most of their faces, renderers and keepers to this call instead of
        // releasing them one by one.
        gk_library_cleanup();
    }
};

// Follows the keeper's list from first_glyph, so the codes come out in list order. The precaching
// test relies on the newest glyph being in front.
std::vector<uint32_t> HeldCodes(const GLYPH_KEEP* k) {
    std::vector<uint32_t> codes;
    for (const GLYPH* g = k->first_glyph; g; g = g->next) codes.push_back(g->code);
    return codes;
}

}  // namespace

// The renderer has no keeper, so a glyph is worked out anew at each request and a change to the
// remap table shows at once, with no cached picture in between.
TEST_F(Remap, EntryDrawsTheTargetFacesGlyphUntilUnmapped) {
    GLYPH_REND* r = gk_create_renderer(a, nullptr);
    ASSERT_EQ(gk_rend_set_size_pixels(r, 24, 24), 1);
    // Sizes go to FreeType in 1/64 pixel: 24 * 64 = 1536. The 8 and 0 are the load flags and
    // render mode of a renderer with default settings.
    const gkt::Reference own = gkt::FreeTypeRender(kDejaVu, 'A', 24 * 64, 24 * 64, 8, 0);
    const gkt::Reference other = gkt::FreeTypeRender(kLiberation, 'a', 24 * 64, 24 * 64, 8, 0);
    // If both pictures were equal, the comparisons below could not tell which face drew the glyph.
    ASSERT_NE(own.coverage, other.coverage);

    gk_remap_character(a, 'A', b, 'a');
    {
        Owned g{_gk_rend_obtain_glyph(r, 'A')};
        ASSERT_NE(g.g, nullptr);
        // The glyph keeps the code that was asked for; only its picture and advance come from the
        // target.
        EXPECT_EQ(g.g->code, static_cast<uint32_t>('A'));
        EXPECT_EQ(gkt::Coverage(g.g), other.coverage);
        EXPECT_EQ(g.g->advance_x, other.advance_x);
    }
    // The width is the advance rounded up to whole pixels: 576 gives 639 >> 6 = 9, and 577 gives
    // 640 >> 6 = 10.
    EXPECT_EQ(gk_char_width(r, 'A'), static_cast<int>((other.advance_x + 63) >> 6));
    gk_unmap_character(a, 'A');
    {
        Owned g{_gk_rend_obtain_glyph(r, 'A')};
        ASSERT_NE(g.g, nullptr);
        EXPECT_EQ(gkt::Coverage(g.g), own.coverage);
    }
    // A target code of 0 draws nothing, without fallback.
    gk_remap_character(a, 'A', b, 0);
    EXPECT_EQ(_gk_rend_obtain_glyph(r, 'A'), nullptr);
    // The entry hides the face's own 'A', so the code counts as absent although the font has it.
    EXPECT_EQ(gk_face_has_character(a, 'A'), 0);
}

// A face's character count is its own characters plus the entries for codes it lacks. 'Z' is
// missing from few.ttf and counts; 'A' is there and does not.
TEST_F(Remap, CountsOnlyCodesTheFaceLacks) {
    GLYPH_FACE* few = gk_load_face_from_file(Fixture("few.ttf").c_str(), 0);
    ASSERT_NE(few, nullptr);
    const int base = gk_face_number_of_characters(few);
    ASSERT_EQ(gk_face_has_own_character(few, 'Z'), 0);
    ASSERT_EQ(gk_face_has_own_character(few, 'A'), 1);

    gk_remap_character(few, 'Z', a, 'Z');
    EXPECT_EQ(gk_face_number_of_characters(few), base + 1);
    EXPECT_EQ(gk_face_has_character(few, 'Z'), 1);
    gk_remap_character(few, 'A', a, 'B');
    EXPECT_EQ(gk_face_number_of_characters(few), base + 1);
    gk_remap_character(few, 'Z', a, 'Y');  // overwriting an entry counts nothing new
    EXPECT_EQ(gk_face_number_of_characters(few), base + 1);
    // Mapping 'A' added nothing to the count, so unmapping it must take nothing off. A plain
    // decrement here would leave the count one too low.
    gk_unmap_character(few, 'A');
    EXPECT_EQ(gk_face_number_of_characters(few), base + 1);
    gk_unmap_character(few, 'Z');
    EXPECT_EQ(gk_face_number_of_characters(few), base);
    EXPECT_EQ(gk_face_has_character(few, 'Z'), 0);
}

TEST_F(Remap, EmptyFaceBorrowsDigits) {
    GLYPH_FACE* empty = gk_create_empty_face();
    ASSERT_NE(empty, nullptr);
    gk_remap_range(empty, 0x30, a, 0x30, 10);
    EXPECT_EQ(gk_face_number_of_characters(empty), 10);
    // Walks one code past each end of the digits, 0x2F and 0x3A, to catch a range that is off by
    // one.
    for (uint32_t c = 0x2F; c <= 0x3A; ++c)
        EXPECT_EQ(gk_face_has_character(empty, c), c >= 0x30 && c <= 0x39 ? 1 : 0) << c;
    gk_unmap_range(empty, 0x30, 10);
    EXPECT_EQ(gk_face_number_of_characters(empty), 0);
    // Once the last entry is gone the whole table goes with it, leaving a null pointer and not an
    // empty root.
    EXPECT_EQ(empty->remap, nullptr);
}

// A code picks its middle block by code >> 14, its leaf by the next seven bits and its slot by the
// last seven. Blocks are made on demand and freed with their last entry, and the face's byte count
// follows both.
TEST_F(Remap, BlocksAreAccountedAndFreed) {
    GLYPH_FACE* empty = gk_create_empty_face();
    EXPECT_EQ(empty->allocated, kFace);
    gk_remap_character(empty, 0x41, a, 0x41);
    EXPECT_EQ(empty->allocated, kFace + kRoot + kMiddle + kLeaf);
    gk_remap_character(empty, 0x42, a, 0x42);  // same leaf
    EXPECT_EQ(empty->allocated, kFace + kRoot + kMiddle + kLeaf);
    // 0x20000 >> 14 is 8 while 0x41 >> 14 is 0, so this entry shares only the root: 44 + 276 + 2 *
    // 516 + 2 * 1028 = 3408.
    gk_remap_character(empty, 0x20000, a, 0x41);  // another middle block
    EXPECT_EQ(empty->allocated, kFace + kRoot + 2 * kMiddle + 2 * kLeaf);
    gk_unmap_character(empty, 0x41);
    // If this second call lowered the leaf's count again, the leaf would look empty and be freed
    // while 0x42 is still in it.
    gk_unmap_character(empty, 0x41);  // not in use any more: nothing happens
    // This entry was alone in its leaf and its middle block, so both go: 3408 - 516 - 1028 = 1864.
    gk_unmap_character(empty, 0x20000);
    EXPECT_EQ(empty->allocated, kFace + kRoot + kMiddle + kLeaf);
    gk_unmap_character(empty, 0x42);
    EXPECT_EQ(empty->allocated, kFace);
    EXPECT_EQ(empty->remap, nullptr);
    EXPECT_EQ(empty->remapped_chars, 0);
}

// Codes that are surrogates or lie above 0x10FFFF cannot be remapped, and such a call leaves the
// table alone. A bad target does more: it removes the entry that the code already had.
TEST_F(Remap, InvalidCodesAndTargets) {
    GLYPH_FACE* empty = gk_create_empty_face();
    gk_remap_character(empty, 0xD800, a, 'A');
    gk_remap_character(empty, 0x110000, a, 'A');
    gk_remap_character(nullptr, 'A', a, 'A');
    EXPECT_EQ(empty->remap, nullptr);
    EXPECT_EQ(empty->allocated, kFace);

    const uint32_t bad_targets[] = {0xDC00, 0x110000, 0xFFFFFFFF};
    for (uint32_t target : bad_targets) {
        // A valid entry is made in every round, since without one there would be no removal to
        // see.
        gk_remap_character(empty, 'A', a, 'A');
        ASSERT_EQ(gk_face_has_character(empty, 'A'), 1);
        gk_remap_character(empty, 'A', a, target);
        EXPECT_EQ(gk_face_has_character(empty, 'A'), 0) << target;
        EXPECT_EQ(empty->remap, nullptr);
    }
    gk_remap_character(empty, 'A', a, 'A');
    // A null target face unmaps as well. A target code of 0 is different: it keeps an entry, one
    // that draws nothing.
    gk_remap_character(empty, 'A', nullptr, 'A');
    EXPECT_EQ(empty->remap, nullptr);
}

TEST_F(Remap, RangeStopsAtTheTopAndTargetsDoNotWrap) {
    GLYPH_FACE* empty = gk_create_empty_face();
    // Of the five codes asked for, only 0x10FFFE and 0x10FFFF are valid, so the count is 2.
    gk_remap_range(empty, 0x10FFFE, a, 'A', 5);
    EXPECT_EQ(gk_face_number_of_characters(empty), 2);
    gk_unmap_range(empty, 0x10FFFE, 5);
    EXPECT_EQ(empty->remap, nullptr);

    // Targets past the top of 32 bits would wrap to 0 and 1: they unmap instead.
    gk_remap_character(empty, 'D', a, 'D');
    gk_remap_range(empty, 'A', a, 0xFFFFFFFE, 4);
    // The entry itself is looked up because gk_face_has_character would also answer 0 for an entry
    // with target 0, which is what a wrapped target for 'C' would leave. 'D' had an entry before,
    // so its absence shows that the range unmapped it.
    for (uint32_t c = 'A'; c <= 'D'; ++c) EXPECT_EQ(_gk_face_remap_entry(empty, c), nullptr) << c;
    EXPECT_EQ(empty->remap, nullptr);
    // A negative count must do nothing; taken as unsigned it would become a huge range.
    gk_remap_range(empty, 'A', a, 'A', -3);
    EXPECT_EQ(empty->remap, nullptr);
}

TEST_F(Remap, FailedAllocationLeavesTheTableAsItWas) {
    GLYPH_FACE* empty = gk_create_empty_face();
    _gk_calloc = FailingCalloc;
    // The first entry needs three blocks: root, middle and leaf. Allowing 0, 1 and 2 allocations
    // makes each of them fail in turn, and the blocks made before it have to be given back.
    for (int allowed = 0; allowed < 3; ++allowed) {
        g_allowed = allowed;
        gk_remap_character(empty, 0x41, a, 0x41);
        EXPECT_EQ(empty->remap, nullptr) << allowed;
        EXPECT_EQ(empty->allocated, kFace) << allowed;
        EXPECT_EQ(empty->remapped_chars, 0) << allowed;
    }
    // With a root in place, a failing middle block leaves the root alone.
    g_allowed = -1;
    gk_remap_character(empty, 0x41, a, 0x41);
    // The root exists now, so the first allocation for 0x20000 is its middle block, and that one
    // fails. The entry for 0x41 has to survive.
    g_allowed = 0;
    gk_remap_character(empty, 0x20000, a, 0x41);
    EXPECT_EQ(empty->allocated, kFace + kRoot + kMiddle + kLeaf);
    EXPECT_EQ(empty->remap->count, 1);
    EXPECT_EQ(gk_face_number_of_characters(empty), 1);
}

// Precaching without a keeper would have nowhere to put the glyphs, so it does nothing. With one,
// the keeper's limit decides how many of the codes remain.
TEST_F(Remap, PrecachingFillsOnlyAKeeper) {
    GLYPH_REND* plain = gk_create_renderer(a, nullptr);
    const int before = gk_bytes_allocated();
    gk_precache_range(plain, 'A', 'Z');
    gk_precache_char(plain, 'A');
    gk_precache_set_utf8(plain, "abc");
    EXPECT_EQ(gk_bytes_allocated(), before);

    GLYPH_KEEP* keeper = gk_create_keeper(10, 0);
    GLYPH_REND* r = gk_create_renderer(a, keeper);
    gk_precache_range(r, 'A', 'T');  // 20 codes into room for 10
    EXPECT_EQ(gk_keeper_glyph_count(keeper), 10);
    std::vector<uint32_t> expected;
    // The list starts with the newest glyph: 'T' down to 'K' are the last ten of the twenty codes,
    // and 'A' to 'J' have been pushed out.
    for (uint32_t c = 'T'; c >= 'K'; --c) expected.push_back(c);
    EXPECT_EQ(HeldCodes(keeper), expected);

    gk_precache_char(r, 'a');
    EXPECT_EQ(HeldCodes(keeper).front(), static_cast<uint32_t>('a'));
    // The first code lies above the last, so nothing is fetched and 'a' stays in front.
    gk_precache_range(r, 'z', 'x');  // empty range
    EXPECT_EQ(HeldCodes(keeper).front(), static_cast<uint32_t>('a'));
}

TEST_F(Remap, PrecachingDecodesTexts) {
    GLYPH_KEEP* keeper = gk_create_keeper(0, 0);
    GLYPH_REND* r = gk_create_renderer(a, keeper);
    // A surrogate pair is one character; the text after it is reached.
    const uint16_t text16[] = {'A', 0xD83D, 0xDE00, 'B', 0};
    gk_precache_set_utf16(r, text16);
    EXPECT_NE(_gk_index_find(r->index, 'B'), nullptr);
    const int after16 = gk_keeper_glyph_count(keeper);
    EXPECT_EQ(after16, 3);  // 'A', the pair (or the '?' drawn for it), 'B'

    // 0xFFFE is the byte order mark read with its bytes swapped. The following unit, 0x4300,
    // therefore has to be turned into 0x0043, 'C'.
    const uint16_t swapped[] = {0xFFFE, 0x4300, 0};
    gk_precache_set_utf16(r, swapped);
    EXPECT_NE(_gk_index_find(r->index, 'C'), nullptr);
    EXPECT_EQ(_gk_utf16_opposite_byte_sex, 1);

    // The same in 32 bits: 0xFFFE0000 is the swapped mark and 0x44000000 becomes 0x44, 'D'. UTF-16
    // and UTF-32 each have their own flag for this.
    const uint32_t text32[] = {0xFFFE0000u, 0x44000000u, 0};
    gk_precache_set_utf32(r, text32);
    EXPECT_NE(_gk_index_find(r->index, 'D'), nullptr);
    EXPECT_EQ(_gk_utf32_opposite_byte_sex, 1);

    // The bytes C3 A9 are one character: (3 << 6) | 0x29 = 0xE9.
    gk_precache_set_utf8(r, "E\xC3\xA9");
    EXPECT_NE(_gk_index_find(r->index, 'E'), nullptr);
    EXPECT_NE(_gk_index_find(r->index, 0xE9), nullptr);
    // A null text is accepted; the test passes here by not crashing.
    gk_precache_set_utf8(r, nullptr);
}

TEST_F(Remap, PrecachingTheTopRangeEnds) {
    GLYPH_KEEP* keeper = gk_create_keeper(0, 0);
    GLYPH_REND* r = gk_create_renderer(a, keeper);
    // With the default '?' the missing codes would each bring in the fallback glyph, and the count
    // at the end would not be 0.
    gk_rend_set_undefined_char(r, 0);
    // A last code at the top of 32 bits must not make the walk wrap around for ever.
    gk_precache_range(r, 0x10FFF0, 0xFFFFFFFF);
    gk_precache_range(r, 0, 0);
    EXPECT_EQ(gk_keeper_glyph_count(keeper), 0);
}

// The drawing calls look up glyphs and move the pen but leave the pixels alone. So the test
// watches the keeper, the pen and the bitmap's fill colour.
TEST_F(Remap, BitmapSideObtainsGlyphsAndDrawsNothing) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    BITMAP* bmp = create_bitmap_ex(32, 64, 32);
    ASSERT_NE(bmp, nullptr);
    clear_to_color(bmp, makeacol32(1, 2, 3, 4));

    GLYPH_KEEP* keeper = gk_create_keeper(0, 0);
    GLYPH_REND* r = gk_create_renderer(a, keeper);
    gk_render_line_utf8(nullptr, r, "A", 0, 0);
    gk_put_char(nullptr, r, 'B', 0, 0);
    // Without a bitmap the calls stop before the lookup, so the keeper is still empty.
    EXPECT_EQ(gk_keeper_glyph_count(keeper), 0);

    gk_render_line_utf8(bmp, r, "ab", 3, 20);
    const uint16_t t16[] = {'c', 0};
    const uint32_t t32[] = {'d', 0};
    gk_render_line_utf16(bmp, r, t16, 3, 20);
    gk_render_line_utf32(bmp, r, t32, 3, 20);
    gk_put_char(bmp, r, 'e', 3, 20);
    gk_put_char_center(bmp, r, 'f', 3, 20);
    gk_put_char(bmp, r, 0x110000, 3, 20);
    // One glyph for each letter from 'a' to 'f'; 0x110000 is not a valid code and adds none.
    EXPECT_EQ(gk_keeper_glyph_count(keeper), 6);
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) ASSERT_EQ(getpixel(bmp, x, y), makeacol32(1, 2, 3, 4));

    // The pen moves by the advance, in whole pixels rounded toward minus infinity.
    GLYPH* fake = static_cast<GLYPH*>(calloc(1, sizeof(GLYPH)));
    fake->code = 'Q';
    fake->advance_x = 576;
    fake->advance_y = -100;
    ASSERT_EQ(glyph_index_add_glyph(r->index, fake), 1);
    int x = 10, y = 20;
    gk_render_char(bmp, r, 'Q', &x, &y);
    EXPECT_EQ(x, 19);
    // advance_y counts upward while y counts downward, so -100 moves the pen down: 1380 >> 6 = 21.
    // For x it is (640 + 576) >> 6 = 19.
    EXPECT_EQ(y, (20 * 64 + 100) >> 6);
    fake->advance_x = -32;
    fake->advance_y = 0;
    x = 0;
    y = 0;
    gk_render_char(bmp, r, 'Q', &x, &y);
    // Half a pixel to the left of 0 is -32 >> 6 = -1; a division would round toward zero and leave
    // 0.
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 0);
    x = 5;
    y = 6;
    // A zero code, a null pen pointer and a null bitmap each leave the pen where it was.
    gk_render_char(bmp, r, 0, &x, &y);
    gk_render_char(bmp, r, 'Q', nullptr, &y);
    gk_render_char(nullptr, r, 'Q', &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);

    // Without a keeper the glyphs are released again.
    GLYPH_REND* plain = gk_create_renderer(a, nullptr);
    const int before = gk_bytes_allocated();
    gk_render_line_utf8(bmp, plain, "Hello", 0, 0);
    x = 0;
    y = 0;
    gk_render_char(bmp, plain, 'W', &x, &y);
    EXPECT_GT(x, 0);
    EXPECT_EQ(gk_bytes_allocated(), before);
    destroy_bitmap(bmp);
}

TEST_F(Remap, DebugDumps) {
    Recorder rec;
    GLYPH_KEEP* keeper = gk_create_keeper(5, 0);
    GLYPH_REND* r = gk_create_renderer(a, keeper);
    gk_create_renderer(a, keeper);
    gk_rend_set_size_pixels(r, 20, 20);
    gk_precache_set_utf8(r, "AB");
    // Drops the messages of the set-up, so that the next Take returns the dump alone.
    rec.Take();

    gk_keeper_debug(keeper);
    std::vector<std::string> lines = rec.Take();
    ASSERT_EQ(lines.size(), 4u);
    // The address changes from run to run, so only the start of the line is compared; rfind at
    // position 0 tests for a prefix.
    EXPECT_EQ(lines[0].rfind("[glyph] GLYPH_KEEP object (address:", 0), 0u);
    EXPECT_EQ(lines[1], "[glyph]   can keep 5 glyphs, currently keeping 2\n");
    EXPECT_EQ(lines[2], "[glyph]   can use 0 bytes of memory, now using " + std::to_string(keeper->allocated) +
                            " bytes\n");
    // Each renderer on the keeper has an index of its own, hence two of both.
    EXPECT_EQ(lines[3], "[glyph]   this keeper has 2 GLYPH_INDEX objects, used by 2 renderers\n");

    gk_rend_debug(r);
    lines = rec.Take();
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[1], "[glyph]    there is a font_face object associated, id is " + std::to_string(a->id) + "\n");
    EXPECT_EQ(lines[2], "[glyph]    there is a size object associated:\n");
    EXPECT_EQ(lines[3], "[glyph]       EM size in pixels is 20x20\n");
    // The index record plus one root, one middle and one leaf block, 1380 bytes. 'A' and 'B' share
    // the leaf.
    EXPECT_EQ(lines[9], "[glyph]       index size is " + std::to_string(72 + 276 + 516 + 516) + " bytes\n");
    EXPECT_EQ(lines[13], "[glyph]       keeping 2 glyphs, can keep 5 glyphs maximum\n");
    EXPECT_EQ(lines[14], "[glyph]       using " + std::to_string(keeper->allocated) +
                             " bytes of memory, not limited in memory usage\n");
    char spacing[100];
    snprintf(spacing, sizeof spacing, "[glyph]    text_height is %.3f ~ %d pixels\n", r->text_height / 64.0,
             r->text_height_pixels);
    EXPECT_EQ(lines[18], spacing);

    gk_rend_debug(nullptr);
    lines = rec.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[glyph] GLYPH_REND object (0):\n");

    GLYPH_REND* bare = gk_create_renderer(nullptr, nullptr);
    rec.Take();
    gk_rend_debug(bare);
    lines = rec.Take();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "[glyph]    no font_face object associated\n");
    EXPECT_EQ(lines[2], "[glyph]    no size object associated\n");
    EXPECT_EQ(lines[3], "[glyph]    no GLYPH_INDEX / GLYPH_KEEP object associated\n");
    EXPECT_EQ(lines[4], "[glyph]    ascender is 0.000 pixels\n");
}

// An entry whose target face lacks the code counts as a missing character, even though face a has
// its own 'W'. The fallback glyph carries the code '?', whereas a remap that works keeps the
// requested code.
TEST_F(Remap, TargetWithoutTheCodeFallsBackToTheUndefinedCharacter) {
    GLYPH_FACE* few = gk_load_face_from_file(Fixture("few.ttf").c_str(), 0);
    ASSERT_NE(few, nullptr);
    ASSERT_EQ(gk_face_has_own_character(few, 'Z'), 0);
    GLYPH_REND* r = gk_create_renderer(a, nullptr);
    ASSERT_EQ(gk_rend_set_size_pixels(r, 24, 24), 1);
    gk_remap_character(a, 'W', few, 'Z');
    EXPECT_EQ(gk_face_has_character(a, 'W'), 0);
    const gkt::Reference question = gkt::FreeTypeRender(kDejaVu, '?', 24 * 64, 24 * 64, 8, 0);
    {
        Owned g{_gk_rend_obtain_glyph(r, 'W')};
        ASSERT_NE(g.g, nullptr);
        EXPECT_EQ(g.g->code, static_cast<uint32_t>('?'));
        EXPECT_EQ(gkt::Coverage(g.g), question.coverage);
    }
    EXPECT_EQ(gk_text_width_utf8(r, "W"), static_cast<int>((question.advance_x + 63) >> 6));
    // Without an undefined character the remapped code measures nothing.
    gk_rend_set_undefined_char(r, 0);
    EXPECT_EQ(gk_text_width_utf8(r, "W"), 0);
}

TEST_F(Remap, UnloadingAFaceRemovesEveryEntryThatTargetsIt) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    BITMAP* bmp = create_bitmap_ex(32, 8, 8);
    ASSERT_NE(bmp, nullptr);
    GLYPH_FACE* empty = gk_create_empty_face();
    ASSERT_NE(empty, nullptr);
    GLYPH_REND* r = gk_create_renderer(a, nullptr);
    ASSERT_EQ(gk_rend_set_size_pixels(r, 24, 24), 1);
    const int own_chars = gk_face_number_of_characters(a);

    // Every way of looking 'A' up through face a, as numbers.
    const uint16_t a16[] = {'A', 0};
    const uint32_t a32[] = {'A', 0};
    // Gathers each result in a fixed order, so that two calls can be compared as whole vectors.
    // The renderer has no keeper, so nothing from an earlier call is reused.
    const auto lookups = [&] {
        std::vector<int> v;
        int w = 0, h = 0;
        v.push_back(gk_face_has_character(a, 'A'));
        v.push_back(gk_face_has_character(empty, 'A'));
        gk_glyph_size(r, 'A', &w, &h);
        v.insert(v.end(), {w, h, gk_glyph_width(r, 'A'), gk_glyph_height(r, 'A')});
        gk_char_size(r, 'A', &w, &h);
        v.insert(v.end(), {w, h, gk_char_width(r, 'A'), gk_char_height(r, 'A')});
        gk_text_size_utf8(r, "A", &w, &h);
        v.insert(v.end(), {w, h, gk_text_width_utf8(r, "A"), gk_text_width_utf16(r, a16)});
        gk_text_size_utf16(r, a16, &w, &h);
        v.insert(v.end(), {w, h, gk_text_width_utf32(r, a32)});
        gk_text_size_utf32(r, a32, &w, &h);
        v.insert(v.end(), {w, h});
        gk_char_advance_subpixel(r, 'A', &w, &h);
        v.insert(v.end(), {w, h});
        gk_char_advance(r, 'A', &w, &h);
        v.insert(v.end(), {w, h});
        gk_text_advance_subpixel_utf8(r, "A", &w, &h);
        v.insert(v.end(), {w, h});
        gk_text_advance_subpixel_utf16(r, a16, &w, &h);
        v.insert(v.end(), {w, h});
        gk_text_advance_utf32(r, a32, &w, &h);
        v.insert(v.end(), {w, h});
        // The put and line calls return nothing to compare; they are here to run their lookup
        // while the table is in its present state.
        gk_put_char(bmp, r, 'A', 0, 0);
        gk_put_char_center(bmp, r, 'A', 0, 0);
        gk_render_line_utf8(bmp, r, "A", 0, 0);
        gk_render_line_utf16(bmp, r, a16, 0, 0);
        gk_render_line_utf32(bmp, r, a32, 0, 0);
        w = 0;
        h = 0;
        gk_render_char(bmp, r, 'A', &w, &h);
        v.insert(v.end(), {w, h});
        return v;
    };
    const std::vector<int> never_remapped = lookups();
    const int before = gk_bytes_allocated();

    // Entries that target b, in a face that has the code, in one that lacks it (in two
    // blocks), in b itself, next to one entry that stays.
    gk_remap_character(a, 'A', b, 'B');
    gk_remap_character(empty, 'A', b, 'B');
    gk_remap_character(empty, 0x20000, b, 'x');
    gk_remap_character(empty, 'C', a, 'C');
    // An entry of b that points to b itself: unloading has to cope with a table that belongs to
    // the face being removed.
    gk_remap_character(b, 'A', b, 'B');
    // Shows that the entries do change the lookups; otherwise the equality after the unload would
    // prove nothing.
    ASSERT_NE(lookups(), never_remapped);

    gk_unload_face(b);
    b = nullptr;
    EXPECT_EQ(lookups(), never_remapped);
    EXPECT_EQ(a->remap, nullptr);
    EXPECT_EQ(a->allocated, kFace);
    EXPECT_EQ(gk_face_number_of_characters(a), own_chars);
    // 'A' and 'C' shared a leaf, so one path of blocks stays for 'C'. The middle block and leaf of
    // 0x20000 are gone.
    EXPECT_EQ(empty->allocated, kFace + kRoot + kMiddle + kLeaf);
    EXPECT_EQ(gk_face_number_of_characters(empty), 1);
    EXPECT_EQ(gk_face_has_character(empty, 'C'), 1);
    EXPECT_EQ(_gk_face_remap_entry(empty, 0x20000), nullptr);
    gk_unmap_character(empty, 'C');
    EXPECT_EQ(empty->remap, nullptr);
    EXPECT_EQ(empty->remapped_chars, 0);
    // All the remap blocks have been given back, so the only difference left is b's own record.
    EXPECT_EQ(gk_bytes_allocated(), before - kFace);

    // A keeper's renderer precaches a's own glyph.
    GLYPH_KEEP* keeper = gk_create_keeper(0, 0);
    GLYPH_REND* kept = gk_create_renderer(a, keeper);
    ASSERT_EQ(gk_rend_set_size_pixels(kept, 24, 24), 1);
    gk_precache_char(kept, 'A');
    gk_precache_set_utf8(kept, "A");
    gk_precache_range(kept, 'A', 'A');
    const GLYPH* held = _gk_index_find(kept->index, 'A');
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(gkt::Coverage(held), gkt::FreeTypeRender(kDejaVu, 'A', 24 * 64, 24 * 64, 8, 0).coverage);
    destroy_bitmap(bmp);
}
