// Remapping characters between faces, precaching glyphs into a keeper, the Allegro-bitmap
// side of the interface (which obtains glyphs but draws nothing) and the debug dumps.
#include "glyph_internal.h"

#include <cstdint>
#include <cstdlib>

// The decoders of glyph_measure.cpp.
uint32_t _gk_utf8_next(const unsigned char** text);
// The begin functions have to run before the first next call: they step over a byte order mark,
// and their result is the swapped argument.
int _gk_utf16_begin(const uint16_t** text);
uint32_t _gk_utf16_next(const uint16_t** text, int swapped);
int _gk_utf32_begin(const uint32_t** text);
uint32_t _gk_utf32_next(const uint32_t** text, int swapped);

namespace {

bool is_surrogate(uint64_t code) { return code >= 0xD800 && code <= 0xDFFF; }

// Whether the face itself has the code: such an entry is not counted in remapped_chars.
bool face_has_own_glyph_index(const GLYPH_FACE* face, uint32_t code) {
    // A face without a FreeType face has no codes of its own, so each of its remapped codes
    // counts.
    return face->face && FT_Get_Char_Index(face->face, code) != 0;
}

// A label for the dumps only: where pointers are wider than int the upper bits are lost, so it
// cannot be turned back into a pointer.
int address(const void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

// ---- Obtaining glyphs -----------------------------------------------------------------------

// Obtains a code's glyph and releases it again when no cache took it.
void touch_glyph(GLYPH_REND* rend, uint32_t code) {
    // A glyph with a null index belongs to the caller, and without the release it would leak.
    GLYPH* glyph = _gk_rend_obtain_glyph(rend, code);
    if (glyph && !glyph->index) _gk_unload_glyph(glyph);
}

void touch_utf8(GLYPH_REND* rend, const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (const uint32_t code = _gk_utf8_next(&p)) touch_glyph(rend, code);
}

void touch_utf16(GLYPH_REND* rend, const uint16_t* text) {
    // Moves text past a byte order mark before the loop reads it.
    const int swapped = _gk_utf16_begin(&text);
    while (const uint32_t code = _gk_utf16_next(&text, swapped)) touch_glyph(rend, code);
}

void touch_utf32(GLYPH_REND* rend, const uint32_t* text) {
    const int swapped = _gk_utf32_begin(&text);
    while (const uint32_t code = _gk_utf32_next(&text, swapped)) touch_glyph(rend, code);
}

// Without an index there is no cache to fill, and each glyph would be made only to be thrown away.
bool can_precache(const GLYPH_REND* rend) { return rend && rend->index; }

}  // namespace

// ---- Remapping ------------------------------------------------------------------------------

void gk_remap_character(GLYPH_FACE* face, uint32_t code, GLYPH_FACE* target_face, uint32_t target_code) {
    // Walks root, middle and leaf, making the blocks that are missing, and writes the entry last.
    // If an allocation fails, the table and the byte count are put back as they were and the call
    // has no effect.
    funcname = "gk_remap_character()";
    if (!face || code > GK_MAX_CODE || is_surrogate(code)) return;
    // An unusable target is a request to unmap. Target code 0 passes this test and is stored,
    // which makes the character draw nothing.
    if (!target_face || target_code > GK_MAX_CODE || is_surrogate(target_code)) {
        gk_unmap_character(face, code);
        return;
    }

    // Blocks made here are freed again when a later one cannot be made.
    GLYPH_REMAP_ROOT* made_root = nullptr;
    // These stay null for blocks that already existed, so that undoing never frees a block holding
    // other entries.
    GLYPH_REMAP_MIDDLE* made_middle = nullptr;
    if (!face->remap) {
        made_root = static_cast<GLYPH_REMAP_ROOT*>(_gk_calloc(1, sizeof(GLYPH_REMAP_ROOT)));
        if (!made_root) return;
        face->remap = made_root;
        face->allocated += GK_ROOT_BLOCK_BYTES;
    }
    // Does nothing when the root was there before this call.
    const auto undo_root = [&] {
        if (!made_root) return;
        free(made_root);
        face->remap = nullptr;
        face->allocated -= GK_ROOT_BLOCK_BYTES;
    };
    GLYPH_REMAP_ROOT* root = face->remap;
    // A reference to the slot, so assigning to it links the new block into the table.
    GLYPH_REMAP_MIDDLE*& middle = root->middles[code >> 14];
    if (!middle) {
        made_middle = static_cast<GLYPH_REMAP_MIDDLE*>(_gk_calloc(1, sizeof(GLYPH_REMAP_MIDDLE)));
        if (!made_middle) {
            undo_root();
            return;
        }
        middle = made_middle;
        // Each count is the number of filled slots in its block; gk_unmap_character frees a block
        // when its count reaches zero.
        ++root->count;
        face->allocated += GK_MIDDLE_BLOCK_BYTES;
    }
    GLYPH_REMAP_LEAF*& leaf = middle->leaves[(code >> 7) & 127];
    if (!leaf) {
        GLYPH_REMAP_LEAF* made_leaf = static_cast<GLYPH_REMAP_LEAF*>(_gk_calloc(1, sizeof(GLYPH_REMAP_LEAF)));
        if (!made_leaf) {
            // A middle block made in this call has no other leaves and can go. Its slot lies
            // inside the root, so it must be cleared before undo_root() frees that root.
            if (made_middle) {
                middle = nullptr;
                free(made_middle);
                --root->count;
                face->allocated -= GK_MIDDLE_BLOCK_BYTES;
            }
            undo_root();
            return;
        }
        leaf = made_leaf;
        ++middle->count;
        face->allocated += GK_REMAP_LEAF_BYTES;
    }

    GLYPH_REMAP_ENTRY& entry = leaf->entries[code & 127];
    // Only an empty slot raises the counts; replacing an existing remapping changes just the
    // target.
    if (!entry.face) {
        ++leaf->count;
        // gk_face_number_of_characters adds this figure to the face's own characters, so a code
        // the face already has must not be counted again.
        if (!face_has_own_glyph_index(face, code)) ++face->remapped_chars;
    }
    // The target is not owned. gk_unload_face removes such entries before it frees the target's
    // record.
    entry.face = target_face;
    entry.code = target_code;
}

// A code that is not remapped is left alone, so repeated calls do no harm to the counts.
void gk_unmap_character(GLYPH_FACE* face, uint32_t code) {
    if (!face || !face->remap || code > GK_MAX_CODE) return;
    GLYPH_REMAP_ROOT* root = face->remap;
    GLYPH_REMAP_MIDDLE* middle = root->middles[code >> 14];
    if (!middle) return;
    GLYPH_REMAP_LEAF* leaf = middle->leaves[(code >> 7) & 127];
    if (!leaf) return;
    GLYPH_REMAP_ENTRY& entry = leaf->entries[code & 127];
    if (!entry.face) return;

    // This is the test made when the entry was added, so the count goes down exactly where it went
    // up.
    if (!face_has_own_glyph_index(face, code)) --face->remapped_chars;
    entry.face = nullptr;
    entry.code = 0;
    // Emptied blocks are freed from the leaf up, stopping at the first that still has entries.
    // Removing a face's only remapping takes all three counts from 1 to 0, and the face's
    // allocated figure returns to what it was without a table.
    if (--leaf->count > 0) return;
    free(leaf);
    face->allocated -= GK_REMAP_LEAF_BYTES;
    // The middle block is still in use here, and a slot left pointing at the freed leaf would be
    // followed by the next lookup.
    middle->leaves[(code >> 7) & 127] = nullptr;
    if (--middle->count > 0) return;
    free(middle);
    face->allocated -= GK_MIDDLE_BLOCK_BYTES;
    root->middles[code >> 14] = nullptr;
    if (--root->count > 0) return;
    free(root);
    face->allocated -= GK_ROOT_BLOCK_BYTES;
    face->remap = nullptr;
}

// Each pair is handled on its own: 65, 97 and a count of 3 remap 65 to 97, 66 to 98 and 67 to 99.
// Surrogates among the source codes are passed over while both runs keep in step. A count of zero
// or less does nothing.
void gk_remap_range(GLYPH_FACE* face, uint32_t first_code, GLYPH_FACE* target_face, uint32_t first_target_code,
                    int count) {
    // Counted wide: a target run that passes the top of 32 bits must not wrap around to
    // small valid codes; past U+10FFFF it unmaps, as one remapping to such a code does.
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t code = first_code + static_cast<uint64_t>(i);
        // The codes only rise, so none after this one can be valid.
        if (code > GK_MAX_CODE) break;
        const uint64_t target = first_target_code + static_cast<uint64_t>(i);
        // The capped value is still above GK_MAX_CODE, so gk_remap_character takes it as a request
        // to unmap.
        gk_remap_character(face, static_cast<uint32_t>(code), target_face,
                           target > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(target));
    }
}

