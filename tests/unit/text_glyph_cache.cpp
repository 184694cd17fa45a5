// The glyph cache: eviction order, byte accounting, limits and index sharing.
#include "text_glyph_test.h"

#include <gtest/gtest.h>

using gkt::kDejaVu;
using gkt::Recorder;

namespace {

// Byte charges that the expectations add up: one keeper, one index, one root, one middle or leaf
// block, and one glyph record without its bitmap. The tests compare exact totals, so a change in
// what the library charges must be carried over here.
constexpr int kKeeper = 40, kIndex = 72, kRoot = 276, kBlock = 516, kGlyph = 40;

// The keeper's glyphs, most recently used first, read without touching the order.
std::vector<GLYPH*> Recency(const GLYPH_KEEP* k) {
    std::vector<GLYPH*> out;
    for (GLYPH* g = k->first_glyph; g; g = g->next) out.push_back(g);
    return out;
}

// Walks from the oldest glyph through the prev links and inserts at the front, so the result has
// the same order as Recency. Equal results show that both link directions agree.
std::vector<GLYPH*> Backwards(const GLYPH_KEEP* k) {
    std::vector<GLYPH*> out;
    for (GLYPH* g = k->last_glyph; g; g = g->prev) out.insert(out.begin(), g);
    return out;
}

int Indexes(const GLYPH_KEEP* k) {
    int n = 0;
    for (const GLYPH_INDEX* i = k->first_index; i; i = i->next) ++n;
    return n;
}

// Leaves out the index blocks, which depend on how the codes are spread and are added by each
// test.
int GlyphBytes(const std::vector<GLYPH*>& glyphs) {
    int total = 0;
    for (const GLYPH* g : glyphs) total += kGlyph + g->bmpsize;
    return total;
}

// Loads the face that the tests' renderers use. A failed assertion here keeps the test body from
// running with a null face.
struct GlyphCache : ::testing::Test {
    GLYPH_FACE* face = nullptr;
    void SetUp() override {
        face = gk_load_face_from_file(kDejaVu, 0);
        ASSERT_NE(face, nullptr);
    }
};

}  // namespace

TEST_F(GlyphCache, GlyphLimitEvictsTheLeastRecentlyUsed) {
    // At most two glyphs, while 0 as the byte limit means no limit.
    GLYPH_KEEP* k = gk_create_keeper(2, 0);
    GLYPH_REND* r = gk_create_renderer(face, k);
    ASSERT_NE(r->index, nullptr);
    EXPECT_EQ(gk_keeper_byte_count(k), kKeeper + kIndex);
    // 'A', 'B', 'C' share one root, one middle block and one leaf.
    const int tables = kKeeper + kIndex + kRoot + 2 * kBlock;

    GLYPH* a = _gk_rend_obtain_glyph(r, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->index, r->index);
    EXPECT_EQ(gk_keeper_byte_count(k), tables + GlyphBytes({a}));
    GLYPH* b = _gk_rend_obtain_glyph(r, 'B');
    EXPECT_EQ(Recency(k), (std::vector<GLYPH*>{b, a}));
    EXPECT_EQ(gk_keeper_byte_count(k), tables + GlyphBytes({a, b}));
    // The size is taken now because the next glyph evicts this one, after which the pointer must
    // not be read.
    const int bytesOfA = kGlyph + a->bmpsize;
    GLYPH* c = _gk_rend_obtain_glyph(r, 'C');  // evicts 'A'
    EXPECT_EQ(Recency(k), (std::vector<GLYPH*>{c, b}));
    EXPECT_EQ(Backwards(k), Recency(k));
    EXPECT_EQ(gk_keeper_glyph_count(k), 2);
    EXPECT_EQ(gk_keeper_byte_count(k), tables + GlyphBytes({b, c}));

    // 'B' and 'C' are found again as they are; asking for 'B' makes it the most recent.
    EXPECT_EQ(_gk_rend_obtain_glyph(r, 'B'), b);
    EXPECT_EQ(Recency(k), (std::vector<GLYPH*>{b, c}));
    // The lookup of 'B' left 'C' as the oldest, so 'C' has to go although it was rendered later.
    GLYPH* a2 = _gk_rend_obtain_glyph(r, 'A');  // rendered anew, evicts 'C'
    EXPECT_EQ(Recency(k), (std::vector<GLYPH*>{a2, b}));
    EXPECT_EQ(Backwards(k), Recency(k));
    EXPECT_EQ(gk_keeper_byte_count(k), tables + bytesOfA + GlyphBytes({b}));
    // The library total also counts 44 bytes for the face and 136 for the renderer.
    EXPECT_EQ(gk_bytes_allocated(), 44 + 136 + gk_keeper_byte_count(k));

    // Releasing glyphs gives their bytes and then the emptied blocks back.
    _gk_unload_glyph(b);
    // 'A' still uses the shared blocks, so only the glyph's own bytes are given back.
    EXPECT_EQ(gk_keeper_byte_count(k), tables + bytesOfA);
    // With the last glyph gone, the leaf, the middle block and the root go too: 2 * 516 + 276 =
    // 1308 bytes besides the glyph.
    _gk_unload_glyph(a2);
    EXPECT_EQ(gk_keeper_byte_count(k), kKeeper + kIndex);  // the index stays: it has a renderer
    EXPECT_EQ(r->index->root, nullptr);
    EXPECT_EQ(k->first_glyph, nullptr);
    EXPECT_EQ(k->last_glyph, nullptr);
}

