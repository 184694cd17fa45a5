// The glyph cache: keepers, their glyph indexes (one per set of rendering settings) and the
// least-recently-used eviction under glyph and byte limits.
#include "glyph_internal.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// Adding at the tail keeps the process-wide list in order of creation. In an empty list both ends
// become this keeper.
void append_keeper(GLYPH_KEEP* keeper) {
    keeper->prev = last_keeper;
    keeper->next = nullptr;
    if (last_keeper)
        last_keeper->next = keeper;
    else
        first_keeper = keeper;
    last_keeper = keeper;
}

// A null neighbour marks an end of the list, so the list's own end pointer is moved in place of
// the neighbour's link. Removing the sole keeper leaves both ends null.
void unlink_keeper(GLYPH_KEEP* keeper) {
    if (keeper->prev)
        keeper->prev->next = keeper->next;
    else
        first_keeper = keeper->next;
    if (keeper->next)
        keeper->next->prev = keeper->prev;
    else
        last_keeper = keeper->prev;
    keeper->prev = keeper->next = nullptr;
}

// Takes the index out of its keeper's list and nothing more: freeing it and subtracting its bytes
// are left to the caller.
void unlink_index(GLYPH_INDEX* index) {
    GLYPH_KEEP* keeper = index->keeper;
    if (index->prev)
        index->prev->next = index->next;
    else
        keeper->first_index = index->next;
    if (index->next)
        index->next->prev = index->prev;
    else
        keeper->last_index = index->prev;
    index->prev = index->next = nullptr;
}

// The glyph must be in this keeper's recency list. One with null links that is not in it would be
// taken for the sole entry, and both list ends would be cleared.
void unlink_recent(GLYPH_KEEP* keeper, GLYPH* glyph) {
    if (glyph->prev)
        glyph->prev->next = glyph->next;
    else
        keeper->first_glyph = glyph->next;
    if (glyph->next)
        glyph->next->prev = glyph->prev;
    else
        keeper->last_glyph = glyph->prev;
    glyph->prev = glyph->next = nullptr;
}

// The front of the list is the most recently used glyph and the tail is the next to be evicted.
// The old links are overwritten, so a glyph already in the list must go through unlink_recent
// first.
void push_recent(GLYPH_KEEP* keeper, GLYPH* glyph) {
    glyph->prev = nullptr;
    glyph->next = keeper->first_glyph;
    if (keeper->first_glyph)
        keeper->first_glyph->prev = glyph;
    else
        keeper->last_glyph = glyph;
    keeper->first_glyph = glyph;
}

// Needs a renderer that has an index. The index stays in place even when its last renderer leaves;
// the caller decides whether it is still worth keeping.
void detach_from_index(GLYPH_REND* rend) {
    GLYPH_INDEX* index = rend->index;
    if (rend->prev_for_same_index)
        rend->prev_for_same_index->next_for_same_index = rend->next_for_same_index;
    else
        index->first_rend = rend->next_for_same_index;
    if (rend->next_for_same_index)
        rend->next_for_same_index->prev_for_same_index = rend->prev_for_same_index;
    else
        index->last_rend = rend->prev_for_same_index;
    rend->index = nullptr;
    rend->prev_for_same_index = rend->next_for_same_index = nullptr;
}

void attach_to_index(GLYPH_REND* rend, GLYPH_INDEX* index) {
    rend->index = index;
    rend->prev_for_same_index = nullptr;
    rend->next_for_same_index = index->first_rend;
    if (index->first_rend)
        index->first_rend->prev_for_same_index = rend;
    else
        index->last_rend = rend;
    index->first_rend = rend;
}

// Compares what shapes the coverage bitmap. Colours are left out, so renderers that differ only in
// colour share glyphs. Angle and slant must be equal to the last bit.
bool key_matches(const GLYPH_INDEX* index, const GLYPH_REND* rend) {
    return index->face_id == rend->face_id && index->load_flags == rend->load_flags &&
           index->render_mode == rend->render_mode && index->hsize == rend->hsize && index->vsize == rend->vsize &&
           index->angle == rend->angle && index->italic == rend->italic;
}

// Frees a glyph held by an index, without touching the index's table.
void drop_glyph(GLYPH_KEEP* keeper, GLYPH* glyph) {
    unlink_recent(keeper, glyph);
    --keeper->glyph_count;
    // Must be the same sum that glyph_index_add_glyph added, so bmpsize may not change while the
    // glyph is held.
    keeper->allocated -= glyph->bmpsize + GK_GLYPH_BYTES;
    free(glyph->bmp);
    free(glyph);
}