// Codes in the range without a remapping are passed over, and a count of zero or less does
// nothing.
void gk_unmap_range(GLYPH_FACE* face, uint32_t first_code, int count) {
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t code = first_code + static_cast<uint64_t>(i);
        if (code > GK_MAX_CODE) break;
        gk_unmap_character(face, static_cast<uint32_t>(code));
    }
}

namespace {

// Unmaps, one by one so that each face's counts and blocks stay exact, every entry of the face
// that draws from the target face. Blocks that an unmapping frees are never read again.
void unmap_entries_drawing_from(GLYPH_FACE* face, const GLYPH_FACE* target) {
    // face->remap is tested again at each step because removing the last entry frees the root and
    // sets it to null.
    for (uint32_t r = 0; r < GK_ROOT_SLOTS && face->remap; ++r) {
        GLYPH_REMAP_ROOT* const root = face->remap;
        GLYPH_REMAP_MIDDLE* const middle = root->middles[r];
        if (!middle) continue;
        bool middle_gone = false;
        for (uint32_t m = 0; m < GK_BLOCK_SLOTS && !middle_gone; ++m) {
            GLYPH_REMAP_LEAF* const leaf = middle->leaves[m];
            if (!leaf) continue;
            for (uint32_t e = 0; e < GK_BLOCK_SLOTS; ++e) {
                if (leaf->entries[e].face != target) continue;
                // What the unmapping will free is worked out beforehand, since afterwards the
                // blocks and their counts may no longer be readable. A block goes when this entry
                // is the last one under it.
                const bool leaf_gone = leaf->count == 1;
                middle_gone = leaf_gone && middle->count == 1;
                const bool root_gone = middle_gone && root->count == 1;
                // Puts the code together again from its three slots: 0, 65 and 44 give 8364.
                gk_unmap_character(face, (r << 14) | (m << 7) | e);
                // With the root gone the face has no entries left. If only the leaf went, the
                // search goes on with the next leaf, and middle_gone ends the loop over the
                // leaves.
                if (root_gone) return;
                if (leaf_gone) break;
            }
        }
    }
}

}  // namespace

