// Renderers: defaults, settings, the glyph work-out against FreeType's own rendering, and the
// fallbacks for missing and failing characters.
#include "text_glyph_test.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using gkt::Fixture;
using gkt::kDejaVu;
using gkt::kLiberation;
using gkt::Recorder;

namespace {

// An uncached glyph, released when the test is done with it.
struct Owned {
    GLYPH* g;
    explicit Owned(GLYPH* glyph) : g(glyph) {}
    ~Owned() { _gk_unload_glyph(g); }
    // A copy would release the same glyph a second time.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

}  // namespace

TEST(GlyphRenderer, NewRendererDefaults) {
    Recorder rec;
    GLYPH_FACE* face = gk_load_face_from_file(kDejaVu, 0);
    ASSERT_NE(face, nullptr);
    rec.Take();
    GLYPH_REND* r = gk_create_renderer(face, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"[glyph] glyph renderer created\n"});
    EXPECT_EQ(r->face, face);
    EXPECT_EQ(r->face_id, 1);
    EXPECT_EQ(r->index, nullptr);
    EXPECT_NE(r->size, nullptr);
    // Each renderer has a FreeType size object of its own, so setting one renderer's size cannot
    // change the face or another renderer.
    EXPECT_NE(r->size, face->size);  // its own size object
    EXPECT_EQ(r->hinting_flags, 0);
    EXPECT_EQ(r->target_flags, 0);
    EXPECT_EQ(r->load_flags, 8);
    EXPECT_EQ(r->render_mode, 0);
    // Sizes are held in 1/64 pixel: 16 * 64 = 1024.
    EXPECT_EQ(r->hsize, 1024);
    EXPECT_EQ(r->vsize, 1024);
    EXPECT_EQ(r->undefined_char, 63u);
    EXPECT_EQ(r->error_char, 0u);
    EXPECT_EQ(r->transform, 0);
    // Matrix values are 16.16 fixed point, so 65536 is 1.0 and this is the identity matrix.
    EXPECT_EQ(r->matrix.xx, 65536);
    EXPECT_EQ(r->matrix.xy, 0);
    EXPECT_EQ(r->matrix.yx, 0);
    EXPECT_EQ(r->matrix.yy, 65536);
    // Alpha is in the top byte and starts fully opaque. For the back colour -1 means that none is
    // set.
    EXPECT_EQ(gk_rend_get_text_alpha_color(r), 0xFF0000FFu);
    EXPECT_EQ(gk_rend_get_back_color(r), -1);
    EXPECT_EQ(face->first_rend, r);
    EXPECT_EQ(gk_bytes_allocated(), 44 + 136);

    // Metrics are those of a 16 x 16 pixel size at 72 dpi.
    FT_Set_Char_Size(face->face, 1024, 1024, 72, 72);  // the face's default size, not the renderer's
    const FT_Size_Metrics& m = face->face->size->metrics;
    EXPECT_EQ(gk_rend_ascender(r), m.ascender);
    EXPECT_EQ(gk_rend_descender(r), m.descender);
    EXPECT_EQ(gk_rend_spacing(r), m.height);
    EXPECT_EQ(gk_rend_height(r), m.ascender - m.descender);
    // Pixel values are rounded up, toward plus infinity also below zero: a descender of -3.2
    // pixels becomes -3.
    EXPECT_EQ(gk_rend_ascender_pixels(r), static_cast<int>(std::ceil(m.ascender / 64.0)));
    EXPECT_EQ(gk_rend_descender_pixels(r), static_cast<int>(std::ceil(m.descender / 64.0)));
    EXPECT_EQ(gk_rend_spacing_pixels(r), static_cast<int>(std::ceil(m.height / 64.0)));
    // The height is the difference of the two rounded values, not the rounded height. With 14.9
    // and -3.2 that is 15 + 3 = 18, while 18.1 rounded up would be 19.
    EXPECT_EQ(gk_rend_height_pixels(r), gk_rend_ascender_pixels(r) - gk_rend_descender_pixels(r));

    gk_done_renderer(r);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"[glyph] glyph renderer destroyed\n"});
    // Destroying the renderer unlinks it from the face and gives back its 136 bytes; the face's 44
    // remain.
    EXPECT_EQ(face->first_rend, nullptr);
    EXPECT_EQ(gk_bytes_allocated(), 44);
}

