// Renderers (a face plus every rendering setting) and the glyph work-out through FreeType.
#include "glyph_internal.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps font renderers, each tying a face to its size, slant, rotation, hinting, antialiasing and
// colours, and turns character codes into coverage bitmaps through FreeType. Setters that change a
// glyph's shape store the value and then re-select the renderer's glyph index, while colour and
// fallback setters only store it. A lookup tries that index first and otherwise works the glyph
// out: remap, character index, size, transform, load, render, check, copy, file. A code that is
// missing or fails leads to a fallback character. Renderers sit in one global list and also in a
// list per face, and several may share one FreeType face, so size and transform are set again
// before each load.
constexpr double kPi = 3.141592653589793;
// 65536 * sqrt(2): the slant's shear factor is sin(angle) * sqrt(2), exactly 1 at 45 degrees.
constexpr double kSlantScale = 92681.90002368316;

constexpr int kLoadNoBitmap = 8;  // FT_LOAD_NO_BITMAP: always render from outlines

// The ends of the list are null together when it is empty, so the first renderer added becomes
// both first and last. _gk_rend_is_alive() walks this list to tell whether a texture's renderer
// still exists.
void append_renderer(GLYPH_REND* rend) {
    rend->prev = last_renderer;
    rend->next = nullptr;
    if (last_renderer)
        last_renderer->next = rend;
    else
        first_renderer = rend;
    last_renderer = rend;
}

// A missing neighbour means the renderer is at that end, so the list's own end pointer moves
// instead. The renderer must be in the list: for one that is not, both null links would empty the
// whole list.
void unlink_renderer(GLYPH_REND* rend) {
    if (rend->prev)
        rend->prev->next = rend->next;
    else
        first_renderer = rend->next;
    if (rend->next)
        rend->next->prev = rend->prev;
    else
        last_renderer = rend->prev;
    rend->prev = rend->next = nullptr;
}

// Finds the list through rend->face, so it has to run before that pointer is cleared or changed.
void unlink_from_face(GLYPH_REND* rend) {
    GLYPH_FACE* face = rend->face;
    if (rend->prev_for_same_face)
        rend->prev_for_same_face->next_for_same_face = rend->next_for_same_face;
    else
        face->first_rend = rend->next_for_same_face;
    if (rend->next_for_same_face)
        rend->next_for_same_face->prev_for_same_face = rend->prev_for_same_face;
    else
        face->last_rend = rend->prev_for_same_face;
    rend->prev_for_same_face = rend->next_for_same_face = nullptr;
}

void insert_at_face_front(GLYPH_REND* rend, GLYPH_FACE* face) {
    rend->prev_for_same_face = nullptr;
    rend->next_for_same_face = face->first_rend;
    if (face->first_rend)
        face->first_rend->prev_for_same_face = rend;
    else
        face->last_rend = rend;
    face->first_rend = rend;
}

void update_transform(GLYPH_REND* rend) {
    // With neither slant nor rotation the matrix is left stale, and the work-out passes FreeType a
    // null matrix instead.
    rend->transform = (rend->angle != 0.0 || rend->italic != 0.0) ? 1 : 0;
    if (!rend->transform) return;
    FT_Matrix slant;
    slant.xx = 0x10000;
    // Shifts x in proportion to height, in 16.16 fixed point. For 30 degrees, sin gives 0.5 and
    // the entry is 46340, a shift of about 0.707 per unit of height.
    slant.xy = static_cast<FT_Fixed>(std::sin(rend->italic) * kSlantScale);
    slant.yx = 0;
    slant.yy = 0x10000;
    // The angle is in radians and goes to sin and cos as it is. FreeType's y axis points up, so a
    // positive angle turns the glyph counter-clockwise.
    const double s = std::sin(rend->angle);
    const double c = std::cos(rend->angle);
    FT_Matrix rotation;
    rotation.xx = static_cast<FT_Fixed>(c * 65536.0);
    rotation.xy = static_cast<FT_Fixed>(s * -65536.0);
    rotation.yx = static_cast<FT_Fixed>(s * 65536.0);
    rotation.yy = static_cast<FT_Fixed>(c * 65536.0);
    // FT_Matrix_Multiply() leaves the product in its second argument, here rotation times slant.
    // Glyphs are therefore slanted upright first and rotated afterwards; the other order would
    // slant text that is already turned.
    FT_Matrix_Multiply(&rotation, &slant);
    rend->matrix = slant;
}