TEST_F(GlyphCache, BlocksFollowTheCodeTable) {
    GLYPH_KEEP* k = gk_create_keeper(0, 0);
    GLYPH_REND* r = gk_create_renderer(face, k);
    // A leaf spans 128 codes: 0x416 is 1046, and 1046 / 128 gives leaf 8; 0x2190 is 8592 and gives
    // leaf 67.
    GLYPH* a = _gk_rend_obtain_glyph(r, 'A');        // leaf 0, middle 0
    GLYPH* e = _gk_rend_obtain_glyph(r, 0xE9);       // leaf 1, middle 0
    GLYPH* cyr = _gk_rend_obtain_glyph(r, 0x416);    // leaf 8, middle 0
    GLYPH* arrow = _gk_rend_obtain_glyph(r, 0x2190); // leaf 67, middle 0
    GLYPH* euro = _gk_rend_obtain_glyph(r, 0x20AC);  // leaf 65, middle 0
    GLYPH* far = _gk_rend_obtain_glyph(r, 0xE000);   // missing: '?' stands in, in leaf 0
    ASSERT_TRUE(a && e && cyr && arrow && euro && far);
    EXPECT_EQ(far->code, 63u);
    EXPECT_EQ(r->index->root->count, 1);
    EXPECT_EQ(r->index->root->middles[0]->count, 5);
    const std::vector<GLYPH*> held = {a, e, cyr, arrow, euro, far};
    EXPECT_EQ(gk_keeper_byte_count(k), kKeeper + kIndex + kRoot + kBlock + 5 * kBlock + GlyphBytes(held));
    // The '?' stand-in is found in the cache for the next missing code.
    EXPECT_EQ(_gk_rend_obtain_glyph(r, 0xE001), far);
    EXPECT_EQ(k->first_glyph, far);
    EXPECT_EQ(gk_keeper_glyph_count(k), 6);

    // Recording starts only now, so the creation message is not among those compared.
    Recorder rec;
    gk_done_keeper(k);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"[glyph] glyph cache destroyed, (0 bytes leak)\n"});
    EXPECT_EQ(r->index, nullptr);
}

TEST_F(GlyphCache, ByteLimitTooSmallForAnIndexLeavesRenderersUncached) {
    // Keeper and index need 40 + 72 = 112 bytes, more than the limit of 100. The renderer is still
    // created, only without an index.
    GLYPH_KEEP* k = gk_create_keeper(0, 100);
    GLYPH_REND* r = gk_create_renderer(face, k);
    EXPECT_EQ(r->index, nullptr);
    EXPECT_EQ(gk_keeper_byte_count(k), kKeeper);
    GLYPH* g = _gk_rend_obtain_glyph(r, 'A');
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->index, nullptr);
    // A glyph without an index is in no cache, so its holder must release it. Releasing null is
    // allowed.
    _gk_unload_glyph(g);
    _gk_unload_glyph(nullptr);
}