// Entries keep no list of who points at a face, so the tables of all the other faces are searched.
void _gk_unmap_entries_targeting(const GLYPH_FACE* target) {
    for (GLYPH_FACE* face = first_face; face; face = face->next) {
        // The target's own table goes with it whole.
        if (face != target) unmap_entries_drawing_from(face, target);
    }
}

// ---- Precaching -----------------------------------------------------------------------------

void gk_precache_char(GLYPH_REND* rend, uint32_t code) {
    if (can_precache(rend)) touch_glyph(rend, code);
}

// Code 0 is left out and the top is cut to GK_MAX_CODE. A first code above the last one loads
// nothing.
void gk_precache_range(GLYPH_REND* rend, uint32_t first_code, uint32_t last_code) {
    if (!can_precache(rend)) return;
    if (first_code < 1) first_code = 1;
    if (last_code > GK_MAX_CODE) last_code = GK_MAX_CODE;
    // The bound is checked before each step, so a last code at the top cannot loop forever.
    for (uint32_t code = first_code; code <= last_code; ++code) {
        touch_glyph(rend, code);
        if (code == last_code) break;
    }
}

void gk_precache_set_utf8(GLYPH_REND* rend, const char* text) {
    if (can_precache(rend) && text) touch_utf8(rend, text);
}