// Slants from -45 to 45 degrees are accepted, and others are refused with 0. The rows run on one
// renderer, so each refused row still expects the values of the row before it.
TEST(GlyphRenderer, ItalicSlantValues) {
    GLYPH_REND* r = gk_create_renderer(nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    const struct {
        int degrees;
        int taken;
        FT_Fixed xy;
        int transform;
    } table[] = {
        {30, 1, 46340, 1}, {46, 0, 46340, 1}, {-46, 0, 46340, 1}, {45, 1, 65536, 1},
        {-30, 1, -46340, 1}, {-45, 1, -65536, 1}, {0, 1, -65536, 0},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.degrees);
        EXPECT_EQ(gk_rend_set_italic(r, t.degrees), t.taken);
        // With no slant and no angle the transform is switched off and the matrix is not worked
        // out again. That is why the last row still expects -65536 from the slant of -45.
        EXPECT_EQ(r->transform, t.transform);
        EXPECT_EQ(r->matrix.xy, t.xy);  // a plain slant: no angle
        EXPECT_EQ(r->matrix.xx, 65536);
        EXPECT_EQ(r->matrix.yx, 0);
        EXPECT_EQ(r->matrix.yy, 65536);
    }
    EXPECT_EQ(gk_rend_set_italic(nullptr, 10), 0);
}

// Angle and slant feed one matrix, so changing either has to combine it with the other's current
// value.
TEST(GlyphRenderer, AngleRotatesTheSlantAndRefusesNonFiniteValues) {
    GLYPH_REND* r = gk_create_renderer(nullptr, nullptr);
    ASSERT_EQ(gk_rend_set_angle(r, M_PI / 2), 1);
    EXPECT_EQ(r->transform, 1);
    // A quarter turn has cosine 0 and sine 1, which gives the matrix [0 -1; 1 0] in 16.16 values.
    EXPECT_EQ(r->matrix.xx, 0);
    EXPECT_EQ(r->matrix.xy, -65536);
    EXPECT_EQ(r->matrix.yx, 65536);
    EXPECT_EQ(r->matrix.yy, 0);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(gk_rend_set_angle(r, bad), 0);
        // The old angle has to stay stored, not just the old matrix, since a later change of slant
        // uses it again.
        EXPECT_EQ(r->angle, M_PI / 2);
        EXPECT_EQ(r->matrix.xy, -65536);
    }
    gk_rend_set_italic(r, 45);
    // R x S with S = [1 1; 0 1]: the slant's shear turns with the glyph.
    EXPECT_EQ(r->matrix.xx, 0);
    EXPECT_EQ(r->matrix.xy, -65536);
    EXPECT_EQ(r->matrix.yx, 65536);
    // The order of the product matters: R x S gives [0 -1; 1 1], while S x R would give [1 -1; 1
    // 0] and fail on xx and yy.
    EXPECT_EQ(r->matrix.yy, 65536);
    gk_rend_set_angle(r, 0);
    gk_rend_set_italic(r, 0);
    // The transform goes off only now that both are 0; either one alone would keep it on.
    EXPECT_EQ(r->transform, 0);
}

TEST(GlyphRenderer, HintingAndAntialiasingFlags) {
    GLYPH_REND* r = gk_create_renderer(nullptr, nullptr);
    struct Step {
        void (*set)(GLYPH_REND*);
        int hinting, target, mode, load;
    };
    // The steps build on each other: a hinting call leaves the antialiasing values alone and the
    // other way round. load_flags is 8 combined with the other two flag fields, such as 8 + 32 +
    // 131072 = 131112 in the third step.
    const Step steps[] = {
        {gk_rend_set_hinting_off, 2, 0, 0, 10},
        {gk_rend_set_antialiasing_off, 2, 131072, 2, 131082},
        {gk_rend_set_hinting_force_autohint, 32, 131072, 2, 131112},
        {gk_rend_set_hinting_no_autohint, 32768, 131072, 2, 163848},
        {gk_rend_set_antialiasing_on, 32768, 0, 0, 32776},
        {gk_rend_set_hinting_default, 0, 0, 0, 8},
    };
    for (const Step& s : steps) {
        s.set(r);
        EXPECT_EQ(r->hinting_flags, s.hinting);
        EXPECT_EQ(r->target_flags, s.target);
        EXPECT_EQ(r->render_mode, s.mode);
        EXPECT_EQ(r->load_flags, s.load);
    }
}

