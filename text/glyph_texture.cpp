// Glyph textures: atlas layout, texels, display lists, upload and line drawing.
#include "glyph_gl.h"

#include <allegro.h>
#include <alleggl.h>
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "TightPixelStore.h"
#include "glyph_internal.h"

namespace {

// Smallest power of two >= v (1 for v <= 1); 0 when it would not fit in 64 bits.
uint64_t NextPowerOfTwo(uint64_t v) {
    uint64_t p = 1;
    while (p < v) {
        if (p > (UINT64_MAX >> 1)) return 0;
        p <<= 1;
    }
    return p;
}

uint64_t Distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

int GlyphWidth(const GLYPH* g) { return g != nullptr ? g->width : 0; }
int GlyphHeight(const GLYPH* g) { return g != nullptr ? g->height : 0; }

// A copy that belongs to no cache, so that the texture's glyphs cannot be evicted under it.
GLYPH* CopyGlyph(const GLYPH* source) {
    GLYPH* copy = static_cast<GLYPH*>(_gk_malloc(sizeof(GLYPH)));
    if (copy == nullptr) return nullptr;
    *copy = *source;
    copy->index = nullptr;
    copy->prev = nullptr;
    copy->next = nullptr;
    copy->bmp = nullptr;
    copy->bmpsize = 0;
    if (source->bmp != nullptr && source->bmpsize > 0) {
        copy->bmp = static_cast<unsigned char*>(_gk_malloc(static_cast<size_t>(source->bmpsize)));
        if (copy->bmp == nullptr) {
            free(copy);
            return nullptr;
        }
        memcpy(copy->bmp, source->bmp, static_cast<size_t>(source->bmpsize));
        copy->bmpsize = source->bmpsize;
    }
    return copy;
}

// Frees the glyphs a texture owns and the array.
void FreeGlyphs(GLYPH** glyphs, int count) {
    if (glyphs == nullptr) return;
    for (int i = 0; i < count; ++i) {
        // Only uncached glyphs are ever stored; a cached one would belong to its keeper.
        if (glyphs[i] != nullptr && glyphs[i]->index == nullptr) _gk_unload_glyph(glyphs[i]);
    }
    free(glyphs);
}

// The quad a glyph's display list draws, with its texture rectangle at atlas texel (x, y).
// Texture coordinates are worked out in double precision and kept as floats, as the lists
// pass them.
void SetQuad(GK_GLYPH_QUAD& q, const GLYPH& g, size_t x, size_t y, int atlasW, int atlasH) {
    const double s0 = static_cast<double>(x) / atlasW;
    const double ds = static_cast<double>(g.width) / atlasW;
    const double t0 = static_cast<double>(y) / atlasH;
    const double dt = static_cast<double>(g.height) / atlasH;
    q.x0 = g.left;
    q.y0 = -g.top;
    q.x1 = g.left + g.width;
    q.y1 = g.height - g.top;
    q.s0 = static_cast<float>(s0);
    q.t0 = static_cast<float>(t0);
    q.s1 = static_cast<float>(s0 + ds);
    q.t1 = static_cast<float>(t0 + dt);
    q.advance_x = g.advance_x / 64.0;
    q.advance_y = -g.advance_y / 64.0;
    q.drawn = g.width > 0 && g.height > 0;
}

bool IsUploaded(const GLYPH_TEXTURE* texture) {
    return texture->texture_id != 0 && texture->texture_id != GK_TEXTURE_NOT_SENT;
}

// A texture may be made for codes near the int limits (where none has a glyph).
int64_t LastCode(const GLYPH_TEXTURE* texture) {
    return static_cast<int64_t>(texture->first_code) + texture->count - 1;
}

// Calls the lists of the bytes that name one of the texture's glyphs; the list base must
// already be list_base - first_code. Other bytes would name lists of another texture (or none),
// so they are left out: they draw nothing and do not move the pen.
void CallGlyphLists(const GLYPH_TEXTURE* texture, const char* text) {
    const size_t length = strlen(text);
    if (length == 0) return;
    const int64_t first = texture->first_code;
    const int64_t last = LastCode(texture);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);