// The list must not be empty: unloading null does nothing, and a loop waiting for room would never
// end. Evicting an index's last glyph also frees its table, and the index itself when no renderer
// uses it.
void evict_least_recent(GLYPH_KEEP* keeper) { _gk_unload_glyph(keeper->last_glyph); }

// Makes an empty index with the renderer's current settings as its key, but does not attach the
// renderer. Returns null when memory runs out or the byte limit leaves no room.
GLYPH_INDEX* create_index(GLYPH_KEEP* keeper, const GLYPH_REND* rend) {
    funcname = "glyph_index_create()";
    if (keeper->max_bytes) {
        // Only glyphs can be evicted to make room; empty indexes still used by renderers stay.
        // With a limit of 100, a new keeper's 40 bytes plus 72 for the index make 112, so the
        // result is null.
        while (keeper->max_bytes < keeper->allocated + GK_INDEX_BYTES && keeper->last_glyph)
            evict_least_recent(keeper);
        if (keeper->max_bytes < keeper->allocated + GK_INDEX_BYTES) return nullptr;
    }
    GLYPH_INDEX* index = static_cast<GLYPH_INDEX*>(_gk_calloc(1, sizeof(GLYPH_INDEX)));
    if (!index) return nullptr;
    index->face_id = rend->face_id;
    index->load_flags = rend->load_flags;
    index->render_mode = rend->render_mode;
    index->hsize = rend->hsize;
    index->vsize = rend->vsize;
    index->angle = rend->angle;
    index->italic = rend->italic;
    index->keeper = keeper;
    index->next = keeper->first_index;
    if (keeper->first_index)
        keeper->first_index->prev = index;
    else
        keeper->last_index = index;
    keeper->first_index = index;
    keeper->allocated += GK_INDEX_BYTES;
    return index;
}

}  // namespace

GLYPH_KEEP* gk_create_keeper(int max_glyphs, int max_bytes) {
    funcname = "gk_create_keeper()";
    GLYPH_KEEP* keeper = static_cast<GLYPH_KEEP*>(_gk_calloc(1, sizeof(GLYPH_KEEP)));
    if (!keeper) return nullptr;
    keeper->max_glyphs = max_glyphs;
    keeper->max_bytes = max_bytes;
    // The keeper counts its own record, so an empty one reports 40 bytes and a byte limit has to
    // cover that too.
    keeper->allocated = GK_KEEPER_BYTES;
    append_keeper(keeper);
    _gk_install_exit_handler();
    _gk_msg("glyph cache created\n");
    return keeper;
}

// Renderers using the keeper survive and go on without a cache. Unloading the glyphs first already
// frees the indexes that have no renderer; glyph_index_done then detaches the renderers from the
// remaining ones.
void gk_done_keeper(GLYPH_KEEP* keeper) {
    if (!keeper) return;
    while (keeper->first_glyph) _gk_unload_glyph(keeper->first_glyph);
    while (keeper->first_index) glyph_index_done(keeper->first_index);
    unlink_keeper(keeper);
    // Read before the keeper is freed. It is 0 when every addition to the byte count was matched
    // by a subtraction.
    const int leak = keeper->allocated - GK_KEEPER_BYTES;
    free(keeper);
    _gk_msg("glyph cache destroyed, (%d bytes leak)\n", leak);
}

int gk_keeper_glyph_count(const GLYPH_KEEP* keeper) { return keeper ? keeper->glyph_count : 0; }
int gk_keeper_glyph_limit(const GLYPH_KEEP* keeper) { return keeper ? keeper->max_glyphs : 0; }
int gk_keeper_byte_count(const GLYPH_KEEP* keeper) { return keeper ? keeper->allocated : 0; }
int gk_keeper_byte_limit(const GLYPH_KEEP* keeper) { return keeper ? keeper->max_bytes : 0; }

// Also serves to move a renderer to another index of the same keeper after its settings changed,
// because the index is chosen by comparing keys. If no index can be made, the renderer is left
// without one.
void gk_rend_set_keeper(GLYPH_REND* rend, GLYPH_KEEP* keeper) {
    if (!rend) return;
    if (GLYPH_INDEX* old = rend->index) {
        if (old->keeper == keeper && key_matches(old, rend)) return;
        detach_from_index(rend);
        // An old index that still holds glyphs is kept, so that a return to the same settings
        // finds them again. An empty one without renderers is freed here, as no later eviction
        // would reach it.
        if (!old->first_rend && !old->root) glyph_index_done(old);
    }
    if (!keeper) return;
    GLYPH_INDEX* index = keeper->first_index;
    while (index && !key_matches(index, rend)) index = index->next;
    if (!index) index = create_index(keeper, rend);
    if (index) attach_to_index(rend, index);
}