TEST(GlyphRenderer, SizeIsSetOrRefused) {
    Recorder rec;
    GLYPH_FACE* face = gk_load_face_from_file(kLiberation, 0);
    GLYPH_REND* r = gk_create_renderer(face, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(gk_rend_set_size_pixels(r, 20, 30), 1);
    // 20 * 64 = 1280 and 30 * 64 = 1920. Different values for the two directions would show a
    // swap.
    EXPECT_EQ(r->hsize, 1280);
    EXPECT_EQ(r->vsize, 1920);
    EXPECT_EQ(r->size->metrics.x_ppem, 20);
    EXPECT_EQ(r->size->metrics.y_ppem, 30);
    const int spacing = gk_rend_spacing(r);
    rec.Take();

    // FreeType's own limit, then sizes whose 26.6 value would not fit an int.
    EXPECT_EQ(gk_rend_set_size_pixels(r, 70000, 16), 0);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{
                              "[glyph] Error: gk_rend_set_size_sublixel(): Can't set font size to 70000.000x16.000 pixels\n"});
    // INT_MAX / 64 + 1 is 33554432, and times 64 that is 2147483648, one more than an int holds.
    // The next line goes past the lower end in the same way.
    EXPECT_EQ(gk_rend_set_size_pixels(r, INT_MAX / 64 + 1, 16), 0);
    EXPECT_EQ(gk_rend_set_size_pixels(r, 16, INT_MIN / 64 - 1), 0);
    // A refused size leaves the last accepted size and its metrics in force.
    EXPECT_EQ(r->hsize, 1280);
    EXPECT_EQ(r->vsize, 1920);
    EXPECT_EQ(gk_rend_spacing(r), spacing);

    // Two renderers of one face keep their own sizes.
    GLYPH_REND* other = gk_create_renderer(face, nullptr);
    gk_rend_set_size_pixels(other, 8, 8);
    // Both glyphs come from the same face, one worked out after the other, at 30 and 8 pixels
    // high. Each call has to switch to its own renderer's size first.
    Owned big(_gk_rend_workout(r, 'H'));
    Owned small(_gk_rend_workout(other, 'H'));
    ASSERT_TRUE(big.g && small.g);
    EXPECT_GT(big.g->height, small.g->height);

    // Without a face there is nothing to size, so the call returns 0.
    EXPECT_EQ(gk_rend_set_size_pixels(gk_create_renderer(nullptr, nullptr), 10, 10), 0);
}

TEST(GlyphRenderer, ColoursAndFallbackCodes) {
    GLYPH_REND* r = gk_create_renderer(nullptr, nullptr);
    // Each component is cut to its low eight bits, so 0x112 becomes 0x12. Setting the colour keeps
    // the alpha.
    gk_rend_set_text_color_rgb(r, 0x112, 0x34, 0x56);
    EXPECT_EQ(gk_rend_get_text_alpha_color(r), 0xFF123456u);
    gk_rend_set_text_alpha(r, 0x180);
    EXPECT_EQ(gk_rend_get_text_alpha(r), 0x80);
    // Only the low 24 bits are taken, which gives 0xABCDEF, and the alpha of 0x80 set before
    // stays.
    gk_rend_set_text_color_combined(r, 0x7ABCDEF);
    EXPECT_EQ(gk_rend_get_text_color(r), 0xABCDEF);
    EXPECT_EQ(gk_rend_get_text_alpha_color(r), 0x80ABCDEFu);
    gk_rend_set_back_color(r, 0x1FFEEDD);
    EXPECT_EQ(gk_rend_get_back_color(r), 0xFFEEDD);
    // Negative values all mean "no back colour" and are stored as -1.
    gk_rend_set_back_color(r, -7);
    EXPECT_EQ(gk_rend_get_back_color(r), -1);
    EXPECT_EQ(gk_rend_get_text_alpha_color(nullptr), 0u);
    EXPECT_EQ(gk_rend_get_text_color(nullptr), 0);
    EXPECT_EQ(gk_rend_get_back_color(nullptr), -1);

    gk_rend_set_undefined_char(r, 0x10FFFF);
    EXPECT_EQ(r->undefined_char, 0x10FFFFu);
    // A code above 0x10FFFF is not kept and does not leave the old one either: it becomes 0, which
    // switches the fallback off.
    gk_rend_set_undefined_char(r, 0x110000);
    EXPECT_EQ(r->undefined_char, 0u);
    gk_rend_set_error_char(r, 'x');
    EXPECT_EQ(r->error_char, static_cast<uint32_t>('x'));
    gk_rend_set_error_char(r, 0xFFFFFFFF);
    EXPECT_EQ(r->error_char, 0u);
}

