// The glyph renderer when an allocation fails: results, fallbacks, byte counts, and no block
// left behind (the sanitizer build's LeakSanitizer checks the last).
#include "text_glyph_test.h"

#include <gtest/gtest.h>

using gkt::kDejaVu;
using gkt::Recorder;

namespace {

// Allocations still allowed before one fails; -1: none fails.
int g_allowed = -1;

bool FailNow() {
    if (g_allowed == 0) {
        g_allowed = -1;
        return true;
    }
    if (g_allowed > 0) --g_allowed;
    return false;
}

void* FailingCalloc(size_t count, size_t size) { return FailNow() ? nullptr : calloc(count, size); }
void* FailingMalloc(size_t size) { return FailNow() ? nullptr : malloc(size); }

// Makes the library's allocation number `allowed` (counting from 0) fail.
struct FailAllocation {
    explicit FailAllocation(int allowed) {
        g_allowed = allowed;
        _gk_calloc = FailingCalloc;
        _gk_malloc = FailingMalloc;
    }
    ~FailAllocation() {
        _gk_calloc = calloc;
        _gk_malloc = malloc;
        g_allowed = -1;
    }
};

struct GlyphMemory : ::testing::Test {
    GLYPH_FACE* face = nullptr;
    void SetUp() override {
        face = gk_load_face_from_file(kDejaVu, 0);
        ASSERT_NE(face, nullptr);
    }
};

}  // namespace

// A new glyph takes, in order: its record, its bitmap, then the root, middle and leaf blocks.
TEST_F(GlyphMemory, FailedTableBlockFreesTheBlocksMadeBefore) {
    GLYPH_KEEP* k = gk_create_keeper(0, 0);
    GLYPH_REND* r = gk_create_renderer(face, k);
    ASSERT_NE(r->index, nullptr);
    const int empty = gk_keeper_byte_count(k);
    for (int failing : {2, 3, 4}) {
        SCOPED_TRACE(failing);
        GLYPH* g;
        {
            FailAllocation fail(failing);
            g = _gk_rend_obtain_glyph(r, 'A');
        }
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->index, nullptr);  // not entered: its user releases it
        EXPECT_EQ(r->index->root, nullptr);
        EXPECT_EQ(gk_keeper_glyph_count(k), 0);
        EXPECT_EQ(gk_keeper_byte_count(k), empty);
        _gk_unload_glyph(g);
    }

    // With the root in place, a failed leaf takes back only the middle block made for it.
    GLYPH* a = _gk_rend_obtain_glyph(r, 'A');
    ASSERT_EQ(a->index, r->index);
    const int withA = gk_keeper_byte_count(k);
    GLYPH* fi;
    {
        FailAllocation fail(3);  // record, bitmap, middle, leaf
        fi = _gk_rend_obtain_glyph(r, 0xFB01);
    }
    ASSERT_NE(fi, nullptr);
    EXPECT_EQ(fi->index, nullptr);
    EXPECT_EQ(r->index->root->count, 1);
    EXPECT_EQ(r->index->root->middles[0xFB01 >> 14], nullptr);
    EXPECT_EQ(gk_keeper_byte_count(k), withA);
    _gk_unload_glyph(fi);
    fi = _gk_rend_obtain_glyph(r, 0xFB01);
    EXPECT_EQ(fi->index, r->index);
    EXPECT_EQ(r->index->root->count, 2);
}

TEST_F(GlyphMemory, FailedGlyphRecordFallsBackToTheErrorCharacter) {
    GLYPH_REND* r = gk_create_renderer(face, nullptr);
    {
        FailAllocation fail(0);
        EXPECT_EQ(_gk_rend_workout(r, 'A'), nullptr);  // no error character
    }
    gk_rend_set_error_char(r, 'B');
    GLYPH* g;
    {
        FailAllocation fail(0);
        g = _gk_rend_workout(r, 'A');
    }
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->code, static_cast<uint32_t>('B'));
    _gk_unload_glyph(g);
    {
        FailAllocation fail(1);  // the bitmap: no fallback
        EXPECT_EQ(_gk_rend_workout(r, 'A'), nullptr);
    }
}

TEST_F(GlyphMemory, FailedRecordsGiveNullWithoutMessageOrId) {
    Recorder rec;
    {
        FailAllocation fail(0);
        EXPECT_EQ(gk_load_face_from_file(kDejaVu, 0), nullptr);
    }
    {
        FailAllocation fail(0);
        EXPECT_EQ(gk_create_empty_face(), nullptr);
    }
    {
        FailAllocation fail(0);
        EXPECT_EQ(gk_create_renderer(face, nullptr), nullptr);
    }
    {
        FailAllocation fail(0);
        EXPECT_EQ(gk_create_keeper(0, 0), nullptr);
    }
    EXPECT_TRUE(rec.Take().empty());
    GLYPH_FACE* next = gk_load_face_from_file(kDejaVu, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->id, 2);

    // No index can be made: the renderer works on without a cache.
    GLYPH_KEEP* k = gk_create_keeper(0, 0);
    GLYPH_REND* r;
    {
        FailAllocation fail(1);  // the renderer, then its index
        r = gk_create_renderer(face, k);
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->index, nullptr);
    EXPECT_EQ(gk_keeper_byte_count(k), 40);
    EXPECT_EQ(gk_bytes_allocated(), 2 * 44 + 136 + 40);
}