void set_hinting(GLYPH_REND* rend, int flags) {
    if (!rend) return;
    rend->hinting_flags = flags;
    // Hinting and target flags are stored apart and joined here, so changing one setting keeps the
    // other. set_antialiasing() joins them the same way.
    rend->load_flags = rend->hinting_flags | rend->target_flags | kLoadNoBitmap;
    _gk_rend_reselect_index(rend);
}

void set_antialiasing(GLYPH_REND* rend, int target_flags, int render_mode) {
    if (!rend) return;
    rend->target_flags = target_flags;
    rend->render_mode = render_mode;
    rend->load_flags = rend->hinting_flags | rend->target_flags | kLoadNoBitmap;
    _gk_rend_reselect_index(rend);
}

// Code 0 is refused, which lets 0 in undefined_char or error_char mean that there is no such
// fallback.
bool valid_code(uint32_t code) { return code >= 1 && code <= GK_MAX_CODE; }

GLYPH* fallback_glyph(GLYPH_REND* rend, uint32_t fallback) {
    // The fallback is cached under its own code, not under the code that was asked for, so many
    // missing characters share one glyph.
    if (rend->index)
        if (GLYPH* glyph = _gk_index_find(rend->index, fallback)) return glyph;
    return _gk_rend_workout(rend, fallback);
}

// The face asked for lacks the code.
GLYPH* undefined_character(GLYPH_REND* rend, uint32_t code) {
    const uint32_t fallback = rend->undefined_char;
    // These tests end the recursion through _gk_rend_workout(). A missing '?' does not ask for '?'
    // again, and a missing error character does not go back to the undefined one. The longest
    // chain is the code, then undefined_char, then error_char.
    if (code == fallback || code == rend->error_char || !valid_code(fallback) || !rend->face) return nullptr;
    return fallback_glyph(rend, fallback);
}

// The code's glyph could not be made.
GLYPH* failed_character(GLYPH_REND* rend, uint32_t code) {
    const uint32_t fallback = rend->error_char;
    if (code == fallback || !valid_code(fallback) || !rend->face) return nullptr;
    return fallback_glyph(rend, fallback);
}

}  // namespace

// ---- Life cycle and face --------------------------------------------------------------------

GLYPH_REND* gk_create_renderer(GLYPH_FACE* face, GLYPH_KEEP* keeper) {
    funcname = "gk_create_renderer()";
    GLYPH_REND* rend = static_cast<GLYPH_REND*>(_gk_calloc(1, sizeof(GLYPH_REND)));
    if (!rend) return nullptr;
    rend->load_flags = kLoadNoBitmap;
    // 26.6 fixed point: 1024 stands for 16 pixels. It is set before the face because
    // gk_rend_set_face() applies these values to the new size object.
    rend->hsize = rend->vsize = 16 * 64;
    rend->undefined_char = '?';
    rend->matrix.xx = rend->matrix.yy = 0x10000;
    // Alpha is in the top byte, then red, green and blue, so this is opaque blue.
    rend->text_alpha_color = 0xFF0000FFu;
    // -1 means no background colour.
    rend->back_color = -1;
    // The result is not checked: if the face can't be set up, the caller still gets a renderer,
    // one without a face.
    gk_rend_set_face(rend, face);
    gk_rend_set_keeper(rend, keeper);
    append_renderer(rend);
    _gk_install_exit_handler();
    _gk_msg("glyph renderer created\n");
    return rend;
}