// Each renderer set-up against FreeType's own rendering of the same character.
TEST(GlyphWorkout, MatchesFreeTypeRendering) {
    Recorder rec;
    // One way of setting a renderer up, next to the load flags and render mode that FreeType needs
    // for the same result. The numbers are written out, so a setter that produces other flags
    // makes the pictures differ.
    struct Setup {
        const char* name;
        void (*hinting)(GLYPH_REND*);
        void (*aa)(GLYPH_REND*);
        int load_flags;
        int mode;
        int italic;
    };
    const Setup setups[] = {
        {"hinted grey", gk_rend_set_hinting_default, gk_rend_set_antialiasing_on, 8, 0, 0},
        {"unhinted grey", gk_rend_set_hinting_off, gk_rend_set_antialiasing_on, 10, 0, 0},
        {"hinted mono", gk_rend_set_hinting_default, gk_rend_set_antialiasing_off, 131080, 2, 0},
        {"unhinted mono", gk_rend_set_hinting_off, gk_rend_set_antialiasing_off, 131082, 2, 0},
        {"italic grey", gk_rend_set_hinting_default, gk_rend_set_antialiasing_on, 8, 0, 30},
    };
    // Counts mono glyphs wider than eight pixels. Without any, the unpacking of a row's second
    // byte would go untested.
    int monoTwoBytes = 0;
    for (const char* path : {kDejaVu, kLiberation}) {
        GLYPH_FACE* face = gk_load_face_from_file(path, 0);
        ASSERT_NE(face, nullptr);
        for (const Setup& s : setups) {
            GLYPH_REND* r = gk_create_renderer(face, nullptr);
            s.hinting(r);
            s.aa(r);
            gk_rend_set_italic(r, s.italic);
            // Unequal sizes, so that mixing up width and height changes the picture.
            gk_rend_set_size_pixels(r, 23, 19);
            for (uint32_t code : {0x41u, 0x67u, 0x57u, 0x40u, 0xE9u}) {  // A g W @ é
                SCOPED_TRACE(std::string(path) + " " + s.name + " " + std::to_string(code));
                // Drops what creating the renderer or the previous glyph reported, leaving just
                // the message of this work-out.
                rec.Take();
                Owned glyph(_gk_rend_workout(r, code));
                ASSERT_NE(glyph.g, nullptr);
                EXPECT_EQ(rec.Take(), std::vector<std::string>{"[glyph] rendering character '" +
                                                               std::string(1, static_cast<char>(code)) + "'\n"});
                const gkt::Reference ref = gkt::FreeTypeRender(path, code, 23 * 64, 19 * 64, s.load_flags, s.mode,
                                                               s.italic ? &r->matrix : nullptr);
                ASSERT_TRUE(ref.ok);
                const GLYPH* g = glyph.g;
                EXPECT_EQ(g->code, code);
                EXPECT_EQ(g->width, ref.width);
                EXPECT_EQ(g->height, ref.rows);
                EXPECT_EQ(g->left, ref.left);
                EXPECT_EQ(g->top, ref.top);
                EXPECT_EQ(g->advance_x, ref.advance_x);
                EXPECT_EQ(g->advance_y, ref.advance_y);
                ASSERT_NE(g->bmp, nullptr);
                EXPECT_EQ(g->bmp[0], 0);
                // One extra byte, the 0 checked above, comes before the pixels. A glyph of 12 x 14
                // takes 168 + 1 = 169 bytes.
                EXPECT_EQ(g->bmpsize, g->width * g->height + 1);
                EXPECT_EQ(gkt::Coverage(g), ref.coverage);
                EXPECT_EQ(g->index, nullptr);
                if (s.mode == 2) {
                    // A mono bitmap is stored with one byte per pixel like a grey one, but only
                    // with the values 0 and 255.
                    for (uint8_t c : gkt::Coverage(g)) ASSERT_TRUE(c == 0 || c == 255);
                    if (g->width > 8) ++monoTwoBytes;
                }
            }
        }
    }
    EXPECT_GT(monoTwoBytes, 0);  // some mono rows spread over two bytes
}

