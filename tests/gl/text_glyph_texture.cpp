// Glyph textures on a real OpenGL context: the quads, texture coordinates and pen advances of a
// drawn line (through feedback mode) against FreeType's own metrics, the texels behind them,
// the OpenGL state a line leaves, and the texture's GPU life cycle.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Setup.h"
#include "TightPixelStore.h"
#include "TestSupport.h"
#include "glyph.h"
#include "glyph_gl.h"
#include "glyph_internal.h"
#include "text_gl_test.h"

namespace {

// Used for the renderer and for FreeType's reference glyphs alike; the metrics can only be
// compared at one common size.
constexpr int kSize = 24;
// Serves both pixel positions and colours. One colour byte step is 1 / 255, about 0.0039, so a
// colour off by a single step still fails.
constexpr float kEps = 1e-3f;

// Gives each test a white 24-pixel renderer and a texture for the codes 32 to 127. The screen
// comes first because creating a texture also makes display lists, which need a current OpenGL
// context. The atlas itself is not uploaded until the first draw or an explicit send.
class GlyphTexture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
        ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
        face = gk_load_face_from_file(txt::ArialPath().c_str(), 0);
        ASSERT_NE(face, nullptr);
        rend = gk_create_renderer(face, nullptr);
        ASSERT_NE(rend, nullptr);
        ASSERT_EQ(gk_rend_set_size_pixels(rend, kSize, kSize), 1);
        gk_rend_set_text_alpha_color(rend, 0xFFFFFFFFu);
        texture = gk_create_texture(rend, 32, 96);
        ASSERT_NE(texture, nullptr);
    }
    void TearDown() override { gk_destroy_texture(texture); }

    // Feedback mode returns vertices instead of writing pixels, so tests that look at the screen
    // call the render function directly. Each visible glyph yields one box, in drawing order.
    std::vector<txt::Box> Draw(const char* text, int x, int y) {
        return txt::Boxes(txt::Capture([&] { gk_render_line_gl_utf8(texture, text, x, y); }));
    }

    // The atlas texels behind a drawn box, row by row.
    std::vector<uint8_t> TexelsOf(const txt::Box& b) const {
        // Texture coordinates are fractions of the atlas, so multiplying by its size gives texels:
        // in an atlas 256 wide, s0 = 10 / 256 is column 10. Rounding absorbs the float error that
        // truncation would turn into an off-by-one. The smaller t is the glyph's top row, so the
        // result has the same order as FtGlyph::coverage.
        const int sx = static_cast<int>(std::lround(b.s0 * texture->width));
        const int ty = static_cast<int>(std::lround(b.t0 * texture->height));
        const int w = static_cast<int>(std::lround((b.s1 - b.s0) * texture->width));
        const int h = static_cast<int>(std::lround((b.t1 - b.t0) * texture->height));
        std::vector<uint8_t> out;
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) out.push_back(texture->texels[(ty + r) * texture->width + sx + c]);
        }
        return out;
    }

    GLYPH_FACE* face = nullptr;
    GLYPH_REND* rend = nullptr;
    GLYPH_TEXTURE* texture = nullptr;
};

// The quad of one glyph whose pen stands at (penX, baseline).
void ExpectQuad(const txt::Box& b, const txt::FtGlyph& g, double penX, int baseline) {
    // FreeType measures left from the pen to the bitmap and top upward from the baseline, while
    // screen rows grow downward. With a baseline of 200, top 17 and 17 rows, the quad spans y 183
    // to 200.
    EXPECT_NEAR(b.x0, penX + g.left, kEps);
    EXPECT_NEAR(b.x1, penX + g.left + g.width, kEps);
    EXPECT_NEAR(b.y0, baseline - g.top, kEps);
    EXPECT_NEAR(b.y1, baseline - g.top + g.rows, kEps);
}