void gk_done_renderer(GLYPH_REND* rend) {
    if (!rend) return;
    gk_rend_set_keeper(rend, nullptr);
    // Releases the FreeType size object and leaves the face's list, both of which need the
    // renderer's memory, so it comes before the free.
    gk_rend_set_face(rend, nullptr);
    unlink_renderer(rend);
    free(rend);
    _gk_msg("glyph renderer destroyed\n");
}

void gk_rend_set_face(GLYPH_REND* rend, GLYPH_FACE* face) {
    if (!rend || rend->face == face) return;
    // The size object belongs to the old FreeType face, so it is released while the renderer is
    // still attached to that face.
    if (rend->size) FT_Done_Size(rend->size);
    rend->size = nullptr;
    if (rend->face) unlink_from_face(rend);
    rend->face = nullptr;
    if (!face || !face->face) return;

    // gk_rend_set_size_subpixel() refuses a renderer without a face or size object, so both are in
    // place before it is called. The error paths clear them again, leaving the renderer with no
    // face rather than with the previous one.
    rend->face = face;
    if (FT_New_Size(face->face, &rend->size) != 0 || !rend->size) {
        rend->size = nullptr;
        _gk_msg("Error: gk_rend_set_face(): can't create size object\n");
        rend->face = nullptr;
        return;
    }
    // The new id is in place before the size re-selects the glyph index, so the renderer is
    // never filed under a key that mixes the old face with the new size.
    const int old_face_id = rend->face_id;
    rend->face_id = face->id;
    if (!gk_rend_set_size_subpixel(rend, rend->hsize, rend->vsize)) {
        FT_Done_Size(rend->size);
        rend->size = nullptr;
        _gk_msg("Error: gk_rend_set_face(): can't set initial size\n");
        rend->face = nullptr;
        rend->face_id = old_face_id;
        return;
    }
    // Joins the face's list only once nothing can fail any more, so the error paths above have
    // nothing to unlink.
    insert_at_face_front(rend, face);
    _gk_rend_reselect_index(rend);
}

// ---- Settings -------------------------------------------------------------------------------

int gk_rend_set_size_subpixel(GLYPH_REND* rend, int hsize, int vsize) {
    if (!rend || !rend->face || !rend->face->face || !rend->size) return 0;
    FT_Face face = rend->face->face;
    // FT_Set_Char_Size() changes whichever size is active on the face. Activating this renderer's
    // own size first keeps other renderers of the same face at their sizes.
    FT_Activate_Size(rend->size);
    // At 72 dpi a point is a pixel, so the 26.6 values are pixel sizes. On failure the stored size
    // and metrics keep their earlier values.
    if (FT_Set_Char_Size(face, hsize, vsize, 72, 72) != 0) {
        _gk_msg("Error: gk_rend_set_size_sublixel(): Can't set font size to %.3fx%.3f pixels\n",
                hsize / 64.0, vsize / 64.0);
        return 0;
    }
    rend->hsize = hsize;
    rend->vsize = vsize;
    const FT_Size_Metrics& metrics = face->size->metrics;
    rend->line_spacing = static_cast<int>(metrics.height);
    // Rounds up to whole pixels: a spacing of 1184 is 18.5 pixels and gives 19.
    rend->line_spacing_pixels = static_cast<int>((static_cast<unsigned>(rend->line_spacing) + 63u) / 64u);
    rend->text_height = static_cast<int>(metrics.ascender - metrics.descender);
    // Each edge is rounded up by itself, so the result equals gk_rend_ascender_pixels() minus
    // gk_rend_descender_pixels(). An ascender of 950 gives 15 and a descender of -250 gives -3, so
    // the height is 18.
    rend->text_height_pixels =
        static_cast<int>(((metrics.ascender + 63) >> 6) - ((metrics.descender + 63) >> 6));
    _gk_rend_reselect_index(rend);
    return 1;
}