// Hinting need not alter every letter at this size, so one differing letter out of five is enough.
TEST(GlyphWorkout, HintingChangesThePicture) {
    GLYPH_FACE* face = gk_load_face_from_file(kDejaVu, 0);
    GLYPH_REND* hinted = gk_create_renderer(face, nullptr);
    GLYPH_REND* unhinted = gk_create_renderer(face, nullptr);
    gk_rend_set_hinting_off(unhinted);
    int differ = 0;
    for (uint32_t code : {'a', 'e', 'o', 's', 'x'}) {
        Owned a(_gk_rend_workout(hinted, code));
        Owned b(_gk_rend_workout(unhinted, code));
        ASSERT_TRUE(a.g && b.g);
        if (a.g->advance_x != b.g->advance_x || gkt::Coverage(a.g) != gkt::Coverage(b.g)) ++differ;
    }
    EXPECT_GT(differ, 0);
}

// A quarter turn moves the advance from x to y, so the matrix has to be applied to the advance as
// well as to the outline.
TEST(GlyphWorkout, RotationTurnsTheAdvance) {
    GLYPH_FACE* face = gk_load_face_from_file(kDejaVu, 0);
    GLYPH_REND* r = gk_create_renderer(face, nullptr);
    gk_rend_set_angle(r, M_PI / 2);
    Owned g(_gk_rend_workout(r, 'M'));
    ASSERT_NE(g.g, nullptr);
    const gkt::Reference ref = gkt::FreeTypeRender(kDejaVu, 'M', 1024, 1024, 8, 0, &r->matrix);
    EXPECT_EQ(g.g->advance_x, ref.advance_x);
    EXPECT_EQ(g.g->advance_y, ref.advance_y);
    EXPECT_GT(g.g->advance_y, 0);  // counts upward
    EXPECT_EQ(gkt::Coverage(g.g), ref.coverage);
}

TEST(GlyphWorkout, SpaceHasNoBitmap) {
    GLYPH_FACE* face = gk_load_face_from_file(kLiberation, 0);
    GLYPH_REND* r = gk_create_renderer(face, nullptr);
    Owned g(_gk_rend_workout(r, ' '));
    ASSERT_NE(g.g, nullptr);
    EXPECT_EQ(g.g->width, 0);
    EXPECT_EQ(g.g->height, 0);
    EXPECT_EQ(g.g->bmp, nullptr);
    // With no pixels the leading byte is left out too: the size is 0 and not 0 * 0 + 1.
    EXPECT_EQ(g.g->bmpsize, 0);
    EXPECT_GT(g.g->advance_x, 0);
    // gk_rend_has_glyph asks for something to draw, so a space fails although the face has the
    // character and it has an advance.
    EXPECT_EQ(gk_rend_has_glyph(r, ' '), 0);  // no bitmap
    EXPECT_EQ(gk_rend_has_glyph(r, 'A'), 1);
}