TEST_F(GlyphTexture, QuadsTexelsAndAdvancesFollowFreeType) {
    const txt::FtGlyph a = txt::FreeTypeGlyph(txt::ArialPath(), kSize, 'A');
    const txt::FtGlyph v = txt::FreeTypeGlyph(txt::ArialPath(), kSize, 'V');
    ASSERT_TRUE(a.ok && v.ok);

    const auto boxes = Draw("AV", 100, 200);
    ASSERT_EQ(boxes.size(), 2u);
    ExpectQuad(boxes[0], a, 100, 200);
    // Advances are in 26.6 fixed point, 64 units to a pixel, so 1024 means 16 pixels. Only A's own
    // advance separates the two glyphs: kerning, common for this pair, would fail here.
    ExpectQuad(boxes[1], v, 100 + a.advanceX / 64.0, 200);

    // The texture coordinates frame exactly the glyph's own coverage in the atlas.
    EXPECT_EQ(TexelsOf(boxes[0]), a.coverage);
    EXPECT_EQ(TexelsOf(boxes[1]), v.coverage);
    // The first corner is the bottom-left one, with the glyph's bottom-left texel.
    for (const txt::Box& b : boxes) {
        EXPECT_NEAR(b.first.x, b.x0, kEps);
        EXPECT_NEAR(b.first.y, b.y1, kEps);
        EXPECT_NEAR(b.first.s, b.s0, 1e-6);
        EXPECT_NEAR(b.first.t, b.t1, 1e-6);
    }
}

TEST_F(GlyphTexture, TheSpaceDrawsNothingButAdvancesThePen) {
    const txt::FtGlyph a = txt::FreeTypeGlyph(txt::ArialPath(), kSize, 'A');
    const txt::FtGlyph space = txt::FreeTypeGlyph(txt::ArialPath(), kSize, ' ');
    // Without a real advance the position check below could not tell a moved pen from one that
    // stood still.
    ASSERT_GT(space.advanceX, 0);
    const auto boxes = Draw("A A", 10, 100);
    ASSERT_EQ(boxes.size(), 2u);
    ExpectQuad(boxes[1], a, 10 + (a.advanceX + space.advanceX) / 64.0, 100);
}

TEST_F(GlyphTexture, BytesOutsideTheCodesDrawNothingAndMoveNothing) {
    const auto plain = Draw("AV", 100, 200);
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // the A would become part of it. \xC3\xA9 is one accented letter in UTF-8, but both of its
    // bytes lie above 127 and are skipped one by one.
    const auto mixed = Draw("\x01" "A\n\x80\xC3\xA9V\x1F\xFF", 100, 200);
    ASSERT_EQ(mixed.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        // V comes after most of the skipped bytes, so its x0 shows that none of them moved the
        // pen.
        EXPECT_NEAR(mixed[i].x0, plain[i].x0, kEps);
        EXPECT_NEAR(mixed[i].y0, plain[i].y0, kEps);
        EXPECT_NEAR(mixed[i].s0, plain[i].s0, 1e-6);
    }
    EXPECT_TRUE(Draw("\n\t\x80\xFF", 100, 200).empty());
}

TEST_F(GlyphTexture, BytesOutsideTheCodesNeverReachAnotherTexturesLists) {
    // Lists of a second texture follow the first's block: byte 200 of the first would name one.
    GLYPH_TEXTURE* other = gk_create_texture(rend, 32, 200);
    ASSERT_NE(other, nullptr);
    // Byte 200 is offset 200 - 32 = 168, past the first texture's 96 lists. If the second block
    // follows directly, it covers offsets 96 to 295, and so takes in all three bytes, up to 255 -
    // 32 = 223.
    EXPECT_TRUE(Draw("\xC8\xE0\xFF", 100, 200).empty());
    gk_destroy_texture(other);
}

