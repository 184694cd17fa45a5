#pragma once
// The glyph renderer's records, process-wide state and internal functions, shared by the
// library's source files (faces, renderers, cache, glyph textures, measuring, remapping).
#include "glyph.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_GLYPH_H

#include <cstddef>
#include <cstdint>

// ---- Accounted sizes ------------------------------------------------------------------------
// The byte counts that gk_bytes_allocated and the keeper limits use are fixed by the library's
// interface, whatever the records take on this machine.
constexpr int GK_FACE_BYTES = 44;
constexpr int GK_REND_BYTES = 136;
constexpr int GK_KEEPER_BYTES = 40;
constexpr int GK_INDEX_BYTES = 72;
constexpr int GK_GLYPH_BYTES = 40;            // plus the glyph's bmpsize
constexpr int GK_ROOT_BLOCK_BYTES = 276;      // 68 slots and a count
constexpr int GK_MIDDLE_BLOCK_BYTES = 516;    // 128 slots and a count
constexpr int GK_LEAF_BLOCK_BYTES = 516;      // 128 glyph slots and a count
constexpr int GK_REMAP_LEAF_BYTES = 1028;     // 128 two-word entries and a count
// What one more glyph may need besides its bitmap: a root, a middle block, a leaf, the record.
constexpr int GK_GLYPH_RESERVE_BYTES =
    GK_ROOT_BLOCK_BYTES + GK_MIDDLE_BLOCK_BYTES + GK_LEAF_BLOCK_BYTES + GK_GLYPH_BYTES;

constexpr uint32_t GK_MAX_CODE = 0x10FFFF;
constexpr int GK_ROOT_SLOTS = 68;             // (0x10FFFF >> 14) + 1
constexpr int GK_BLOCK_SLOTS = 128;

// ---- Records --------------------------------------------------------------------------------
struct GLYPH {
    uint32_t code;            // the code asked for (a fallback glyph carries the fallback's)
    uint16_t width, height;   // bitmap size in pixels
    unsigned char* bmp;       // format byte 0, then width * height coverage bytes, top row first
    int bmpsize;              // width * height + 1, or 0 without a bitmap
    int16_t left, top;        // bitmap offset from the pen; top counts upward
    int32_t advance_x, advance_y;  // 26.6, after the transform; advance_y counts upward
    GLYPH_INDEX* index;       // null: owned by whoever obtained it
    GLYPH* prev;              // keeper's recency list
    GLYPH* next;
};

// Remap table of a face: code >> 14, (code >> 7) & 127, code & 127.
struct GLYPH_REMAP_ENTRY {
    GLYPH_FACE* face;         // null: entry not in use
    uint32_t code;
};
struct GLYPH_REMAP_LEAF {
    GLYPH_REMAP_ENTRY entries[GK_BLOCK_SLOTS];
    int count;
};
struct GLYPH_REMAP_MIDDLE {
    GLYPH_REMAP_LEAF* leaves[GK_BLOCK_SLOTS];
    int count;
};
struct GLYPH_REMAP_ROOT {
    GLYPH_REMAP_MIDDLE* middles[GK_ROOT_SLOTS];
    int count;
};

struct GLYPH_FACE {
    int id;
    FT_Face face;             // null for an empty face
    FT_Size size;             // the FreeType face's own default size object
    GLYPH_REMAP_ROOT* remap;
    int own_chars;            // -1 until counted
    int remapped_chars;
    int allocated;
    GLYPH_FACE* prev;
    GLYPH_FACE* next;
    GLYPH_REND* first_rend;   // renderers using the face, newest first
    GLYPH_REND* last_rend;
};

struct GLYPH_REND {
    GLYPH_FACE* face;
    int face_id;
    GLYPH_INDEX* index;
    FT_Size size;             // the renderer's own size object
    int hinting_flags;
    int target_flags;
    int load_flags;
    int render_mode;
    int hsize, vsize;         // 26.6
    uint32_t undefined_char;
    uint32_t error_char;
    int line_spacing;
    int line_spacing_pixels;
    int text_height;
    int text_height_pixels;
    double angle;
    double italic;
    int transform;
    FT_Matrix matrix;
    uint32_t text_alpha_color;  // 0xAARRGGBB
    int back_color;             // 0xRRGGBB or -1
    GLYPH_REND* prev;
    GLYPH_REND* next;
    GLYPH_REND* prev_for_same_face;
    GLYPH_REND* next_for_same_face;
    GLYPH_REND* prev_for_same_index;
    GLYPH_REND* next_for_same_index;
};

// Code table of a glyph index.
struct GLYPH_LEAF {
    GLYPH* glyphs[GK_BLOCK_SLOTS];
    int count;
};
struct GLYPH_MIDDLE {
    GLYPH_LEAF* leaves[GK_BLOCK_SLOTS];
    int count;
};
struct GLYPH_ROOT {
    GLYPH_MIDDLE* middles[GK_ROOT_SLOTS];
    int count;
};