// few.ttf has space, A, B, I and E (whose outline FreeType cannot load), and no '?'.
TEST(GlyphWorkout, FallbacksForMissingAndFailingCharacters) {
    Recorder rec;
    GLYPH_FACE* few = gk_load_face_from_file(Fixture("few.ttf").c_str(), 0);
    ASSERT_NE(few, nullptr);
    GLYPH_REND* r = gk_create_renderer(few, nullptr);
    // Returns the code of the glyph that was really drawn, or -1 for none, which shows which
    // fallback was taken.
    const auto codeOf = [&](uint32_t code) -> int {
        GLYPH* g = _gk_rend_workout(r, code);
        const int result = g ? static_cast<int>(g->code) : -1;
        _gk_unload_glyph(g);
        return result;
    };
    EXPECT_EQ(codeOf('A'), 'A');
    EXPECT_EQ(codeOf('Z'), -1);  // lacks 'Z' and '?'
    EXPECT_EQ(codeOf('?'), -1);
    rec.Take();
    EXPECT_EQ(codeOf('E'), -1);  // fails, no error character
    EXPECT_EQ(rec.Take(), std::vector<std::string>{
                              "[glyph] Error: _gk_rend_workout(): FreeType can't load glyph (#5) for character U+0045\n"});

    gk_rend_set_undefined_char(r, 'A');
    EXPECT_EQ(codeOf('Z'), 'A');
    // 'E' exists but cannot be loaded, so it is not a missing character and the undefined
    // character does not apply.
    EXPECT_EQ(codeOf('E'), -1);
    gk_rend_set_error_char(r, 'B');
    EXPECT_EQ(codeOf('E'), 'B');
    // This asks only whether the face has the code and does not try to load the outline.
    EXPECT_EQ(gk_rend_has_character(r, 'E'), 1);
    EXPECT_EQ(gk_rend_has_glyph(r, 'E'), 0);  // only the error character's glyph comes back
    // The undefined character fails in turn: the error character stands in for it.
    gk_rend_set_undefined_char(r, 'E');
    EXPECT_EQ(codeOf('Z'), 'B');
    // ... unless the error character is what was asked for.
    gk_rend_set_error_char(r, 'Z');
    EXPECT_EQ(codeOf('Z'), -1);
    gk_rend_set_error_char(r, 'Q');  // missing too: the chain ends
    // 'E' fails and 'Q' is missing. A missing error character does not lead on to the undefined
    // character, which is 'E' here and would fail again.
    EXPECT_EQ(codeOf('E'), -1);
    EXPECT_EQ(codeOf('Y'), -1);

    // A fallback glyph looks like the fallback character's own.
    gk_rend_set_undefined_char(r, 'B');
    // The face has no U+263A, so this comes back as 'B' and can be compared with a 'B' that was
    // asked for directly.
    GLYPH* viaFallback = _gk_rend_workout(r, 0x263A);
    GLYPH* own = _gk_rend_workout(r, 'B');
    ASSERT_TRUE(viaFallback && own);
    EXPECT_EQ(gkt::Coverage(viaFallback), gkt::Coverage(own));
    EXPECT_EQ(viaFallback->advance_x, own->advance_x);
    _gk_unload_glyph(viaFallback);
    _gk_unload_glyph(own);

    // A face with '?' gives it for what it lacks.
    GLYPH_REND* dv = gk_create_renderer(gk_load_face_from_file(kDejaVu, 0), nullptr);
    GLYPH* q = _gk_rend_obtain_glyph(dv, 0xE000);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->code, 63u);
    _gk_unload_glyph(q);
    // Zero and codes past 0x10FFFF give null at once; the '?' is for valid codes only.
    EXPECT_EQ(_gk_rend_obtain_glyph(dv, 0), nullptr);
    EXPECT_EQ(_gk_rend_obtain_glyph(dv, 0x110000), nullptr);
}