TEST_F(GlyphTexture, Byte127DrawsTheQuestionMark) {
    const txt::FtGlyph question = txt::FreeTypeGlyph(txt::ArialPath(), kSize, '?');
    const auto boxes = Draw("\x7F", 50, 300);
    ASSERT_EQ(boxes.size(), 1u);
    // 127 is the last code of the run, 32 + 95, so it is drawn rather than skipped, with the
    // question mark's metrics and coverage.
    ExpectQuad(boxes[0], question, 50, 300);
    EXPECT_EQ(TexelsOf(boxes[0]), question.coverage);
}

TEST_F(GlyphTexture, TheTextColourIsDividedAsFloats) {
    // The colour is packed as alpha, red, green, blue from the high byte down. Green 0x40 must
    // come out as 64 / 255, about 0.251; an integer division would give 0.
    gk_rend_set_text_alpha_color(rend, 0x80FF4020u);
    const auto boxes = Draw("A", 100, 200);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].first.r, 1.0f, kEps);
    EXPECT_NEAR(boxes[0].first.g, 0x40 / 255.0f, kEps);
    EXPECT_NEAR(boxes[0].first.b, 0x20 / 255.0f, kEps);
    EXPECT_NEAR(boxes[0].first.a, 0x80 / 255.0f, kEps);
}