int gk_rend_set_size_pixels(GLYPH_REND* rend, int width, int height) {
    // Sizes are handed on in 26.6: refuse what does not fit an int once multiplied by 64.
    constexpr int kMaxPixels = INT_MAX / 64;
    constexpr int kMinPixels = INT_MIN / 64;
    // The largest size let through is 33554431, which becomes 2147483584 and still fits an int.
    if (width > kMaxPixels || width < kMinPixels || height > kMaxPixels || height < kMinPixels) {
        _gk_msg("Error: gk_rend_set_size_pixels(): Can't set font size to %dx%d pixels\n", width, height);
        return 0;
    }
    return gk_rend_set_size_subpixel(rend, width * 64, height * 64);
}

int gk_rend_set_angle(GLYPH_REND* rend, double angle) {
    // Infinity or NaN would make sin and cos return NaN, which has no defined conversion to fixed
    // point.
    if (!rend || !std::isfinite(angle)) return 0;
    rend->angle = angle;
    update_transform(rend);
    _gk_rend_reselect_index(rend);
    return 1;
}

int gk_rend_set_italic(GLYPH_REND* rend, int degrees) {
    // Takes whole degrees, unlike gk_rend_set_angle(), and stores radians. A value out of range
    // leaves the renderer unchanged.
    if (!rend || degrees < -45 || degrees > 45) return 0;
    rend->italic = degrees * kPi / 180.0;
    update_transform(rend);
    _gk_rend_reselect_index(rend);
    return 1;
}

void gk_rend_set_hinting_default(GLYPH_REND* rend) { set_hinting(rend, 0); }
void gk_rend_set_hinting_off(GLYPH_REND* rend) { set_hinting(rend, FT_LOAD_NO_HINTING); }
void gk_rend_set_hinting_force_autohint(GLYPH_REND* rend) { set_hinting(rend, FT_LOAD_FORCE_AUTOHINT); }
void gk_rend_set_hinting_no_autohint(GLYPH_REND* rend) { set_hinting(rend, FT_LOAD_NO_AUTOHINT); }

void gk_rend_set_antialiasing_on(GLYPH_REND* rend) { set_antialiasing(rend, 0, FT_RENDER_MODE_NORMAL); }
void gk_rend_set_antialiasing_off(GLYPH_REND* rend) {
    set_antialiasing(rend, static_cast<int>(FT_LOAD_TARGET_MONO), FT_RENDER_MODE_MONO);
}

void gk_rend_set_undefined_char(GLYPH_REND* rend, uint32_t code) {
    // A code beyond the limit becomes 0, which switches this fallback off. No index is
    // re-selected, because the fallback is read afresh whenever a code turns out to be missing.
    if (rend) rend->undefined_char = code > GK_MAX_CODE ? 0 : code;
}

void gk_rend_set_error_char(GLYPH_REND* rend, uint32_t code) {
    if (rend) rend->error_char = code > GK_MAX_CODE ? 0 : code;
}

void gk_rend_set_text_alpha_color(GLYPH_REND* rend, uint32_t alpha_color) {
    if (rend) rend->text_alpha_color = alpha_color;
}

uint32_t gk_rend_get_text_alpha_color(const GLYPH_REND* rend) { return rend ? rend->text_alpha_color : 0; }

void gk_rend_set_text_color_rgb(GLYPH_REND* rend, int r, int g, int b) {
    if (!rend) return;
    // Keeps the alpha byte. Each component is cut to its low 8 bits, not clamped: 256 becomes 0
    // and -1 becomes 255.
    rend->text_alpha_color = (rend->text_alpha_color & 0xFF000000u) | ((static_cast<uint32_t>(r) & 0xFF) << 16) |
                             ((static_cast<uint32_t>(g) & 0xFF) << 8) | (static_cast<uint32_t>(b) & 0xFF);
}

void gk_rend_set_text_color_combined(GLYPH_REND* rend, int rgb) {
    if (!rend) return;
    rend->text_alpha_color = (rend->text_alpha_color & 0xFF000000u) | (static_cast<uint32_t>(rgb) & 0xFFFFFFu);
}