TEST_F(GlyphCache, ByteLimitRefusesAGlyphEvenAfterEvictingAll) {
    // Learn two glyph sizes first, without a cache.
    GLYPH_REND* probe = gk_create_renderer(face, nullptr);
    // The work-out call bypasses any cache, so both glyphs must be released by hand once their
    // sizes are copied.
    GLYPH* small = _gk_rend_workout(probe, 'i');
    GLYPH* big = _gk_rend_workout(probe, 'W');
    ASSERT_TRUE(small && big);
    const int smallSize = small->bmpsize, bigSize = big->bmpsize;
    ASSERT_LT(smallSize, bigSize);
    _gk_unload_glyph(small);
    _gk_unload_glyph(big);

    // Room for 'i' and the blocks it needs, and not one byte more.
    const int limit = kKeeper + kIndex + smallSize + kRoot + 2 * kBlock + kGlyph;
    // Beside the bitmap, a new glyph may need a root, two blocks and its record: 276 + 1032 + 40 =
    // 1348 bytes. The limit covers exactly that plus the index, the keeper and the bitmap of 'i'.
    GLYPH_KEEP* k = gk_create_keeper(0, limit);
    GLYPH_REND* r = gk_create_renderer(face, k);
    ASSERT_NE(r->index, nullptr);
    GLYPH* i = _gk_rend_obtain_glyph(r, 'i');
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->index, r->index);
    EXPECT_EQ(gk_keeper_byte_count(k), limit);

    // 'W' needs the whole reserve on top of its bitmap: it evicts 'i' and still does not fit.
    GLYPH* w = _gk_rend_obtain_glyph(r, 'W');
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->index, nullptr);  // refused, returned uncached
    // Eviction is not undone when the new glyph is refused, so the earlier pointer to 'i' is dead
    // from here on.
    EXPECT_EQ(gk_keeper_glyph_count(k), 0);
    EXPECT_EQ(gk_keeper_byte_count(k), kKeeper + kIndex);
    _gk_unload_glyph(w);
    // A refusal must not spoil the cache: 'i' fits again and is stored in the same index.
    GLYPH* i2 = _gk_rend_obtain_glyph(r, 'i');
    ASSERT_NE(i2, nullptr);
    EXPECT_EQ(i2->index, r->index);
    EXPECT_LE(gk_keeper_byte_count(k), gk_keeper_byte_limit(k));
}

