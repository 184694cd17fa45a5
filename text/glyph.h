#pragma once
// The glyph renderer: turns Unicode code points into coverage bitmaps through FreeType.
//
// Objects are handed out as opaque pointers and made and destroyed by pairs of functions:
//   GLYPH_FACE  one loaded font face,
//   GLYPH_REND  a face plus every rendering setting (size, angle, slant, hinting, antialiasing,
//               colours, fallback characters),
//   GLYPH_KEEP  an optional glyph cache shared by renderers (with GLYPH_INDEX tables inside),
//   GLYPH       one rendered glyph.
// Every object is also kept in a process-wide list, so that gk_library_cleanup (registered with
// atexit on first need) destroys whatever the program left behind. Main thread only.
// Sizes and advances are 26.6 fixed point; whole pixels round up with (v + 63) >> 6.
// Messages go, prefixed with "[glyph] ", to an optional hook; without one they are dropped.
#include <cstdint>

struct GLYPH_FACE;
struct GLYPH_REND;
struct GLYPH_KEEP;
struct GLYPH_INDEX;
struct GLYPH;

// Receives each message, prefix included; every message ends in a newline.
typedef void (*GK_MESSENGER)(const char* text);

// ---- Library --------------------------------------------------------------------------------
void gk_library_init();
void gk_library_cleanup();
int gk_bytes_allocated();
void gk_set_messenger(GK_MESSENGER hook);
// A list of folder prefixes divided by ';' (each ending in its own delimiter), tried in turn for
// font names that do not open as given. The text is copied; null or "" clears the path.
void gk_set_font_path(const char* path);

// ---- Faces ----------------------------------------------------------------------------------
GLYPH_FACE* gk_load_face_from_file(const char* name, int face_index);
// The data must outlive the face.
GLYPH_FACE* gk_load_face_from_memory(const unsigned char* data, int size, int face_index);
GLYPH_FACE* gk_create_empty_face();
void gk_unload_face(GLYPH_FACE* face);

const char* gk_face_family(const GLYPH_FACE* face);
const char* gk_face_style(const GLYPH_FACE* face);
const char* gk_face_postscript_name(const GLYPH_FACE* face);
const char* gk_face_driver_name(const GLYPH_FACE* face);
int gk_face_is_horizontal(const GLYPH_FACE* face);
int gk_face_is_vertical(const GLYPH_FACE* face);
int gk_face_ascender(const GLYPH_FACE* face);
int gk_face_descender(const GLYPH_FACE* face);
int gk_face_line_spacing(const GLYPH_FACE* face);
int gk_face_number_of_glyphs(const GLYPH_FACE* face);
int gk_face_number_of_own_characters(GLYPH_FACE* face);
int gk_face_number_of_characters(GLYPH_FACE* face);
int gk_face_has_own_character(const GLYPH_FACE* face, uint32_t code);
int gk_face_has_character(const GLYPH_FACE* face, uint32_t code);

// ---- Renderers ------------------------------------------------------------------------------
GLYPH_REND* gk_create_renderer(GLYPH_FACE* face, GLYPH_KEEP* keeper);
void gk_done_renderer(GLYPH_REND* rend);
void gk_rend_set_face(GLYPH_REND* rend, GLYPH_FACE* face);

int gk_rend_set_size_subpixel(GLYPH_REND* rend, int hsize, int vsize);
int gk_rend_set_size_pixels(GLYPH_REND* rend, int width, int height);
// Radians; a non-finite angle is refused. Returns 1 when taken, 0 when refused.
int gk_rend_set_angle(GLYPH_REND* rend, double angle);
// Degrees, -45 to 45. Returns 1 when taken, 0 when refused.
int gk_rend_set_italic(GLYPH_REND* rend, int degrees);

void gk_rend_set_hinting_default(GLYPH_REND* rend);
void gk_rend_set_hinting_off(GLYPH_REND* rend);
void gk_rend_set_hinting_force_autohint(GLYPH_REND* rend);
void gk_rend_set_hinting_no_autohint(GLYPH_REND* rend);
void gk_rend_set_antialiasing_on(GLYPH_REND* rend);
void gk_rend_set_antialiasing_off(GLYPH_REND* rend);

void gk_rend_set_undefined_char(GLYPH_REND* rend, uint32_t code);
void gk_rend_set_error_char(GLYPH_REND* rend, uint32_t code);

void gk_rend_set_text_alpha_color(GLYPH_REND* rend, uint32_t alpha_color);  // 0xAARRGGBB
uint32_t gk_rend_get_text_alpha_color(const GLYPH_REND* rend);
void gk_rend_set_text_color_rgb(GLYPH_REND* rend, int r, int g, int b);
void gk_rend_set_text_color_combined(GLYPH_REND* rend, int rgb);            // 0xRRGGBB
int gk_rend_get_text_color(const GLYPH_REND* rend);
void gk_rend_set_text_alpha(GLYPH_REND* rend, int alpha);
int gk_rend_get_text_alpha(const GLYPH_REND* rend);
void gk_rend_set_back_color(GLYPH_REND* rend, int rgb);                     // negative: none
int gk_rend_get_back_color(const GLYPH_REND* rend);

int gk_rend_ascender(const GLYPH_REND* rend);
int gk_rend_descender(const GLYPH_REND* rend);
int gk_rend_ascender_pixels(const GLYPH_REND* rend);
int gk_rend_descender_pixels(const GLYPH_REND* rend);
int gk_rend_spacing(const GLYPH_REND* rend);
int gk_rend_spacing_pixels(const GLYPH_REND* rend);
int gk_rend_height(const GLYPH_REND* rend);
int gk_rend_height_pixels(const GLYPH_REND* rend);