int gk_rend_get_text_color(const GLYPH_REND* rend) {
    return rend ? static_cast<int>(rend->text_alpha_color & 0xFFFFFFu) : 0;
}

void gk_rend_set_text_alpha(GLYPH_REND* rend, int alpha) {
    if (!rend) return;
    rend->text_alpha_color = (rend->text_alpha_color & 0xFFFFFFu) | ((static_cast<uint32_t>(alpha) & 0xFF) << 24);
}

int gk_rend_get_text_alpha(const GLYPH_REND* rend) {
    return rend ? static_cast<int>(rend->text_alpha_color >> 24) : 0;
}

void gk_rend_set_back_color(GLYPH_REND* rend, int rgb) {
    // Folds negative values into -1, so callers have a single value for no background.
    if (rend) rend->back_color = rgb < 0 ? -1 : (rgb & 0xFFFFFF);
}

int gk_rend_get_back_color(const GLYPH_REND* rend) { return rend ? rend->back_color : -1; }

// ---- Metrics --------------------------------------------------------------------------------

int gk_rend_ascender(const GLYPH_REND* rend) {
    // Read from the size object in 26.6 units, and 0 while no face is set.
    return rend && rend->size ? static_cast<int>(rend->size->metrics.ascender) : 0;
}

int gk_rend_descender(const GLYPH_REND* rend) {
    return rend && rend->size ? static_cast<int>(rend->size->metrics.descender) : 0;
}

// Adding 63 before the shift rounds towards positive infinity, for negative values too: -250 gives
// -3, not -4.
int gk_rend_ascender_pixels(const GLYPH_REND* rend) { return (gk_rend_ascender(rend) + 63) >> 6; }
int gk_rend_descender_pixels(const GLYPH_REND* rend) { return (gk_rend_descender(rend) + 63) >> 6; }
int gk_rend_spacing(const GLYPH_REND* rend) { return rend ? rend->line_spacing : 0; }
int gk_rend_spacing_pixels(const GLYPH_REND* rend) { return rend ? rend->line_spacing_pixels : 0; }
int gk_rend_height(const GLYPH_REND* rend) { return rend ? rend->text_height : 0; }
int gk_rend_height_pixels(const GLYPH_REND* rend) { return rend ? rend->text_height_pixels : 0; }

int gk_rend_has_character(const GLYPH_REND* rend, uint32_t code) {
    // Asks the renderer's own face only; remap entries are not consulted here.
    if (!rend || !rend->face || !rend->face->face || !valid_code(code)) return 0;
    return FT_Get_Char_Index(rend->face->face, code) != 0 ? 1 : 0;
}

int gk_rend_has_glyph(GLYPH_REND* rend, uint32_t code) {
    if (!gk_rend_has_character(rend, code)) return 0;
    GLYPH* glyph = _gk_rend_obtain_glyph(rend, code);
    if (!glyph) return 0;
    // A fallback glyph stands for another character: the code itself has no glyph then.
    const int result = (glyph->code == code && glyph->bmp) ? 1 : 0;
    // A glyph without an index belongs to no cache, so this function has to free it. A cached one
    // stays with its index.
    if (!glyph->index) _gk_unload_glyph(glyph);
    return result;
}

// ---- Glyph work-out -------------------------------------------------------------------------