    size_t clean = 0;
    while (clean < length && bytes[clean] >= first && bytes[clean] <= last) ++clean;
    if (clean == length) {
        glCallLists(static_cast<GLsizei>(length), GL_UNSIGNED_BYTE, bytes);
        return;
    }
    // The pen carries over between calls, so the filtered text goes out in chunks.
    unsigned char chunk[256];
    size_t filled = 0;
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] < first || bytes[i] > last) continue;
        chunk[filled++] = bytes[i];
        if (filled == sizeof(chunk)) {
            glCallLists(static_cast<GLsizei>(filled), GL_UNSIGNED_BYTE, chunk);
            filled = 0;
        }
    }
    if (filled > 0) glCallLists(static_cast<GLsizei>(filled), GL_UNSIGNED_BYTE, chunk);
}

int ScreenWidth() { return gfx_driver != nullptr ? SCREEN_W : 0; }
int ScreenHeight() { return gfx_driver != nullptr ? SCREEN_H : 0; }

// Reading state back is cheap here, while setting it is not even when nothing changes: a
// matrix pushed, loaded and popped, or a current colour given again, makes the driver derive its
// transform and vertex state anew before the next primitive. So a line sets its projection and
// colour only where they differ from what it needs.

// The projection matrix a line sets for a screen size, as this OpenGL computed it: kept from a
// line drawn at that size, so that it is bit for bit what the set-up calls give.
struct LineProjection {
    bool known = false;
    int width = 0;
    int height = 0;
    GLfloat matrix[16] = {};
};
LineProjection lineProjection;

bool LineProjectionKnown(int w, int h) {
    return lineProjection.known && lineProjection.width == w && lineProjection.height == h;
}

// Right after the line's projection was set and executed.
void RememberLineProjection(int w, int h) {
    glGetFloatv(GL_PROJECTION_MATRIX, lineProjection.matrix);
    lineProjection.width = w;
    lineProjection.height = h;
    lineProjection.known = true;
}

bool ProjectionIsTheLines(int w, int h) {
    if (!LineProjectionKnown(w, h)) return false;
    GLfloat current[16];
    glGetFloatv(GL_PROJECTION_MATRIX, current);
    return memcmp(current, lineProjection.matrix, sizeof current) == 0;
}

bool CurrentColorIs(const GLfloat rgba[4]) {
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    return memcmp(current, rgba, sizeof current) == 0;
}

// While a display list is being compiled nothing may be left out: state read now says nothing
// about where the list will be called.
bool CompilingList() {
    GLint list = 0;
    glGetIntegerv(GL_LIST_INDEX, &list);
    return list != 0;
}

}  // namespace

bool _gk_rend_is_alive(const GLYPH_REND* rend) {
    if (rend == nullptr) return false;
    for (const GLYPH_REND* r = first_renderer; r != nullptr; r = r->next) {
        if (r == rend) return true;
    }
    return false;
}

GkAtlasLayout _gk_atlas_layout(GLYPH* const* glyphs, int count, int max_side) {
    GkAtlasLayout layout{};
    if (count <= 0 || max_side <= 0) return layout;

    uint64_t sumw = 0;
    int maxh = 0;
    for (int i = 0; i < count; ++i) {
        sumw += static_cast<uint64_t>(GlyphWidth(glyphs[i]));
        if (GlyphHeight(glyphs[i]) > maxh) maxh = GlyphHeight(glyphs[i]);
    }

    uint64_t width = NextPowerOfTwo(sumw);
    uint64_t height = NextPowerOfTwo(static_cast<uint64_t>(maxh));
    uint64_t best = Distance(width, height);
    int rows = 0;

    for (int j = 1; count / j > 9; ++j) {
        const uint64_t total = static_cast<uint64_t>(j) * static_cast<uint64_t>(maxh);
        const int perRow = count / j + 1;
        uint64_t maxw = 0;
        for (int start = 0; start < count; start += perRow) {
            uint64_t rowWidth = 0;
            const int end = start + perRow < count ? start + perRow : count;
            for (int i = start; i < end; ++i) rowWidth += static_cast<uint64_t>(GlyphWidth(glyphs[i]));
            if (rowWidth > maxw) maxw = rowWidth;
        }
        // Further rows would only make the atlas taller than wide.
        if (total / 2 > maxw) break;
        const uint64_t w = NextPowerOfTwo(maxw);
        const uint64_t h = NextPowerOfTwo(total);
        if (w == 0 || h == 0) continue;
        // Strictly better only: on a tie the earlier, shorter layout stays.
        if (Distance(w, h) < best) {
            width = w;
            height = h;
            rows = j;
            best = Distance(w, h);
        }
    }

    if (rows > 0) {
        layout.rows = rows;
        layout.glyphs_per_row = count / rows + 1;
    } else {
        layout.rows = 1;
        layout.glyphs_per_row = count;
    }
    layout.row_height = maxh;
    const uint64_t side = static_cast<uint64_t>(max_side);
    // width * height must also fit the int texel count and the address space.
    layout.ok = width != 0 && height != 0 && width <= side && height <= side &&
                width * height <= static_cast<uint64_t>(INT32_MAX) &&
                width * height <= static_cast<uint64_t>(SIZE_MAX);
    if (layout.ok) {
        layout.width = static_cast<int>(width);
        layout.height = static_cast<int>(height);
    }
    return layout;
}