void gk_precache_set_utf16(GLYPH_REND* rend, const uint16_t* text) {
    if (can_precache(rend) && text) touch_utf16(rend, text);
}

void gk_precache_set_utf32(GLYPH_REND* rend, const uint32_t* text) {
    if (can_precache(rend) && text) touch_utf32(rend, text);
}

// ---- Allegro memory bitmaps -----------------------------------------------------------------

void gk_put_char(BITMAP* bmp, GLYPH_REND* rend, uint32_t code, int, int) {
    // The coordinates are unnamed because they are not used, and the bitmap is only tested for
    // null.
    if (bmp && rend) touch_glyph(rend, code);
}

void gk_put_char_center(BITMAP* bmp, GLYPH_REND* rend, uint32_t code, int, int) {
    if (bmp && rend) touch_glyph(rend, code);
}

// Moves the caller's pen by the glyph's advance. When there is no glyph, *x and *y stay as they
// were.
void gk_render_char(BITMAP* bmp, GLYPH_REND* rend, uint32_t code, int* x, int* y) {
    if (!bmp || !rend || !x || !y) return;
    GLYPH* glyph = _gk_rend_obtain_glyph(rend, code);
    if (!glyph) return;
    // 26.6 pen, wide so that a pen near the int range's end cannot overflow.
    const int64_t pen_x = static_cast<int64_t>(*x) * 64 + glyph->advance_x;
    // The glyph's vertical advance points up while the pen's y grows downward, hence the minus.
    const int64_t pen_y = static_cast<int64_t>(*y) * 64 - glyph->advance_y;
    // Both advances have been read by now; the glyph may be gone after this.
    if (!glyph->index) _gk_unload_glyph(glyph);
    // The shift rounds down to whole pixels: a pen at 10 with an advance of 500 gives 640 + 500 =
    // 1140, which is pixel 17.
    const int64_t new_x = pen_x >> 6;
    const int64_t new_y = pen_y >> 6;
    *x = new_x > INT32_MAX ? INT32_MAX : new_x < INT32_MIN ? INT32_MIN : static_cast<int>(new_x);
    *y = new_y > INT32_MAX ? INT32_MAX : new_y < INT32_MIN ? INT32_MIN : static_cast<int>(new_y);
}

void gk_render_line_utf8(BITMAP* bmp, GLYPH_REND* rend, const char* text, int, int) {
    if (bmp && rend && text) touch_utf8(rend, text);
}

void gk_render_line_utf16(BITMAP* bmp, GLYPH_REND* rend, const uint16_t* text, int, int) {
    if (bmp && rend && text) touch_utf16(rend, text);
}

void gk_render_line_utf32(BITMAP* bmp, GLYPH_REND* rend, const uint32_t* text, int, int) {
    if (bmp && rend && text) touch_utf32(rend, text);
}

// ---- Dumps ----------------------------------------------------------------------------------

void gk_keeper_debug(const GLYPH_KEEP* keeper) {
    // Without a hook nothing would be printed, so the lists are not walked either.
    if (!_gk_messenger) return;
    _gk_msg("GLYPH_KEEP object (address:%d):\n", address(keeper));
    if (!keeper) return;
    _gk_msg("  can keep %d glyphs, currently keeping %d\n", keeper->max_glyphs, keeper->glyph_count);
    _gk_msg("  can use %d bytes of memory, now using %d bytes\n", keeper->max_bytes, keeper->allocated);
    int indexes = 0;
    int renderers = 0;
    for (const GLYPH_INDEX* index = keeper->first_index; index; index = index->next) {
        ++indexes;
        // Renderers are counted through the chain of those that share an index.
        for (const GLYPH_REND* rend = index->first_rend; rend; rend = rend->next_for_same_index) ++renderers;
    }
    _gk_msg("  this keeper has %d GLYPH_INDEX objects, used by %d renderers\n", indexes, renderers);
}