struct GLYPH_INDEX {
    GLYPH_ROOT* root;
    int face_id;              // the key: the settings of every renderer using the index
    int load_flags;
    int render_mode;
    int hsize, vsize;
    double angle;
    double italic;
    GLYPH_KEEP* keeper;
    GLYPH_REND* first_rend;
    GLYPH_REND* last_rend;
    GLYPH_INDEX* prev;
    GLYPH_INDEX* next;
};

struct GLYPH_KEEP {
    int max_glyphs;
    int max_bytes;
    int glyph_count;
    int allocated;
    GLYPH_INDEX* first_index;
    GLYPH_INDEX* last_index;
    GLYPH* first_glyph;       // most recently used
    GLYPH* last_glyph;        // least recently used
    GLYPH_KEEP* prev;
    GLYPH_KEEP* next;
};

// ---- Process-wide state ---------------------------------------------------------------------
extern FT_Library ftlib;
extern int _gk_atexit_installed;
extern GK_MESSENGER _gk_messenger;
extern char* _gk_font_path;
extern const char* funcname;
extern int face_first_free_id;
extern int face_count;
extern GLYPH_FACE* first_face;
extern GLYPH_FACE* last_face;
extern GLYPH_REND* first_renderer;
extern GLYPH_REND* last_renderer;
extern GLYPH_KEEP* first_keeper;
extern GLYPH_KEEP* last_keeper;
extern unsigned char* rle_buffer;
extern int rle_buffer_size;
extern int _gk_utf16_opposite_byte_sex;
extern int _gk_utf32_opposite_byte_sex;
// Counts the library's clean-ups: a holder of faces or renderers made before the latest one
// knows that they are gone.
extern uint64_t _gk_library_generation;
// Every record, table block and glyph bitmap of the library is allocated through these, so
// that a test can make one particular allocation fail. They start as calloc and malloc.
extern void* (*_gk_calloc)(size_t count, size_t size);
extern void* (*_gk_malloc)(size_t size);

// ---- Internal functions ---------------------------------------------------------------------
// Formats one message behind "[glyph] " (cut to the buffer) and hands it to the hook.
void _gk_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Starts FreeType when it is not running; true when it runs afterwards.
bool _gk_start_freetype();
// Registers gk_library_cleanup with atexit once.
void _gk_install_exit_handler();

// The remap entry of a code in a face, or null when the code is not remapped.
const GLYPH_REMAP_ENTRY* _gk_face_remap_entry(const GLYPH_FACE* face, uint32_t code);
// Unmaps every entry, in every other face, that draws from the target face (before the target
// goes away).
void _gk_unmap_entries_targeting(const GLYPH_FACE* target);
// Whether the face with this id is still loaded at this address. The id tells a face loaded
// later into the memory of an unloaded one from the face that was there.
bool _gk_face_is_alive(const GLYPH_FACE* face, int id);

// Renders one glyph (with remapping and the undefined- and error-character fallbacks); the
// renderer is not null. Enters the glyph into the renderer's index when it has one.
GLYPH* _gk_rend_workout(GLYPH_REND* rend, uint32_t code);
// The glyph of a code as every reader obtains it: null for a code outside 1..U+10FFFF or a
// renderer without a face; else from the renderer's index (moved to the front of its keeper's
// recency list) or by work-out. A result whose index is null belongs to the caller.
GLYPH* _gk_rend_obtain_glyph(GLYPH_REND* rend, uint32_t code);

// Why a rendered FreeType bitmap cannot become a GLYPH; GK_BITMAP_OK when it can.
enum GkBitmapCheck : int32_t {
    GK_BITMAP_OK = 0,
    GK_BITMAP_NEGATIVE_PITCH = 1,
    GK_BITMAP_PIXEL_MODE = 2,   // neither 8-bit grey nor 1-bit mono
    GK_BITMAP_TOO_LARGE = 3,    // size or offset beyond the glyph's 16-bit fields
};
GkBitmapCheck _gk_check_bitmap(const FT_Bitmap& bitmap, FT_Int left, FT_Int top);
// Writes width * rows coverage bytes (0..255), top row first, rows read by their pitch.
void _gk_copy_coverage(const FT_Bitmap& bitmap, unsigned char* out);

// The cache (keeper) side.
GLYPH* _gk_index_find(GLYPH_INDEX* index, uint32_t code);  // moves a found glyph to the front
int glyph_index_add_glyph(GLYPH_INDEX* index, GLYPH* glyph);
void glyph_index_done(GLYPH_INDEX* index);
void _gk_unload_glyph(GLYPH* glyph);
// Moves a renderer that has an index to the index matching its current settings.
void _gk_rend_reselect_index(GLYPH_REND* rend);