// A renderer without an index is left alone, since its keeper is known only through the index.
void _gk_rend_reselect_index(GLYPH_REND* rend) {
    if (rend && rend->index) gk_rend_set_keeper(rend, rend->index->keeper);
}

// Splits the code into three table positions of 7, 7 and 7 bits from the top. U+4E2D gives middle
// block 1, leaf 28 and slot 45. The range test keeps the first position within the root's 68
// slots.
GLYPH* _gk_index_find(GLYPH_INDEX* index, uint32_t code) {
    if (!index || !index->root || code > GK_MAX_CODE) return nullptr;
    GLYPH_MIDDLE* middle = index->root->middles[code >> 14];
    if (!middle) return nullptr;
    GLYPH_LEAF* leaf = middle->leaves[(code >> 7) & 127];
    if (!leaf) return nullptr;
    GLYPH* glyph = leaf->glyphs[code & 127];
    // A lookup counts as a use, which is what makes eviction hit the least recently used glyph.
    // The glyph already in front needs no relinking.
    if (glyph && index->keeper->first_glyph != glyph) {
        unlink_recent(index->keeper, glyph);
        push_recent(index->keeper, glyph);
    }
    return glyph;
}

// On 1 the index owns the glyph; on 0 the glyph is unchanged and still the caller's, though others
// may have been evicted meanwhile. The index needs a renderer attached, or evicting its last glyph
// would free the index itself.
int glyph_index_add_glyph(GLYPH_INDEX* index, GLYPH* glyph) {
    funcname = "glyph_index_add_glyph()";
    if (!index || !glyph || glyph->index || glyph->code < 1 || glyph->code > GK_MAX_CODE) return 0;
    GLYPH_KEEP* keeper = index->keeper;
    if (keeper->max_glyphs) {
        // Stops one below the limit to leave a place for the new glyph: with a limit of 3 and 3
        // held, one is evicted.
        while (keeper->glyph_count >= keeper->max_glyphs) {
            if (!keeper->last_glyph) return 0;
            evict_least_recent(keeper);
        }
    }
    if (keeper->max_bytes) {
        // Summed in 64 bits: a large bitmap must not wrap the test around.
        const auto needed = [&] {
            // Reserves 1348 bytes for the worst case, a new root, middle block, leaf and record,
            // even if the blocks exist already. A 10 by 12 bitmap has bmpsize 121, so in a keeper
            // with one empty index (112 bytes) it needs a limit of at least 1581.
            return static_cast<int64_t>(glyph->bmpsize) + keeper->allocated + GK_GLYPH_RESERVE_BYTES;
        };
        // The sum is taken anew each round because every eviction lowers the allocated count.
        while (keeper->max_bytes < needed()) {
            if (!keeper->last_glyph) return 0;
            evict_least_recent(keeper);
        }
    }

    // The count itself must stay an int, with or without a byte limit.
    if (static_cast<int64_t>(glyph->bmpsize) + keeper->allocated + GK_GLYPH_RESERVE_BYTES > INT_MAX) return 0;

    const uint32_t code = glyph->code;
    // Blocks made here are freed again when a later one cannot be made.
    GLYPH_ROOT* made_root = nullptr;
    GLYPH_MIDDLE* made_middle = nullptr;
    if (!index->root) {
        made_root = static_cast<GLYPH_ROOT*>(_gk_calloc(1, sizeof(GLYPH_ROOT)));
        if (!made_root) return 0;
        index->root = made_root;
        keeper->allocated += GK_ROOT_BLOCK_BYTES;
    }
    GLYPH_ROOT* root = index->root;
    // A reference into the root's table, so assigning to it below fills the slot itself.
    GLYPH_MIDDLE*& middle = root->middles[code >> 14];
    const auto undo_root = [&] {
        // A root that was there before this call holds other glyphs and must stay.
        if (!made_root) return;
        free(made_root);
        index->root = nullptr;
        keeper->allocated -= GK_ROOT_BLOCK_BYTES;
    };
    if (!middle) {
        made_middle = static_cast<GLYPH_MIDDLE*>(_gk_calloc(1, sizeof(GLYPH_MIDDLE)));
        if (!made_middle) {
            undo_root();
            return 0;
        }
        middle = made_middle;
        ++root->count;
        keeper->allocated += GK_MIDDLE_BLOCK_BYTES;
    }
    GLYPH_LEAF*& leaf = middle->leaves[(code >> 7) & 127];
    if (!leaf) {
        GLYPH_LEAF* made_leaf = static_cast<GLYPH_LEAF*>(_gk_calloc(1, sizeof(GLYPH_LEAF)));
        if (!made_leaf) {
            // The middle block is undone before the root, because the reference cleared here lies
            // in the root's memory.
            if (made_middle) {
                middle = nullptr;
                free(made_middle);
                --root->count;
                keeper->allocated -= GK_MIDDLE_BLOCK_BYTES;
            }
            undo_root();
            return 0;
        }
        leaf = made_leaf;
        ++middle->count;
        keeper->allocated += GK_LEAF_BLOCK_BYTES;
    }
    // A held slot means that its leaf existed before, so no block was made in this call and the
    // return below has nothing to undo.
    GLYPH*& slot = leaf->glyphs[code & 127];
    if (slot) return 0;  // the code is held already: callers look it up first
    ++leaf->count;
    glyph->index = index;
    slot = glyph;
    push_recent(keeper, glyph);
    ++keeper->glyph_count;
    keeper->allocated += glyph->bmpsize + GK_GLYPH_BYTES;
    return 1;
}