GLYPH_TEXTURE* _gk_glyphs_to_texture(GLYPH_REND* rend, GLYPH** glyphs, int count, int first,
                                     int max_side) {
    if (glyphs == nullptr) return nullptr;
    const GkAtlasLayout layout = _gk_atlas_layout(glyphs, count, max_side);
    if (!layout.ok) {
        FreeGlyphs(glyphs, count);
        return nullptr;
    }
    GLYPH_TEXTURE* texture = static_cast<GLYPH_TEXTURE*>(_gk_malloc(sizeof(GLYPH_TEXTURE)));
    const size_t texelBytes = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
    unsigned char* texels = static_cast<unsigned char*>(_gk_calloc(texelBytes, 1));
    GK_GLYPH_QUAD* quads =
        static_cast<GK_GLYPH_QUAD*>(_gk_calloc(static_cast<size_t>(count), sizeof(GK_GLYPH_QUAD)));
    if (texture == nullptr || texels == nullptr || quads == nullptr) {
        free(texture);
        free(texels);
        free(quads);
        FreeGlyphs(glyphs, count);
        return nullptr;
    }
    texture->texture_id = GK_TEXTURE_NOT_SENT;
    texture->list_base = 0;
    texture->first_code = first;
    texture->count = count;
    texture->glyphs = glyphs;
    texture->texels = texels;
    texture->width = layout.width;
    texture->height = layout.height;
    texture->rows = layout.rows;
    texture->glyphs_per_row = layout.glyphs_per_row;
    texture->row_height = layout.row_height;
    texture->texel_bytes = static_cast<int>(texelBytes);
    texture->rend = rend;
    texture->quads = quads;

    const size_t stride = static_cast<size_t>(layout.width);
    for (int r = 0; r < layout.rows; ++r) {
        size_t x = 0;
        const size_t top = static_cast<size_t>(r) * static_cast<size_t>(layout.row_height);
        const int start = r * layout.glyphs_per_row;
        for (int i = start; i < count && i < start + layout.glyphs_per_row; ++i) {
            const GLYPH* g = glyphs[i];
            if (g == nullptr) continue;
            SetQuad(quads[i], *g, x, top, layout.width, layout.height);
            if (g->bmp != nullptr) {
                const unsigned char* coverage = g->bmp + 1;  // behind the format byte
                for (int row = 0; row < g->height; ++row) {
                    memcpy(texels + (top + static_cast<size_t>(row)) * stride + x,
                           coverage + static_cast<size_t>(row) * g->width, g->width);
                }
            }
            x += g->width;
        }
    }
    return texture;
}