TEST_F(GlyphTexture, ALineLeavesAlphaBlendingTexturingAndTheTextColour) {
    gk_rend_set_text_alpha_color(rend, 0xC0336699u);
    // Each of these settings differs from what the line must leave behind, so the checks below
    // cannot pass on state that was already right. The list base of 7 is the exception: the line
    // must give it back.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    glListBase(7);
    GLfloat modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const int modelviewDepth = txt::GetInt(GL_MODELVIEW_STACK_DEPTH);
    const int projectionDepth = txt::GetInt(GL_PROJECTION_STACK_DEPTH);

    gk_render_line_gl_utf8(texture, "Score: 100", 10, 40);

    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(static_cast<unsigned>(txt::GetInt(GL_TEXTURE_BINDING_2D)), texture->texture_id);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(txt::GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(txt::GetInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_NEAR(color[0], 0x33 / 255.0f, kEps);
    EXPECT_NEAR(color[1], 0x66 / 255.0f, kEps);
    EXPECT_NEAR(color[2], 0x99 / 255.0f, kEps);
    EXPECT_NEAR(color[3], 0xC0 / 255.0f, kEps);
    EXPECT_EQ(txt::GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(txt::GetInt(GL_LIST_BASE), 7);
    EXPECT_EQ(txt::GetInt(GL_MODELVIEW_STACK_DEPTH), modelviewDepth);
    EXPECT_EQ(txt::GetInt(GL_PROJECTION_STACK_DEPTH), projectionDepth);
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // Compared exactly, since a matrix that is saved and restored, or never touched, keeps its
    // bits.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], modelview[i]) << i;
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], projection[i]) << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

void ExpectSameBoxes(const std::vector<txt::Box>& got, const std::vector<txt::Box>& want) {
    // A failed ASSERT returns from this helper only, and the calling test runs on; a caller that
    // indexes the boxes afterwards has to check for itself that they exist. Texture coordinates
    // are not compared.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x0, want[i].x0, kEps) << i;
        EXPECT_NEAR(got[i].y0, want[i].y0, kEps) << i;
        EXPECT_NEAR(got[i].x1, want[i].x1, kEps) << i;
        EXPECT_NEAR(got[i].y1, want[i].y1, kEps) << i;
    }
}

std::vector<GLfloat> ProjectionMatrix() {
    std::vector<GLfloat> m(16);
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    return m;
}

TEST_F(GlyphTexture, ALineUnderAnotherProjectionSetsItsOwnAndGivesTheOtherBack) {
    // Under the screen's own projection, which is the one a line sets.
    const auto reference = Draw("AV", 100, 200);
    ASSERT_EQ(reference.size(), 2u);
    const std::vector<GLfloat> screen = ProjectionMatrix();

    struct Case {
        const char* name;
        std::function<void()> load;  // the projection matrix in force at the call
        GLenum mode;                 // the matrix mode at the call
    };
    // The line must draw alike whatever projection it finds. The last case already has the right
    // matrix but the wrong matrix mode.
    const Case cases[] = {
        {"a half-scale view", [] { glLoadIdentity(); glOrtho(0, 512, 384, 0, -1, 1); }, GL_MODELVIEW},
        {"the identity", [] { glLoadIdentity(); }, GL_MODELVIEW},
        {"the screen's, one pixel to the right",
         [&] {
             std::vector<GLfloat> m = screen;
             // Clip space is 2 units wide across 1024 pixels, so 2 / 1024 in the x translation is
             // one pixel. The scales stay the same, so a check of those alone would take this
             // matrix for the screen's.
             m[12] += 2.0f / 1024;
             glLoadMatrixf(m.data());
         },
         GL_MODELVIEW},
        {"the screen's, in projection mode", [&] { glLoadMatrixf(screen.data()); }, GL_PROJECTION},
    };
    // A colour a hair off the text colour (white) must be replaced too.
    const GLfloat almostWhite = std::nextafter(1.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glMatrixMode(GL_PROJECTION);
        // Each case loads its matrix into a pushed copy, so the pop at the end of the loop brings
        // the screen's projection back for the next one.
        glPushMatrix();
        c.load();
        const std::vector<GLfloat> before = ProjectionMatrix();
        const int depth = txt::GetInt(GL_PROJECTION_STACK_DEPTH);
        glMatrixMode(c.mode);
        // The green value is the largest float below 1. A comparison with a tolerance would take
        // it for white and leave it in place, which the exact check of color[1] catches.
        glColor4f(1, almostWhite, 1, 1);

        ExpectSameBoxes(Draw("AV", 100, 200), reference);
        EXPECT_EQ(txt::GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(txt::GetInt(GL_PROJECTION_STACK_DEPTH), depth);
        EXPECT_EQ(ProjectionMatrix(), before);
        GLfloat color[4];
        glGetFloatv(GL_CURRENT_COLOR, color);
        EXPECT_EQ(color[1], 1.0f);

        // The line has left modelview mode, so projection mode must be chosen again or the pop
        // would hit the wrong stack.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlyphTexture, ALineCompiledIntoAListCarriesItsProjectionAndColour) {
    // Uploaded before compiling, because a glTexImage2D call made between glNewList and glEndList
    // would be recorded in the list instead of run.
    gk_send_texture_to_gpu(texture);
    // Compiled where neither the projection is the line's nor anything was drawn before, with the
    // current colour already the text colour.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1, 1, 1, 1);
    const GLuint list = glGenLists(1);
    ASSERT_NE(list, 0u);
    // GL_COMPILE records without running anything. The colour is already white here, so a line
    // that left out its colour call as redundant would produce a list without one.
    glNewList(list, GL_COMPILE);
    gk_render_line_gl_utf8(texture, "AV", 100, 200);
    glEndList();

    // Changed so that the list has to set white itself: without its own colour, green and blue
    // would come out as 0.25 and 0.
    glColor4f(0.5f, 0.25f, 0.0f, 1.0f);
    const auto called = txt::Boxes(txt::Capture([&] { glCallList(list); }));
    // A line drawn under the same foreign projection afterwards.
    const auto drawn = Draw("AV", 100, 200);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const auto reference = Draw("AV", 100, 200);
    ASSERT_EQ(reference.size(), 2u);

    ExpectSameBoxes(called, reference);
    ExpectSameBoxes(drawn, reference);
    ASSERT_FALSE(called.empty());
    EXPECT_NEAR(called[0].first.g, 1.0f, kEps);
    EXPECT_NEAR(called[0].first.b, 1.0f, kEps);
    glDeleteLists(list, 1);
}

// A fully covered texel inside a stem (the texels above and below it covered too), or (-1, -1).
// The quad maps texel centres onto pixel centres, so filtering does not blur it.
std::pair<int, int> SolidTexel(const txt::FtGlyph& g) {
    // The search leaves out the outermost rows and columns, which keeps r - 1 and r + 1 inside the
    // coverage. The result is column first, then row.
    for (int r = 1; r + 1 < g.rows; ++r) {
        for (int c = 1; c + 1 < g.width; ++c) {
            bool solid = true;
            for (int dr = -1; dr <= 1; ++dr) solid = solid && g.coverage[(r + dr) * g.width + c] == 255;
            if (solid) return {c, r};
        }
    }
    return {-1, -1};
}

TEST_F(GlyphTexture, UnloadedAndSentAgainTheSameListsDrawTheGlyphs) {
    const txt::FtGlyph i = txt::FreeTypeGlyph(txt::ArialPath(), kSize, 'I');
    const auto [c, r] = SolidTexel(i);
    ASSERT_GE(c, 0) << "no solid texel in the glyph";
    const int x = 200, y = 300;
    // Column c of the glyph lies left + c pixels from the pen, and row r lies top - r pixels above
    // the baseline.
    const int px = x + i.left + c, py = y - i.top + r;

    auto drawOnBlack = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        gk_render_line_gl_utf8(texture, "I", x, y);
        return olt::ReadBackPixel(px, py);
    };
    const olt::Pixel first = drawOnBlack();
    // 250 instead of 255 leaves room for rounding in filtering and blending.
    EXPECT_GE(first.r, 250);
    EXPECT_GE(first.g, 250);
    EXPECT_GE(first.b, 250);
    const olt::Pixel outside = olt::ReadBackPixel(x - 5, y + 5);
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);

    // The name is kept because unloading sets texture_id to 0, and the old name is needed to see
    // that OpenGL has let it go.
    const GLuint old = texture->texture_id;
    gk_unload_texture_from_gpu(texture);
    EXPECT_EQ(texture->texture_id, 0u);
    EXPECT_FALSE(glIsTexture(old));

    gk_send_texture_to_gpu(texture);
    // The id has three states: GK_TEXTURE_NOT_SENT before the first upload, 0 after an unload, and
    // otherwise a real texture name.
    EXPECT_NE(texture->texture_id, 0u);
    EXPECT_NE(texture->texture_id, GK_TEXTURE_NOT_SENT);
    const olt::Pixel again = drawOnBlack();
    EXPECT_EQ(again, first);
}

TEST_F(GlyphTexture, SendingTwiceReleasesTheFirstTextureName) {
    gk_send_texture_to_gpu(texture);
    const GLuint first = texture->texture_id;
    // glIsTexture is true only once a name has been bound, so a name that was merely generated
    // would fail here.
    ASSERT_TRUE(glIsTexture(first));
    gk_send_texture_to_gpu(texture);
    const GLuint second = texture->texture_id;
    ASSERT_TRUE(glIsTexture(second));
    // Either the first name was deleted, or it was deleted and handed out again.
    EXPECT_TRUE(second == first || !glIsTexture(first));
}

TEST_F(GlyphTexture, ATextureWhoseRendererIsGoneDrawsNothing) {
    // With the atlas already on the GPU, the empty drawing below can only come from the missing
    // renderer.
    gk_render_line_gl_utf8(texture, "A", 10, 50);  // uploads
    gk_done_renderer(rend);
    rend = nullptr;
    EXPECT_TRUE(Draw("AV", 100, 200).empty());
}

TEST_F(GlyphTexture, GlyphsOfACachingRendererAreCopies) {
    // A keeper holding two glyphs evicts nearly all of them while the texture is built.
    GLYPH_KEEP* keeper = gk_create_keeper(2, 0);
    GLYPH_REND* cached = gk_create_renderer(face, keeper);
    ASSERT_EQ(gk_rend_set_size_pixels(cached, kSize, kSize), 1);
    GLYPH_TEXTURE* own = gk_create_texture(cached, 32, 96);
    ASSERT_NE(own, nullptr);
    for (int k = 0; k < own->count; ++k) {
        ASSERT_NE(own->glyphs[k], nullptr) << k;
        EXPECT_EQ(own->glyphs[k]->index, nullptr) << k;
    }
    // Released before the drawing below, so the texture has to work from glyphs of its own and not
    // from any that the keeper held.
    gk_done_keeper(keeper);

    const txt::FtGlyph a = txt::FreeTypeGlyph(txt::ArialPath(), kSize, 'A');
    const auto boxes = txt::Boxes(txt::Capture([&] { gk_render_line_gl_utf8(own, "A", 100, 200); }));
    ASSERT_EQ(boxes.size(), 1u);
    ExpectQuad(boxes[0], a, 100, 200);
    gk_destroy_texture(own);
}

TEST_F(GlyphTexture, TheDisplayListsDrawWhatALineDraws) {
    const char* text = "Hi, \x01World?\x7F\xC8 ~";
    const auto line = txt::Capture([&] { gk_render_line_gl_utf8(texture, text, 123, 456); });
    const auto lists = txt::Capture([&] {
        // The lists take no position, so the test sets up by hand what a line does for itself: the
        // projection, the pen position as a translation, and the colour.
        _gk_set_orthographic_projection();
        glPushMatrix();
        glTranslated(123, 456, 0);
        glColor4f(1, 1, 1, 1);
        _gk_render_display_list(texture, text);
        glPopMatrix();
        _gk_reset_projection();
    });
    ASSERT_EQ(line.size(), lists.size());
    // Eleven glyphs are visible: H, i, the comma, five letters of World, the question mark, byte
    // 127 drawn as another one, and the tilde.
    ASSERT_GE(line.size(), 10u);
    for (size_t p = 0; p < line.size(); ++p) {
        ASSERT_EQ(line[p].size(), lists[p].size());
        for (size_t k = 0; k < line[p].size(); ++k) {
            EXPECT_NEAR(line[p][k].x, lists[p][k].x, kEps);
            EXPECT_NEAR(line[p][k].y, lists[p][k].y, kEps);
            // Texture coordinates must match exactly, while positions pass through matrices on
            // different routes and may differ by rounding.
            EXPECT_EQ(line[p][k].s, lists[p][k].s);
            EXPECT_EQ(line[p][k].t, lists[p][k].t);
        }
    }
}

TEST_F(GlyphTexture, ARunOfCodesGetsOneListEach) {
    EXPECT_EQ(texture->count, 96);
    EXPECT_EQ(texture->first_code, 32);
    EXPECT_EQ(texture->texture_id, GK_TEXTURE_NOT_SENT);
    // glIsList is also true for an empty list, so codes that draw nothing, such as the space,
    // count as well.
    for (int k = 0; k < texture->count; ++k) EXPECT_TRUE(glIsList(texture->list_base + k)) << k;
    // A count of nothing builds nothing.
    EXPECT_EQ(gk_create_texture(rend, 32, 0), nullptr);
}

}  // namespace