GkBitmapCheck _gk_check_bitmap(const FT_Bitmap& bitmap, FT_Int left, FT_Int top) {
    if (bitmap.pitch < 0) return GK_BITMAP_NEGATIVE_PITCH;
    // The limits match the 16-bit fields of GLYPH and the int bmpsize, which counts one extra
    // leading byte. 65535 by 65535 passes the side limits but is refused for its 4294836225
    // pixels. Widening to 64 bits keeps the product from overflowing.
    if (bitmap.width > 0xFFFF || bitmap.rows > 0xFFFF || left < INT16_MIN || left > INT16_MAX ||
        top < INT16_MIN || top > INT16_MAX ||
        static_cast<uint64_t>(bitmap.width) * bitmap.rows + 1 > static_cast<uint64_t>(INT_MAX))
        return GK_BITMAP_TOO_LARGE;
    // Comes before the pixel mode tests, so a blank glyph is accepted whatever its mode and keeps
    // its advance.
    if (bitmap.width == 0 || bitmap.rows == 0) return GK_BITMAP_OK;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // One bit per pixel, rounded up to bytes: a width of 9 needs 2. A shorter pitch would let
        // the copy read beyond a row.
        if (static_cast<unsigned>(bitmap.pitch) < (bitmap.width + 7) / 8) return GK_BITMAP_PIXEL_MODE;
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        if (static_cast<unsigned>(bitmap.pitch) < bitmap.width) return GK_BITMAP_PIXEL_MODE;
    } else {
        return GK_BITMAP_PIXEL_MODE;
    }
    return GK_BITMAP_OK;
}

void _gk_copy_coverage(const FT_Bitmap& bitmap, unsigned char* out) {
    const unsigned width = bitmap.width;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // Source rows are pitch bytes apart and may be padded, while output rows are packed at
        // exactly width bytes. Needs a bitmap that _gk_check_bitmap() accepted, as a negative
        // pitch would turn into a huge offset.
        const unsigned char* src = bitmap.buffer + static_cast<size_t>(row) * static_cast<size_t>(bitmap.pitch);
        unsigned char* dst = out + static_cast<size_t>(row) * width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20. Set bits
            // become 255, so both modes yield the same 0 to 255 coverage.
            for (unsigned x = 0; x < width; ++x) dst[x] = (src[x >> 3] & (0x80u >> (x & 7))) ? 255 : 0;
        } else {
            memcpy(dst, src, width);
        }
    }
}