bool _gk_create_display_lists(GLYPH_TEXTURE* texture) {
    const GLuint base = glGenLists(texture->count);
    if (base == 0) return false;
    texture->list_base = static_cast<int>(base);

    const double atlasW = texture->width;
    const double atlasH = texture->height;
    int x = 0;
    int y = 0;
    int rowEnd = texture->glyphs_per_row;
    for (int i = 0; i < texture->count; ++i) {
        if (i >= rowEnd) {
            x = 0;
            y += texture->row_height;
            rowEnd += texture->glyphs_per_row;
        }
        const GLYPH* g = texture->glyphs[i];
        glNewList(base + static_cast<GLuint>(i), GL_COMPILE);
        if (g != nullptr) {
            const double s0 = x / atlasW;
            const double ds = g->width / atlasW;
            const double t0 = y / atlasH;
            const double dt = g->height / atlasH;
            glTranslated(g->left, -g->top, 0);
            glBegin(GL_QUADS);
            glTexCoord2f(static_cast<float>(s0), static_cast<float>(t0 + dt));
            glVertex2i(0, g->height);
            glTexCoord2f(static_cast<float>(s0 + ds), static_cast<float>(t0 + dt));
            glVertex2i(g->width, g->height);
            glTexCoord2f(static_cast<float>(s0 + ds), static_cast<float>(t0));
            glVertex2i(g->width, 0);
            glTexCoord2f(static_cast<float>(s0), static_cast<float>(t0));
            glVertex2i(0, 0);
            glEnd();
            glTranslated(-g->left + g->advance_x / 64.0, g->top - g->advance_y / 64.0, 0);
            x += g->width;
        }
        glEndList();
    }
    return true;
}

GLYPH_TEXTURE* gk_create_texture(GLYPH_REND* rend, int first, int count) {
    if (count <= 0) return nullptr;
    GLYPH** glyphs = static_cast<GLYPH**>(_gk_calloc(static_cast<size_t>(count), sizeof(GLYPH*)));
    if (glyphs == nullptr) return nullptr;
    for (int i = 0; i < count; ++i) {
        const int64_t code = static_cast<int64_t>(first) + i;
        if (code < 1 || code > GK_MAX_CODE || rend == nullptr || rend->face == nullptr) continue;
        GLYPH* g = _gk_rend_obtain_glyph(rend, static_cast<uint32_t>(code));
        // A kept glyph may be evicted by its keeper at any time; the texture keeps a copy.
        if (g != nullptr && g->index != nullptr) g = CopyGlyph(g);
        glyphs[i] = g;
    }
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    GLYPH_TEXTURE* texture = _gk_glyphs_to_texture(rend, glyphs, count, first, maxSide);
    if (texture == nullptr) return nullptr;
    if (!_gk_create_display_lists(texture)) {
        gk_destroy_texture(texture);
        return nullptr;
    }
    return texture;
}

unsigned int _gk_load_texture(const unsigned char* texels, int width, int height) {
    if (texels == nullptr || width <= 0 || height <= 0) return 0;
    BITMAP* bitmap = create_bitmap_ex(32, width, height);
    if (bitmap == nullptr) return 0;
    const unsigned char* source = texels;
    for (int row = 0; row < height; ++row) {
        const uintptr_t line = bmp_write_line(bitmap, row);
        for (int column = 0; column < width; ++column) {
            bmp_write32(line + static_cast<uintptr_t>(column) * 4, makeacol32(255, 255, 255, *source++));
        }
    }
    bmp_unwrite_line(bitmap);
    // Keep the caller's binding: the upload binds the new texture.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint name = 0;
    {
        // Row lengths or skips left set by other code would bend the atlas or read past the
        // bitmap's rows.
        const ol::TightPixelStore unpacking;
        name = allegro_gl_make_texture_ex(AGL_TEXTURE_HAS_ALPHA, bitmap, GL_RGBA8);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    destroy_bitmap(bitmap);
    return name;
}

void gk_send_texture_to_gpu(GLYPH_TEXTURE* texture) {
    if (IsUploaded(texture)) {
        glDeleteTextures(1, &texture->texture_id);
        texture->texture_id = GK_TEXTURE_NOT_SENT;
    }
    const unsigned int name = _gk_load_texture(texture->texels, texture->width, texture->height);
    texture->texture_id = name != 0 ? name : GK_TEXTURE_NOT_SENT;
}

void gk_unload_texture_from_gpu(GLYPH_TEXTURE* texture) {
    if (IsUploaded(texture)) glDeleteTextures(1, &texture->texture_id);
    texture->texture_id = 0;
}

void gk_destroy_texture(GLYPH_TEXTURE* texture) {
    if (texture == nullptr) return;
    if (IsUploaded(texture)) {
        glDeleteTextures(1, &texture->texture_id);
        texture->texture_id = 0;
    }
    if (texture->list_base != 0) glDeleteLists(static_cast<GLuint>(texture->list_base), texture->count);
    FreeGlyphs(texture->glyphs, texture->count);
    free(texture->texels);
    free(texture->quads);
    free(texture);
}

void _gk_set_orthographic_projection() {
    const int w = ScreenWidth();
    const int h = ScreenHeight();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1000);
    glScalef(1, -1, 1);
    glTranslatef(0, static_cast<float>(-h), 0);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
}