// Pixel store state another part of the program left set when a glyph texture goes up.
struct UnpackState {
    const char* name;
    GLint rowLength, skipRows, skipPixels, alignment;
};

// The alpha channel of a texture as OpenGL holds it, read with tight rows.
std::vector<uint8_t> TextureAlpha(GLuint name, int width, int height) {
    std::vector<uint8_t> alpha(static_cast<size_t>(width) * height);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, name);
    {
        // The buffer has no room for padding. With OpenGL's default pack alignment of 4, rows
        // whose width is not a multiple of 4 would be padded and run past its end.
        const ol::TightPixelStore tight;
        glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return alpha;
}

// The screen rectangle of a drawn line, read with tight rows.
std::vector<uint8_t> ScreenRows(int x, int y, int w, int h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    const ol::TightPixelStore tight;
    // OpenGL counts rows from the bottom: y = 60 and h = 60 start at 768 - 120 = 648 and cover
    // screen rows 60 to 119. The rows arrive bottom first, which is harmless as long as results
    // are only compared with each other.
    glReadPixels(x, 768 - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

TEST_F(GlyphTexture, OtherCodesPixelStoreStateNeitherBendsTheAtlasNorIsLost) {
    // Each setting is tried alone, then all together. In the last case, rows of 333 one-byte
    // texels aligned to 8 would be read 336 bytes apart.
    const UnpackState cases[] = {
        {"row length", 300, 0, 0, 4},
        {"skipped rows", 0, 5, 0, 4},
        {"skipped pixels", 0, 0, 7, 4},
        {"all at once", 333, 3, 11, 8},
    };
    const char* const line = "Hello, gk!";
    auto drawLine = [&](GLYPH_TEXTURE* t) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        gk_render_line_gl_utf8(t, line, 20, 100);
        return ScreenRows(0, 60, 300, 60);
    };
    const std::vector<uint8_t> clean = drawLine(texture);
    ASSERT_NE(std::count(clean.begin(), clean.end(), 255), 0) << "the clean line drew nothing";

    for (const UnpackState& c : cases) {
        SCOPED_TRACE(c.name);
        // A new texture for each case, because the upload happens at the first draw; one that was
        // already sent would never meet the unpack state.
        GLYPH_TEXTURE* fresh = gk_create_texture(rend, 32, 96);
        ASSERT_NE(fresh, nullptr);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, c.rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, c.skipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, c.skipPixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);

        const std::vector<uint8_t> drawn = drawLine(fresh);

        EXPECT_EQ(txt::GetInt(GL_UNPACK_ROW_LENGTH), c.rowLength);
        EXPECT_EQ(txt::GetInt(GL_UNPACK_SKIP_ROWS), c.skipRows);
        EXPECT_EQ(txt::GetInt(GL_UNPACK_SKIP_PIXELS), c.skipPixels);
        EXPECT_EQ(txt::GetInt(GL_UNPACK_ALIGNMENT), c.alignment);
        // Back to OpenGL's defaults, after the checks that the line kept the foreign values, so
        // that no case affects the next.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

        ASSERT_NE(fresh->texture_id, GK_TEXTURE_NOT_SENT);
        const std::vector<uint8_t> alpha = TextureAlpha(fresh->texture_id, fresh->width, fresh->height);
        // The texture's alpha must equal the atlas in memory byte for byte; any skew from the row
        // length or the skips would show here.
        EXPECT_TRUE(std::equal(alpha.begin(), alpha.end(), fresh->texels)) << "the atlas went up bent";
        EXPECT_TRUE(drawn == clean) << "the line looks different";
        gk_destroy_texture(fresh);
    }
}

// Textures whose runs of codes start near the ends of the int range hold no glyphs: lines drawn
// from them draw nothing, whether through the batch or through the lists.
TEST_F(GlyphTexture, RunsOfCodesAtTheIntLimitsDrawNothing) {
    // From INT_MAX - 10 only 11 codes fit before an int overflows, far fewer than 96. From INT_MIN
    // + 5, the offset of a letter overflows instead: 65 - (INT_MIN + 5) is 2147483708, more than
    // INT_MAX.
    const int firsts[] = {INT_MAX - 10, INT_MIN + 5};
    for (const int first : firsts) {
        SCOPED_TRACE(first);
        GLYPH_TEXTURE* edge = gk_create_texture(rend, first, 96);
        // Creation still succeeds, so both ways of drawing have to cope with a texture that has no
        // glyphs.
        ASSERT_NE(edge, nullptr);
        EXPECT_TRUE(txt::Capture([&] { gk_render_line_gl_utf8(edge, "AV\xff", 10, 50); }).empty());
        EXPECT_TRUE(txt::Capture([&] { _gk_render_display_list(edge, "AV\xff"); }).empty());
        gk_destroy_texture(edge);
    }
}