int gk_rend_has_character(const GLYPH_REND* rend, uint32_t code);
int gk_rend_has_glyph(GLYPH_REND* rend, uint32_t code);

// ---- Glyph cache ----------------------------------------------------------------------------
// Limits of 0 mean none.
GLYPH_KEEP* gk_create_keeper(int max_glyphs, int max_bytes);
void gk_done_keeper(GLYPH_KEEP* keeper);
int gk_keeper_glyph_count(const GLYPH_KEEP* keeper);
int gk_keeper_glyph_limit(const GLYPH_KEEP* keeper);
int gk_keeper_byte_count(const GLYPH_KEEP* keeper);
int gk_keeper_byte_limit(const GLYPH_KEEP* keeper);
void gk_rend_set_keeper(GLYPH_REND* rend, GLYPH_KEEP* keeper);

// ---- Measuring ------------------------------------------------------------------------------
// Boxes and advances of what a renderer would draw. Texts are NUL-terminated: UTF-8 bytes,
// UTF-16 units or UTF-32 units; UTF-16 and UTF-32 texts may start with a byte-order mark
// U+FEFF in either byte order. Advances are 26.6 (the "_subpixel" ones) or whole pixels, with
// y counted downward. Missing or invalid input gives zeros; nothing reports an error.
void gk_glyph_size(GLYPH_REND* rend, uint32_t code, int* width, int* height);
int gk_glyph_width(GLYPH_REND* rend, uint32_t code);
int gk_glyph_height(GLYPH_REND* rend, uint32_t code);
void gk_char_size(GLYPH_REND* rend, uint32_t code, int* width, int* height);
int gk_char_width(GLYPH_REND* rend, uint32_t code);
int gk_char_height(GLYPH_REND* rend, uint32_t code);
void gk_text_size_utf8(GLYPH_REND* rend, const char* text, int* width, int* height);
void gk_text_size_utf16(GLYPH_REND* rend, const uint16_t* text, int* width, int* height);
void gk_text_size_utf32(GLYPH_REND* rend, const uint32_t* text, int* width, int* height);
int gk_text_width_utf8(GLYPH_REND* rend, const char* text);
int gk_text_width_utf16(GLYPH_REND* rend, const uint16_t* text);
int gk_text_width_utf32(GLYPH_REND* rend, const uint32_t* text);
int gk_text_height_utf8(GLYPH_REND* rend, const char* text);
int gk_text_height_utf16(GLYPH_REND* rend, const uint16_t* text);
int gk_text_height_utf32(GLYPH_REND* rend, const uint32_t* text);
void gk_char_advance_subpixel(GLYPH_REND* rend, uint32_t code, int* x, int* y);
void gk_text_advance_subpixel_utf8(GLYPH_REND* rend, const char* text, int* x, int* y);
void gk_text_advance_subpixel_utf16(GLYPH_REND* rend, const uint16_t* text, int* x, int* y);
void gk_text_advance_subpixel_utf32(GLYPH_REND* rend, const uint32_t* text, int* x, int* y);
void gk_char_advance(GLYPH_REND* rend, uint32_t code, int* x, int* y);
void gk_text_advance_utf8(GLYPH_REND* rend, const char* text, int* x, int* y);
void gk_text_advance_utf16(GLYPH_REND* rend, const uint16_t* text, int* x, int* y);
void gk_text_advance_utf32(GLYPH_REND* rend, const uint32_t* text, int* x, int* y);

// ---- Remapping ------------------------------------------------------------------------------
// Code of face draws as target_code of target_face (also when face has the code itself); a
// target code of 0 draws nothing. Unload a target face only after unmapping what points to it.
void gk_remap_character(GLYPH_FACE* face, uint32_t code, GLYPH_FACE* target_face, uint32_t target_code);
void gk_unmap_character(GLYPH_FACE* face, uint32_t code);
void gk_remap_range(GLYPH_FACE* face, uint32_t first_code, GLYPH_FACE* target_face, uint32_t first_target_code,
                    int count);
void gk_unmap_range(GLYPH_FACE* face, uint32_t first_code, int count);

// ---- Precaching (only for a renderer with a keeper) -----------------------------------------
void gk_precache_char(GLYPH_REND* rend, uint32_t code);
void gk_precache_range(GLYPH_REND* rend, uint32_t first_code, uint32_t last_code);
void gk_precache_set_utf8(GLYPH_REND* rend, const char* text);
void gk_precache_set_utf16(GLYPH_REND* rend, const uint16_t* text);
void gk_precache_set_utf32(GLYPH_REND* rend, const uint32_t* text);

// ---- Allegro memory bitmaps -----------------------------------------------------------------
// They obtain the glyphs (filling a keeper like any reader) but draw no pixels; only
// gk_render_char moves its pen, by the glyph's advance.
struct BITMAP;
void gk_put_char(BITMAP* bmp, GLYPH_REND* rend, uint32_t code, int x, int y);
void gk_put_char_center(BITMAP* bmp, GLYPH_REND* rend, uint32_t code, int x, int y);
void gk_render_char(BITMAP* bmp, GLYPH_REND* rend, uint32_t code, int* x, int* y);
void gk_render_line_utf8(BITMAP* bmp, GLYPH_REND* rend, const char* text, int x, int y);
void gk_render_line_utf16(BITMAP* bmp, GLYPH_REND* rend, const uint16_t* text, int x, int y);
void gk_render_line_utf32(BITMAP* bmp, GLYPH_REND* rend, const uint32_t* text, int x, int y);

// ---- Dumps through the message hook ---------------------------------------------------------
void gk_rend_debug(const GLYPH_REND* rend);
void gk_keeper_debug(const GLYPH_KEEP* keeper);