TEST_F(GlyphCache, EqualSettingsShareAnIndexAndChangesReselect) {
    GLYPH_KEEP* k = gk_create_keeper(0, 0);
    GLYPH_REND* r1 = gk_create_renderer(face, k);
    GLYPH_REND* r2 = gk_create_renderer(face, k);
    ASSERT_NE(r1->index, nullptr);
    EXPECT_EQ(r1->index, r2->index);
    EXPECT_EQ(r1->index->first_rend, r2);  // newest first
    EXPECT_EQ(Indexes(k), 1);
    GLYPH* a = _gk_rend_obtain_glyph(r1, 'A');
    // The same pointer comes back, so the second renderer reuses what the first one rendered.
    EXPECT_EQ(_gk_rend_obtain_glyph(r2, 'A'), a);
    GLYPH_INDEX* shared = r1->index;

    // Changing the size moves this renderer to another index at once; the old one lives on with r1
    // and its glyph.
    gk_rend_set_size_pixels(r2, 20, 20);
    EXPECT_NE(r2->index, shared);
    EXPECT_EQ(Indexes(k), 2);
    GLYPH* a20 = _gk_rend_obtain_glyph(r2, 'A');
    EXPECT_NE(a20, a);
    EXPECT_GT(a20->height, a->height);
    // Going back to 16 pixels, the size both renderers started with, finds the old index again by
    // its settings.
    gk_rend_set_size_pixels(r2, 16, 16);
    EXPECT_EQ(r2->index, shared);
    EXPECT_EQ(_gk_rend_obtain_glyph(r2, 'A'), a);
    EXPECT_EQ(Indexes(k), 2);  // the 20-pixel index keeps its glyph for later

    // Every setting of the key moves the renderer; colours and fallbacks do not.
    const auto moves = [&](void (*change)(GLYPH_REND*), void (*back)(GLYPH_REND*)) {
        // True only if the change led to a different, non-null index and undoing it led back to
        // the shared one. A setting missing from the key would fail the first half.
        change(r2);
        const bool moved = r2->index != shared && r2->index != nullptr;
        back(r2);
        return moved && r2->index == shared;
    };
    EXPECT_TRUE(moves(gk_rend_set_hinting_off, gk_rend_set_hinting_default));
    EXPECT_TRUE(moves(gk_rend_set_antialiasing_off, gk_rend_set_antialiasing_on));
    EXPECT_TRUE(moves([](GLYPH_REND* r) { gk_rend_set_italic(r, 12); }, [](GLYPH_REND* r) { gk_rend_set_italic(r, 0); }));
    EXPECT_TRUE(moves([](GLYPH_REND* r) { gk_rend_set_angle(r, 0.5); }, [](GLYPH_REND* r) { gk_rend_set_angle(r, 0); }));
    gk_rend_set_text_alpha_color(r2, 0x12345678);
    gk_rend_set_undefined_char(r2, 'x');
    gk_rend_set_back_color(r2, 5);
    EXPECT_EQ(r2->index, shared);
    // Indexes left without renderers and glyphs are gone at once.
    EXPECT_EQ(Indexes(k), 2);

    // Another face is another key.
    GLYPH_FACE* other = gk_load_face_from_file(gkt::kLiberation, 0);
    gk_rend_set_face(r2, other);
    EXPECT_NE(r2->index, shared);
    EXPECT_EQ(r2->index->face_id, other->id);
    // The three are the shared index, the 20-pixel one that still holds its glyph, and the one for
    // the new face.
    EXPECT_EQ(Indexes(k), 3);
}

TEST_F(GlyphCache, LastGlyphOfAnIndexWithoutRenderersFreesIt) {
    GLYPH_KEEP* k = gk_create_keeper(0, 0);
    GLYPH_REND* r = gk_create_renderer(face, k);
    GLYPH* a = _gk_rend_obtain_glyph(r, 'A');
    GLYPH* b = _gk_rend_obtain_glyph(r, 'b');
    ASSERT_TRUE(a && b);
    // The glyphs belong to the index and not to the renderer, so both pointers stay valid after
    // this call.
    gk_done_renderer(r);
    EXPECT_EQ(Indexes(k), 1);  // still holds glyphs
    _gk_unload_glyph(a);
    EXPECT_EQ(Indexes(k), 1);
    _gk_unload_glyph(b);
    // An index is freed once it has neither renderers nor glyphs, here triggered by the glyph's
    // release. Only the face and the keeper remain, 44 + 40 = 84 bytes.
    EXPECT_EQ(Indexes(k), 0);
    EXPECT_EQ(gk_keeper_byte_count(k), kKeeper);
    EXPECT_EQ(gk_bytes_allocated(), 44 + kKeeper);
}

