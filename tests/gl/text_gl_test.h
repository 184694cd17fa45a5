#pragma once
// Shared pieces of the text drawing tests: GL feedback capture of drawn polygons, FreeType's own
// metrics for a character, and a glyph-message counter.
#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "glyph.h"

namespace txt {

inline std::string ArialPath() { return olt::BinDir() + "/Fonts/arial.ttf"; }

// One vertex as GL_3D_COLOR_TEXTURE feedback gives it, with y turned back into screen rows
// (y downward from the top of a screen `screenH` high).
struct Vertex {
    float x, y, z;
    float r, g, b, a;
    float s, t;
};

// A drawn polygon: its vertices in order.
using Polygon = std::vector<Vertex>;

// Runs draw in feedback mode and returns the polygons of non-zero area it produced.
inline std::vector<Polygon> Capture(const std::function<void()>& draw, int screenH = 768) {
    std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<Polygon> polygons;
    const int per = 3 + 4 + 4;
    auto vertexAt = [&](GLint k) {
        Vertex v;
        v.x = buffer[k];
        v.y = static_cast<float>(screenH) - buffer[k + 1];
        v.z = buffer[k + 2];
        v.r = buffer[k + 3];
        v.g = buffer[k + 4];
        v.b = buffer[k + 5];
        v.a = buffer[k + 6];
        const float q = buffer[k + 10] != 0.0f ? buffer[k + 10] : 1.0f;
        v.s = buffer[k + 7] / q;
        v.t = buffer[k + 8] / q;
        return v;
    };
    for (GLint k = 0; k < used;) {
        const GLint token = static_cast<GLint>(buffer[k++]);
        if (token == GL_POLYGON_TOKEN) {
            const GLint n = static_cast<GLint>(buffer[k++]);
            Polygon p;
            for (GLint i = 0; i < n; ++i, k += per) p.push_back(vertexAt(k));
            double area = 0;
            for (size_t i = 0; i < p.size(); ++i) {
                const Vertex& a = p[i];
                const Vertex& b = p[(i + 1) % p.size()];
                area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            }
            if (std::fabs(area) > 1e-6) polygons.push_back(p);
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            k += per;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            k += 2 * per;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            k += 1;
        } else {
            break;
        }
    }
    return polygons;
}

// The screen box and texture box of a drawn glyph quad (one polygon of four corners, or two
// triangles of one quad merged).
struct Box {
    float x0, y0, x1, y1;  // screen, y down
    float s0, t0, s1, t1;  // texture
    Vertex first;
};

inline std::vector<Box> Boxes(const std::vector<Polygon>& polygons) {
    std::vector<Box> boxes;
    for (const Polygon& p : polygons) {
        Box b{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f, p.front()};
        for (const Vertex& v : p) {
            b.x0 = std::fmin(b.x0, v.x);
            b.y0 = std::fmin(b.y0, v.y);
            b.x1 = std::fmax(b.x1, v.x);
            b.y1 = std::fmax(b.y1, v.y);
            b.s0 = std::fmin(b.s0, v.s);
            b.t0 = std::fmin(b.t0, v.t);
            b.s1 = std::fmax(b.s1, v.s);
            b.t1 = std::fmax(b.t1, v.t);
        }
        // A quad split into triangles gives two polygons with one box.
        if (!boxes.empty() && p.size() == 3) {
            Box& last = boxes.back();
            if (last.x0 == b.x0 && last.y0 == b.y0 && last.x1 == b.x1 && last.y1 == b.y1) continue;
        }
        boxes.push_back(b);
    }
    return boxes;
}

// FreeType's own rendering of one character at a pixel size, with the load flags the text
// object's renderers use (no embedded bitmaps, default hinting, 8-bit coverage).
struct FtGlyph {
    bool ok = false;
    int left = 0, top = 0, width = 0, rows = 0;
    long advanceX = 0;  // 26.6
    long ascender = 0;  // 26.6, of the size
    std::vector<uint8_t> coverage;
};

inline FtGlyph FreeTypeGlyph(const std::string& path, int sizePixels, uint32_t code) {
    FtGlyph g;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return g;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) == 0) {
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        FT_Set_Char_Size(face, sizePixels * 64, sizePixels * 64, 72, 72);
        g.ascender = face->size->metrics.ascender;
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_BITMAP) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            g.ok = true;
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.width = static_cast<int>(b.width);
            g.rows = static_cast<int>(b.rows);
            g.advanceX = face->glyph->advance.x;
            for (int y = 0; y < g.rows; ++y) {
                for (int x = 0; x < g.width; ++x) g.coverage.push_back(b.buffer[y * b.pitch + x]);
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return g;
}

inline int AscenderPixels(const FtGlyph& g) { return static_cast<int>((g.ascender + 63) >> 6); }

// Counts the glyphs the library renders while it is alive.
struct RenderCounter {
    static int& Count() {
        static int count = 0;
        return count;
    }
    RenderCounter() {
        Count() = 0;
        gk_set_messenger([](const char* text) {
            if (std::string(text).find("rendering character") != std::string::npos) ++Count();
        });
    }
    ~RenderCounter() { gk_set_messenger(nullptr); }
    int Take() {
        const int n = Count();
        Count() = 0;
        return n;
    }
};

inline int GetInt(GLenum what) {
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
}

}  // namespace txt
