#pragma once
// Glyph textures: the glyphs of one run of consecutive code points of a renderer in one OpenGL
// texture (the atlas), with one display list per glyph, so that a line of text is one
// glCallLists of its bytes. Unlike the face and renderer functions these expect a valid
// texture; the caller tests for null. Main thread only, with a current OpenGL context wherever
// a function below says it touches OpenGL.
#include <cstddef>
#include <cstdint>

#include "glyph.h"

// What a glyph's display list draws, kept for drawing whole lines in one batch: the quad
// relative to the pen (y down), its texture rectangle, and the pen advance in pixels (y down).
struct GK_GLYPH_QUAD {
    int x0, y0, x1, y1;
    float s0, t0, s1, t1;
    double advance_x, advance_y;
    bool drawn;  // false for a missing glyph: its list is empty
};

struct GLYPH_TEXTURE {
    unsigned int texture_id;  // GK_TEXTURE_NOT_SENT until uploaded, 0 after unloading
    int list_base;            // first of `count` display lists; 0 while none are reserved
    int first_code;
    int count;
    GLYPH** glyphs;           // `count` entries in code order, all owned (null = no glyph)
    unsigned char* texels;    // coverage bytes, one per texel, top row first
    int width, height;        // atlas size in texels, powers of two
    int rows;
    int glyphs_per_row;
    int row_height;           // the tallest glyph's height
    int texel_bytes;          // width * height
    GLYPH_REND* rend;         // its text colour colours every line drawn
    GK_GLYPH_QUAD* quads;     // `count` entries, filled with the display lists
};

// texture_id of a texture that has not been uploaded yet (all bits set).
constexpr unsigned int GK_TEXTURE_NOT_SENT = ~0u;
// Largest atlas side accepted when no OpenGL limit is known (the builder without a context).
constexpr int GK_ATLAS_SIDE_LIMIT = 1 << 15;

// Builds the atlas and the display lists of codes first .. first + count - 1 of the renderer;
// not uploaded yet. Null when count is not positive, memory or display lists run out, or the
// atlas would exceed the OpenGL implementation's largest texture. Needs an OpenGL context.
GLYPH_TEXTURE* gk_create_texture(GLYPH_REND* rend, int first, int count);
// Uploads the atlas (again, after unloading); an earlier texture name is deleted first. On
// failure the texture stays not uploaded.
void gk_send_texture_to_gpu(GLYPH_TEXTURE* texture);
// Deletes the OpenGL texture; the display lists and texels stay, so it can be sent again.
void gk_unload_texture_from_gpu(GLYPH_TEXTURE* texture);
// Frees the texture and everything it owns. Touches OpenGL only for what was reserved there.
void gk_destroy_texture(GLYPH_TEXTURE* texture);
// Draws one line with the pen starting on the baseline at (x, y) pixels from the screen's
// top-left corner, one glyph per byte; bytes outside the texture's codes draw nothing and do
// not move the pen. Uploads first when needed. Draws nothing without a screen, without a text,
// or when the texture's renderer no longer exists. Leaves depth test off, 2D texturing on with
// the atlas bound, blending on with (source alpha, one minus source alpha), the current colour
// at the renderer's text colour and the modelview matrix mode.
void gk_render_line_gl_utf8(GLYPH_TEXTURE* texture, const char* text, int x, int y);

// ---- Internal -------------------------------------------------------------------------------
// Where the glyphs lie in the atlas. `ok` is false when the atlas would be larger than the
// side limit allows (or than memory can address).
struct GkAtlasLayout {
    bool ok;
    int width, height;
    int rows;
    int glyphs_per_row;
    int row_height;
};
// Chooses the squarest power-of-two atlas: one row, or the first of the row counts tried that
// beats every earlier one. Null entries count as empty glyphs. No OpenGL.
GkAtlasLayout _gk_atlas_layout(GLYPH* const* glyphs, int count, int max_side);

// Takes ownership of the glyph array and its glyphs (also when it fails, freeing them) and
// builds the record, its layout and its texels. No OpenGL.
GLYPH_TEXTURE* _gk_glyphs_to_texture(GLYPH_REND* rend, GLYPH** glyphs, int count, int first,
                                     int max_side = GK_ATLAS_SIDE_LIMIT);
// Reserves and compiles the display lists; false (nothing reserved) when OpenGL gives none.
bool _gk_create_display_lists(GLYPH_TEXTURE* texture);
// Uploads width * height coverage bytes as a white texture with that alpha; the texture name,
// or 0 on failure.
unsigned int _gk_load_texture(const unsigned char* texels, int width, int height);
// The list calls of one line alone: no projection, texture, blending, colour or translation.
void _gk_render_display_list(const GLYPH_TEXTURE* texture, const char* text);
// The same picture as the list calls, as one batch of quads with the pen moved on the CPU; the
// pen starts at (x, y) of the current modelview.
void _gk_render_quads(const GLYPH_TEXTURE* texture, const char* text, double x, double y);
// The projection of a drawn line (y down, one unit per pixel) with the depth test off, and its
// undoing.
void _gk_set_orthographic_projection();
void _gk_reset_projection();
// Whether the renderer is still one of the library's live renderers.
bool _gk_rend_is_alive(const GLYPH_REND* rend);