void _gk_reset_projection() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void _gk_render_display_list(const GLYPH_TEXTURE* texture, const char* text) {
    if (text == nullptr || texture->list_base == 0) return;
    glPushAttrib(GL_LIST_BIT);
    // Wide, as list names wrap around: the first code may lie anywhere in the int range.
    glListBase(static_cast<GLuint>(static_cast<int64_t>(texture->list_base) - texture->first_code));
    CallGlyphLists(texture, text);
    glPopAttrib();
}

void _gk_render_quads(const GLYPH_TEXTURE* texture, const char* text, double x, double y) {
    if (text == nullptr || texture->quads == nullptr) return;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    const int64_t first = texture->first_code;
    const int64_t last = LastCode(texture);
    double penX = x;
    double penY = y;
    bool begun = false;
    for (; *bytes != 0; ++bytes) {
        // Bytes outside the texture's codes draw nothing and do not move the pen.
        if (*bytes < first || *bytes > last) continue;
        const GK_GLYPH_QUAD& q = texture->quads[*bytes - first];
        if (q.drawn) {
            if (!begun) {
                glBegin(GL_QUADS);
                begun = true;
            }
            glTexCoord2f(q.s0, q.t1);
            glVertex2d(penX + q.x0, penY + q.y1);
            glTexCoord2f(q.s1, q.t1);
            glVertex2d(penX + q.x1, penY + q.y1);
            glTexCoord2f(q.s1, q.t0);
            glVertex2d(penX + q.x1, penY + q.y0);
            glTexCoord2f(q.s0, q.t0);
            glVertex2d(penX + q.x0, penY + q.y0);
        }
        penX += q.advance_x;
        penY += q.advance_y;
    }
    if (begun) glEnd();
}

void gk_render_line_gl_utf8(GLYPH_TEXTURE* texture, const char* text, int x, int y) {
    if (text == nullptr || texture->list_base == 0) return;
    // Without a screen there is no projection to draw into.
    if (ScreenWidth() <= 0 || ScreenHeight() <= 0) return;
    // A renderer freed under the texture (its library cleaned up) leaves no colour to draw in.
    if (!_gk_rend_is_alive(texture->rend)) return;
    if (texture->texture_id == GK_TEXTURE_NOT_SENT) {
        gk_send_texture_to_gpu(texture);
        if (texture->texture_id == GK_TEXTURE_NOT_SENT) return;
    }

    const int w = ScreenWidth();
    const int h = ScreenHeight();
    const bool compiling = CompilingList();
    const bool setProjection = compiling || !ProjectionIsTheLines(w, h);
    if (setProjection) {
        _gk_set_orthographic_projection();
        if (!compiling && !LineProjectionKnown(w, h)) RememberLineProjection(w, h);
    } else {
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_DEPTH_TEST);
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->texture_id);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const uint32_t color = texture->rend->text_alpha_color;
    const GLfloat rgba[4] = {static_cast<float>((color >> 16) & 255) / 255.0f,
                             static_cast<float>((color >> 8) & 255) / 255.0f,
                             static_cast<float>(color & 255) / 255.0f,
                             static_cast<float>((color >> 24) & 255) / 255.0f};
    if (compiling || !CurrentColorIs(rgba)) glColor4fv(rgba);
    // The picture of the glyphs' display lists in one batch: a list per glyph costs a draw and
    // two matrix changes each, several times slower than the quads of a line sent together.
    _gk_render_quads(texture, text, x, y);

    if (setProjection) _gk_reset_projection();
}