void gk_rend_debug(const GLYPH_REND* rend) {
    if (!_gk_messenger) return;
    _gk_msg("GLYPH_REND object (%d):\n", address(rend));
    if (!rend) return;
    if (rend->face)
        _gk_msg("   there is a font_face object associated, id is %d\n", rend->face->id);
    else
        _gk_msg("   no font_face object associated\n");

    if (rend->size) {
        // FreeType gives these heights in 26.6 units, so the shifts below print whole pixels,
        // rounded down.
        const FT_Size_Metrics& m = rend->size->metrics;
        _gk_msg("   there is a size object associated:\n");
        _gk_msg("      EM size in pixels is %dx%d\n", static_cast<int>(m.x_ppem), static_cast<int>(m.y_ppem));
        _gk_msg("      ascender is %d\n", static_cast<int>(m.ascender >> 6));
        _gk_msg("      descender is %d\n", static_cast<int>(m.descender >> 6));
        _gk_msg("      line interval is %d\n", static_cast<int>(m.height >> 6));
    } else {
        _gk_msg("   no size object associated\n");
    }

    if (const GLYPH_INDEX* index = rend->index) {
        // Adds up the index object and its table blocks only; the glyphs that the leaves point to
        // are not included.
        int size = GK_INDEX_BYTES;
        if (const GLYPH_ROOT* root = index->root) {
            size += GK_ROOT_BLOCK_BYTES;
            // A count of zero means no slot is filled, so there is nothing to scan.
            if (root->count != 0) {
                for (const GLYPH_MIDDLE* middle : root->middles) {
                    if (!middle) continue;
                    size += GK_MIDDLE_BLOCK_BYTES;
                    for (const GLYPH_LEAF* leaf : middle->leaves)
                        if (leaf) size += GK_LEAF_BLOCK_BYTES;
                }
            }
        }
        const GLYPH_KEEP* keeper = index->keeper;
        _gk_msg("   there is a GLYPH_INDEX / GLYPH_KEEP object associated:\n");
        _gk_msg("   GLYPH_INDEX object (%d):\n", address(index));
        _gk_msg("      index size is %d bytes\n", size);
        _gk_msg("      rend->prev_for_same_index is %d\n", address(rend->prev_for_same_index));
        _gk_msg("      rend->next_for_same_index is %d\n", address(rend->next_for_same_index));
        _gk_msg("   GLYPH_KEEP object (%d):\n", address(keeper));
        // A limit of 0, for glyphs or for bytes, means no limit.
        if (keeper->max_glyphs)
            _gk_msg("      keeping %d glyphs, can keep %d glyphs maximum\n", keeper->glyph_count, keeper->max_glyphs);
        else
            _gk_msg("      keeping %d glyphs, not limited in glyph number\n", keeper->glyph_count);
        if (keeper->max_bytes)
            _gk_msg("      using %d bytes of memory, can use %d bytes maximum\n", keeper->allocated, keeper->max_bytes);
        else
            _gk_msg("      using %d bytes of memory, not limited in memory usage\n", keeper->allocated);
    } else {
        _gk_msg("   no GLYPH_INDEX / GLYPH_KEEP object associated\n");
    }

    // Dividing keeps the fraction that the shifts above drop: 1000 prints as 15.625 here and as 15
    // there. Without a size object both values are 0.
    const double ascender = rend->size ? rend->size->metrics.ascender / 64.0 : 0.0;
    const double descender = rend->size ? rend->size->metrics.descender / 64.0 : 0.0;
    _gk_msg("   ascender is %.3f pixels\n", ascender);
    _gk_msg("   descender is %.3f pixels\n", descender);
    // Shows the 26.6 value beside the pixel value stored in the renderer, so that the two can be
    // compared.
    _gk_msg("   line spacing is %.3f ~ %d pixels\n", rend->line_spacing / 64.0, rend->line_spacing_pixels);
    _gk_msg("   text_height is %.3f ~ %d pixels\n", rend->text_height / 64.0, rend->text_height_pixels);
}