// Frees a glyph whoever owns it: one without an index is simply released, one in a cache is first
// taken out of the table, the recency list and the counts.
void _gk_unload_glyph(GLYPH* glyph) {
    if (!glyph) return;
    GLYPH_INDEX* index = glyph->index;
    if (!index) {
        free(glyph->bmp);
        free(glyph);
        return;
    }
    // Keeper and code are copied out first, as the glyph is freed by drop_glyph and the index may
    // be freed at the end.
    GLYPH_KEEP* keeper = index->keeper;
    const uint32_t code = glyph->code;
    GLYPH_ROOT* root = index->root;
    GLYPH_MIDDLE* middle = root->middles[code >> 14];
    GLYPH_LEAF* leaf = middle->leaves[(code >> 7) & 127];
    leaf->glyphs[code & 127] = nullptr;
    --leaf->count;
    drop_glyph(keeper, glyph);
    // Empty blocks are freed from the leaf upward, each count telling whether its block still has
    // entries. If the glyph was the last in its index, this gives back 516 + 516 + 276 = 1308
    // bytes besides the glyph's own.
    if (leaf->count == 0) {
        free(leaf);
        keeper->allocated -= GK_LEAF_BLOCK_BYTES;
        middle->leaves[(code >> 7) & 127] = nullptr;
        if (--middle->count == 0) {
            free(middle);
            keeper->allocated -= GK_MIDDLE_BLOCK_BYTES;
            root->middles[code >> 14] = nullptr;
            if (--root->count == 0) {
                free(root);
                keeper->allocated -= GK_ROOT_BLOCK_BYTES;
                index->root = nullptr;
            }
        }
    }
    // An empty index stays while renderers point to it; without any it has no further use.
    if (!index->root && !index->first_rend) {
        unlink_index(index);
        free(index);
        keeper->allocated -= GK_INDEX_BYTES;
    }
}

// Destroys an index with all its glyphs. Its renderers are not freed but lose their index, so they
// work uncached until given a keeper again.
void glyph_index_done(GLYPH_INDEX* index) {
    if (!index) return;
    GLYPH_KEEP* keeper = index->keeper;
    for (GLYPH_REND* rend = index->first_rend; rend;) {
        GLYPH_REND* next = rend->next_for_same_index;
        rend->index = nullptr;
        rend->prev_for_same_index = rend->next_for_same_index = nullptr;
        rend = next;
    }
    index->first_rend = index->last_rend = nullptr;
    if (GLYPH_ROOT* root = index->root) {
        for (GLYPH_MIDDLE* middle : root->middles) {
            if (!middle) continue;
            for (GLYPH_LEAF* leaf : middle->leaves) {
                if (!leaf) continue;
                // Glyphs go through drop_glyph and not _gk_unload_glyph, which would free the leaf
                // and the blocks above it while these loops still walk them. The block counts are
                // not kept up, since the whole table goes.
                for (GLYPH* glyph : leaf->glyphs)
                    if (glyph) drop_glyph(keeper, glyph);
                free(leaf);
                keeper->allocated -= GK_LEAF_BLOCK_BYTES;
            }
            free(middle);
            keeper->allocated -= GK_MIDDLE_BLOCK_BYTES;
        }
        free(root);
        keeper->allocated -= GK_ROOT_BLOCK_BYTES;
        index->root = nullptr;
    }
    unlink_index(index);
    free(index);
    keeper->allocated -= GK_INDEX_BYTES;
}