// Makes a glyph without looking in the index for the code first; _gk_rend_obtain_glyph() does
// that. The renderer must not be null. Without an index the result belongs to the caller, who has
// to unload it.
GLYPH* _gk_rend_workout(GLYPH_REND* rend, uint32_t code) {
    funcname = "_gk_rend_workout()";
    GLYPH_FACE* face = rend->face;
    uint32_t draw_code = code;
    // A remap changes only what is drawn. The original code is kept for the fallbacks and for
    // filing the glyph, so later lookups find it.
    if (const GLYPH_REMAP_ENTRY* entry = _gk_face_remap_entry(face, code)) {
        face = entry->face;
        draw_code = entry->code;
    }
    if (!face || draw_code == 0 || !face->face) return nullptr;
    FT_Face ftface = face->face;

    const FT_UInt glyph_index = FT_Get_Char_Index(ftface, draw_code);
    // FreeType returns index 0 for a character the face lacks. Going on would draw the font's own
    // missing-glyph shape instead of the chosen fallback.
    if (glyph_index == 0) return undefined_character(rend, code);

    if (face == rend->face) {
        if (!rend->size) return failed_character(rend, code);
        FT_Activate_Size(rend->size);
    } else {
        // A face reached by remapping has one size object shared by all who borrow it, so it is
        // set to this renderer's size each time.
        if (!face->size) return failed_character(rend, code);
        FT_Activate_Size(face->size);
        if (FT_Set_Char_Size(ftface, rend->hsize, rend->vsize, 72, 72) != 0) return failed_character(rend, code);
    }
    // The transform stays on the FreeType face between loads, so it is set even when there is
    // none: a null matrix brings back the identity and clears what another renderer left.
    FT_Set_Transform(ftface, rend->transform ? &rend->matrix : nullptr, nullptr);

    if (FT_Load_Glyph(ftface, glyph_index, rend->load_flags) != 0) {
        _gk_msg("Error: %s: FreeType can't load glyph (#%d) for character U+%04X\n", funcname,
                static_cast<int>(glyph_index), code);
        return failed_character(rend, code);
    }
    FT_GlyphSlot slot = ftface->glyph;
    if (!slot) {
        _gk_msg("Error: %s: FreeType returned empty glyph slot from FT_Load_Glyph()\n", funcname);
        return failed_character(rend, code);
    }
    if (FT_Render_Glyph(slot, static_cast<FT_Render_Mode>(rend->render_mode)) != 0) {
        _gk_msg("Error: %s: FreeType can't render glyph for character U+%04X\n", funcname, code);
        return failed_character(rend, code);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        _gk_msg("Error: %s: Glyph's 'slot->format' is not FT_GLYPH_FORMAT_BITMAP after rendering with "
                "FT_Render_Glyph()\n",
                funcname);
        return failed_character(rend, code);
    }
    // This memory belongs to the face's glyph slot and is overwritten by the next load, so
    // everything needed is copied out before returning.
    const FT_Bitmap& bitmap = slot->bitmap;
    switch (_gk_check_bitmap(bitmap, slot->bitmap_left, slot->bitmap_top)) {
    case GK_BITMAP_OK:
        break;
    case GK_BITMAP_NEGATIVE_PITCH:
        _gk_msg("Error: rend_workout(): Rendered glyph has negative pitch value, can't handle\n");
        return failed_character(rend, code);
    case GK_BITMAP_PIXEL_MODE:
        _gk_msg("Error: %s: Rendered glyph has unsupported pixel mode %d for character U+%04X\n", funcname,
                static_cast<int>(bitmap.pixel_mode), code);
        return failed_character(rend, code);
    case GK_BITMAP_TOO_LARGE:
        _gk_msg("Error: %s: Rendered glyph of %ux%u pixels is too large for character U+%04X\n", funcname,
                bitmap.width, bitmap.rows, code);
        return failed_character(rend, code);
    }

    GLYPH* glyph = static_cast<GLYPH*>(_gk_calloc(1, sizeof(GLYPH)));
    if (!glyph) return failed_character(rend, code);
    glyph->code = code;
    glyph->width = static_cast<uint16_t>(bitmap.width);
    glyph->height = static_cast<uint16_t>(bitmap.rows);
    glyph->left = static_cast<int16_t>(slot->bitmap_left);
    glyph->top = static_cast<int16_t>(slot->bitmap_top);
    // Still in 26.6 units; the texture code divides by 64 when it moves the pen.
    glyph->advance_x = static_cast<int32_t>(slot->advance.x);
    glyph->advance_y = static_cast<int32_t>(slot->advance.y);
    _gk_msg("rendering character '%c'\n", static_cast<int>(code));

    const size_t pixels = static_cast<size_t>(bitmap.width) * bitmap.rows;
    // A blank glyph keeps a null bmp and a bmpsize of 0 but is still returned and filed, since its
    // advance matters.
    if (pixels != 0) {
        glyph->bmp = static_cast<unsigned char*>(_gk_malloc(pixels + 1));
        if (!glyph->bmp) {
            free(glyph);
            return nullptr;
        }
        // The first byte is a format byte and coverage starts after it, so a 10 by 12 glyph takes
        // 121 bytes. The atlas code skips this byte as well.
        glyph->bmp[0] = 0;
        _gk_copy_coverage(bitmap, glyph->bmp + 1);
        glyph->bmpsize = static_cast<int>(pixels + 1);
    }
    // Filed only when complete, so the index never holds a glyph whose bitmap could not be
    // allocated.
    if (rend->index) glyph_index_add_glyph(rend->index, glyph);
    return glyph;
}

GLYPH* _gk_rend_obtain_glyph(GLYPH_REND* rend, uint32_t code) {
    // A renderer without a face yields nothing, even for codes its index might still hold.
    if (!rend || !valid_code(code) || !rend->face) return nullptr;
    if (rend->index)
        if (GLYPH* glyph = _gk_index_find(rend->index, code)) return glyph;
    return _gk_rend_workout(rend, code);
}