// Builds the three-level remap table by hand, so the glyph work-out is tested without the
// functions that normally fill it.
TEST(GlyphWorkout, RemapEntryDrawsAnotherFacesGlyph) {
    GLYPH_FACE* few = gk_load_face_from_file(Fixture("few.ttf").c_str(), 0);
    GLYPH_FACE* dv = gk_load_face_from_file(kDejaVu, 0);
    ASSERT_TRUE(few && dv);
    // Code 'Z' of few.ttf drawn as DejaVu's 'x' (the table that remapping functions fill).
    auto* root = static_cast<GLYPH_REMAP_ROOT*>(calloc(1, sizeof(GLYPH_REMAP_ROOT)));
    auto* middle = static_cast<GLYPH_REMAP_MIDDLE*>(calloc(1, sizeof(GLYPH_REMAP_MIDDLE)));
    auto* leaf = static_cast<GLYPH_REMAP_LEAF*>(calloc(1, sizeof(GLYPH_REMAP_LEAF)));
    // 'Z' is 90, so 90 >> 14 and 90 >> 7 are both 0 and the entry sits in slot 90 of the first
    // leaf of the first middle block. Each count is the number of used slots in its block.
    root->middles['Z' >> 14] = middle;
    root->count = 1;
    middle->leaves[('Z' >> 7) & 127] = leaf;
    middle->count = 1;
    leaf->entries['Z' & 127] = {dv, 'x'};
    leaf->count = 1;
    few->remap = root;

    EXPECT_EQ(gk_face_has_character(few, 'Z'), 1);
    EXPECT_EQ(gk_face_has_own_character(few, 'Z'), 0);
    GLYPH_REND* r = gk_create_renderer(few, nullptr);
    gk_rend_set_size_pixels(r, 30, 30);
    // Size and slant belong to the renderer, so they have to apply to the glyph taken from the
    // other face too.
    gk_rend_set_italic(r, 20);
    Owned g(_gk_rend_workout(r, 'Z'));
    ASSERT_NE(g.g, nullptr);
    EXPECT_EQ(g.g->code, static_cast<uint32_t>('Z'));
    const gkt::Reference ref = gkt::FreeTypeRender(kDejaVu, 'x', 30 * 64, 30 * 64, 8, 0, &r->matrix);
    EXPECT_EQ(gkt::Coverage(g.g), ref.coverage);
    EXPECT_EQ(g.g->advance_x, ref.advance_x);

    leaf->entries['Z' & 127].code = 0;  // a target code of 0 draws nothing, without fallback
    // few.ttf has an 'A', so a fallback would give a glyph; the null result shows that none was
    // tried.
    gk_rend_set_undefined_char(r, 'A');
    EXPECT_EQ(_gk_rend_workout(r, 'Z'), nullptr);
    EXPECT_EQ(gk_face_has_character(few, 'Z'), 0);
    gk_unload_face(few);  // frees the table
}

TEST(GlyphRenderer, UnloadedFaceLeavesRenderersWithoutFace) {
    GLYPH_FACE* face = gk_load_face_from_file(kDejaVu, 0);
    GLYPH_REND* a = gk_create_renderer(face, nullptr);
    GLYPH_REND* b = gk_create_renderer(face, nullptr);
    gk_rend_set_size_pixels(b, 30, 30);
    const int spacing = gk_rend_spacing(b);
    const int height = gk_rend_height(b);
    // New renderers go to the front of the face's list, so the one made last is first.
    EXPECT_EQ(face->first_rend, b);
    EXPECT_EQ(face->last_rend, a);
    gk_unload_face(face);
    for (GLYPH_REND* r : {a, b}) {
        EXPECT_EQ(r->face, nullptr);
        EXPECT_EQ(r->size, nullptr);
        // The renderers outlive their face. Their pointers to it and to the size are cleared, and
        // calls that need a font answer null or 0.
        EXPECT_EQ(_gk_rend_obtain_glyph(r, 'A'), nullptr);
        EXPECT_EQ(gk_rend_has_glyph(r, 'A'), 0);
        EXPECT_EQ(gk_rend_ascender(r), 0);
        EXPECT_EQ(gk_rend_descender(r), 0);
        EXPECT_EQ(gk_rend_set_size_pixels(r, 10, 10), 0);
    }
    // Ascender and descender read 0 without a size, but spacing and height keep the last values
    // worked out.
    EXPECT_EQ(gk_rend_spacing(b), spacing);
    EXPECT_EQ(gk_rend_height(b), height);
    EXPECT_EQ(gk_bytes_allocated(), 2 * 136);

    // A renderer does not attach to a face without font data.
    GLYPH_FACE* empty = gk_create_empty_face();
    gk_rend_set_face(a, empty);
    // The empty face is turned down and the renderer stays without one; it can still take a real
    // face afterwards.
    EXPECT_EQ(a->face, nullptr);
    GLYPH_FACE* again = gk_load_face_from_file(kLiberation, 0);
    gk_rend_set_face(a, again);
    EXPECT_EQ(a->face, again);
    EXPECT_EQ(a->face_id, again->id);
    EXPECT_EQ(gk_rend_has_glyph(a, 'A'), 1);
}

