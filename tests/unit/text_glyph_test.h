/*
 * Renders glyphs with plain FreeType and collects the library's own messages and bitmaps, so that
 * a test can compare the two sides. FreeTypeRender opens a font, loads and renders one character
 * and copies the result into a Reference, while Coverage takes the pixels of a GLYPH in the same
 * form, one byte each, row by row. Recorder and Messages share one static list, so only one
 * Recorder should be alive at a time.
 */
#pragma once
// Shared pieces of the glyph renderer's tests: font files, a message recorder and a
// reference rendering made with FreeType alone.
#include "TestSupport.h"
#include "glyph_internal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gkt {

inline const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kLiberation = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

inline std::string Fixture(const std::string& name) { return olt::SourceDir() + "/tests/fixtures/fonts/" + name; }

// Every message the library sends while a Recorder is alive.
inline std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
}

struct Recorder {
    Recorder() {
        Messages().clear();
        // The callback captures nothing, which lets it convert to a plain function pointer; it
        // therefore reaches the list through Messages().
        gk_set_messenger([](const char* text) { Messages().push_back(text); });
    }
    ~Recorder() { gk_set_messenger(nullptr); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(Messages());
        return out;
    }
};

// The picture FreeType itself gives for one character, decoded to one byte a pixel.
struct Reference {
    bool ok = false;
    unsigned width = 0, rows = 0;
    int left = 0, top = 0;
    long advance_x = 0, advance_y = 0;
    std::vector<uint8_t> coverage;
};

// ok stays false when FreeType, the font, the load or the render fails. A character the font lacks
// has index 0, so its missing-glyph picture comes back with ok true.
inline Reference FreeTypeRender(const char* path, uint32_t code, int hsize, int vsize, int load_flags,
                                int render_mode, const FT_Matrix* matrix = nullptr) {
    Reference ref;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) return ref;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path, 0, &face) == 0) {
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 640 asks for 10 pixels.
        FT_Set_Char_Size(face, hsize, vsize, 72, 72);
        FT_Matrix m;
        if (matrix) m = *matrix;
        FT_Set_Transform(face, matrix ? &m : nullptr, nullptr);
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), load_flags) == 0 &&
            FT_Render_Glyph(face->glyph, static_cast<FT_Render_Mode>(render_mode)) == 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            ref.ok = true;
            ref.width = b.width;
            ref.rows = b.rows;
            ref.left = face->glyph->bitmap_left;
            ref.top = face->glyph->bitmap_top;
            ref.advance_x = face->glyph->advance.x;
            ref.advance_y = face->glyph->advance.y;
            for (unsigned y = 0; y < b.rows; ++y)
                for (unsigned x = 0; x < b.width; ++x) {
                    // Rows are pitch bytes apart, which may exceed the width. In mono bitmaps the
                    // highest bit is leftmost: x = 10 reads byte 1, shifted right by 5.
                    const unsigned char* row = b.buffer + y * b.pitch;
                    if (b.pixel_mode == FT_PIXEL_MODE_MONO)
                        ref.coverage.push_back(((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0);
                    else
                        ref.coverage.push_back(row[x]);
                }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ref;
}

inline std::vector<uint8_t> Coverage(const GLYPH* g) {
    if (!g->bmp) return {};
    // The pixels start one byte into bmp, so the copy skips that byte.
    return std::vector<uint8_t>(g->bmp + 1, g->bmp + 1 + static_cast<size_t>(g->width) * g->height);
}

}  // namespace gkt