TEST_F(GlyphCache, DoneKeeperDetachesEveryRenderer) {
    Recorder rec;
    GLYPH_KEEP* k = gk_create_keeper(0, 0);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"[glyph] glyph cache created\n"});
    GLYPH_REND* rs[3] = {gk_create_renderer(face, k), gk_create_renderer(face, k), gk_create_renderer(face, k)};
    // The first two renderers still share an index and this one gets its own, so three codes give
    // 2 * 3 = 6 cached glyphs.
    gk_rend_set_size_pixels(rs[2], 40, 40);
    for (GLYPH_REND* r : rs)
        for (uint32_t code : {0x78u, 0x79u, 0x416u}) ASSERT_NE(_gk_rend_obtain_glyph(r, code), nullptr);
    EXPECT_EQ(gk_keeper_glyph_count(k), 6);
    // Drops the messages gathered so far, so the next comparison sees only those of the keeper's
    // end.
    rec.Take();
    gk_done_keeper(k);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"[glyph] glyph cache destroyed, (0 bytes leak)\n"});
    for (GLYPH_REND* r : rs) {
        EXPECT_EQ(r->index, nullptr);
        // Stale links would point at other renderers of a freed index, so they must be cleared
        // along with it.
        EXPECT_EQ(r->prev_for_same_index, nullptr);
        EXPECT_EQ(r->next_for_same_index, nullptr);
        GLYPH* g = _gk_rend_obtain_glyph(r, 'x');  // works on, uncached
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->index, nullptr);
        _gk_unload_glyph(g);
    }
    EXPECT_EQ(first_keeper, nullptr);
    // The face and three renderers are all that is left: 44 + 408 = 452 bytes, with no cached or
    // uncached glyph remaining.
    EXPECT_EQ(gk_bytes_allocated(), 44 + 3 * 136);
    gk_done_keeper(nullptr);
    EXPECT_EQ(gk_keeper_glyph_count(nullptr), 0);
    EXPECT_EQ(gk_keeper_byte_limit(nullptr), 0);
}

TEST_F(GlyphCache, DetachingFromAKeeperKeepsItsGlyphsForOthers) {
    GLYPH_KEEP* k = gk_create_keeper(0, 0);
    GLYPH_REND* r1 = gk_create_renderer(face, k);
    GLYPH_REND* r2 = gk_create_renderer(face, k);
    GLYPH* a = _gk_rend_obtain_glyph(r1, 'A');
    // Detaching one renderer must not free the index, because the other still uses it.
    gk_rend_set_keeper(r1, nullptr);
    EXPECT_EQ(r1->index, nullptr);
    EXPECT_EQ(_gk_rend_obtain_glyph(r2, 'A'), a);
    gk_rend_set_keeper(r2, nullptr);  // the index keeps its glyph
    EXPECT_EQ(Indexes(k), 1);
    gk_rend_set_keeper(r1, k);        // and is found again
    // Attaching again finds the index by its settings, so the same glyph comes back without being
    // rendered anew.
    EXPECT_EQ(_gk_rend_obtain_glyph(r1, 'A'), a);
    gk_rend_set_keeper(nullptr, k);
}

TEST_F(GlyphCache, CleanupWithGlyphsHeldLeavesNothing) {
    GLYPH_KEEP* k1 = gk_create_keeper(3, 0);
    GLYPH_KEEP* k2 = gk_create_keeper(0, 100000);
    GLYPH_REND* r1 = gk_create_renderer(face, k1);
    GLYPH_REND* r2 = gk_create_renderer(face, k2);
    // The returned pointers are not kept, since the three-glyph keeper evicts earlier letters as
    // the loop goes on. The byte limit is checked after each step, not just at the end.
    for (uint32_t code = 'a'; code <= 'z'; ++code) {
        _gk_rend_obtain_glyph(r1, code);
        _gk_rend_obtain_glyph(r2, code);
        EXPECT_LE(gk_keeper_byte_count(k2), 100000);
    }
    EXPECT_EQ(gk_keeper_glyph_count(k1), 3);
    Recorder rec;
    // Keepers, renderers and face are all released here, so none of the pointers above may be used
    // afterwards.
    gk_library_cleanup();
    const std::vector<std::string> messages = rec.Take();
    // The fixed count must stop the test on a mismatch, because entries 2 and 3, one for each
    // keeper, are read by position.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[2], "[glyph] glyph cache destroyed, (0 bytes leak)\n");
    EXPECT_EQ(messages[3], "[glyph] glyph cache destroyed, (0 bytes leak)\n");
    EXPECT_EQ(gk_bytes_allocated(), 0);
}