// Starts from a bitmap that fits and changes a few fields at a time, so each result can be put
// down to one rule.
TEST(GlyphBitmap, RefusesWhatTheGlyphRecordCannotHold) {
    unsigned char pixels[64] = {};
    FT_Bitmap b{};
    b.buffer = pixels;
    b.width = 10;
    b.rows = 2;
    b.pitch = 12;
    b.pixel_mode = FT_PIXEL_MODE_GRAY;
    EXPECT_EQ(_gk_check_bitmap(b, 0, 0), GK_BITMAP_OK);
    // The glyph's left and top are limited to the signed 16-bit range: both ends fit, and one step
    // past either end is refused.
    EXPECT_EQ(_gk_check_bitmap(b, -32768, 32767), GK_BITMAP_OK);
    EXPECT_EQ(_gk_check_bitmap(b, -32769, 0), GK_BITMAP_TOO_LARGE);
    EXPECT_EQ(_gk_check_bitmap(b, 0, 32768), GK_BITMAP_TOO_LARGE);
    // Only grey and mono bitmaps are taken. Subpixel and colour ones do not hold one coverage
    // value per pixel.
    b.pixel_mode = FT_PIXEL_MODE_LCD;
    EXPECT_EQ(_gk_check_bitmap(b, 0, 0), GK_BITMAP_PIXEL_MODE);
    b.pixel_mode = FT_PIXEL_MODE_BGRA;
    EXPECT_EQ(_gk_check_bitmap(b, 0, 0), GK_BITMAP_PIXEL_MODE);
    b.pixel_mode = FT_PIXEL_MODE_MONO;
    EXPECT_EQ(_gk_check_bitmap(b, 0, 0), GK_BITMAP_OK);
    b.pitch = 1;  // ten pixels need two bytes a row
    EXPECT_EQ(_gk_check_bitmap(b, 0, 0), GK_BITMAP_PIXEL_MODE);
    // Two bytes would be enough for ten mono pixels, so the refusal comes from the sign alone.
    b.pitch = -2;
    EXPECT_EQ(_gk_check_bitmap(b, 0, 0), GK_BITMAP_NEGATIVE_PITCH);
    // The pitch grows along with the width, so a row that is too short cannot be the reason for
    // the refusal.
    b.pitch = 70000;
    b.pixel_mode = FT_PIXEL_MODE_GRAY;
    b.width = 70000;
    EXPECT_EQ(_gk_check_bitmap(b, 0, 0), GK_BITMAP_TOO_LARGE);
    // Each side passes on its own, but 65535 * 65535 + 1 is 4294836226, about twice INT_MAX.
    b.width = 65535;
    b.rows = 65535;
    EXPECT_EQ(_gk_check_bitmap(b, 0, 0), GK_BITMAP_TOO_LARGE);  // bmpsize would pass INT_MAX
}

TEST(GlyphBitmap, CopiesRowsByTheirPitch) {
    // Grey, 3 x 2 with rows 5 bytes apart.
    const unsigned char grey[] = {1, 2, 3, 99, 99, 4, 5, 6, 99, 99};
    FT_Bitmap b{};
    b.buffer = const_cast<unsigned char*>(grey);
    b.width = 3;
    b.rows = 2;
    b.pitch = 5;
    b.pixel_mode = FT_PIXEL_MODE_GRAY;
    unsigned char out[6] = {};
    _gk_copy_coverage(b, out);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 6), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));

    // Mono, 10 pixels wide: the ninth pixel is bit 7 of each row's second byte.
    const unsigned char mono[] = {0xA0, 0x80, 0xFF, 0x01, 0x40, 0x00};
    b.buffer = const_cast<unsigned char*>(mono);
    b.width = 10;
    b.rows = 2;
    b.pitch = 3;
    b.pixel_mode = FT_PIXEL_MODE_MONO;
    unsigned char bits[20] = {};
    _gk_copy_coverage(b, bits);
    const std::vector<unsigned char> expected = {255, 0, 255, 0, 0, 0, 0, 0, 255, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 255, 0, 255};
    EXPECT_EQ(std::vector<unsigned char>(bits, bits + 20), expected);
}
