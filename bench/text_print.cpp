// A frame of HUD-like text: 100 lines printed through ol::TextRenderer::Print, against the same
// glyph quads drawn by bare immediate mode from an atlas of the same face and size. Both sides
// send the same quads: glyphs without pixels (the space) send none and only move the pen. The
// figure is the paired ratio of main-thread CPU per frame (see PairedFrames.h for what that
// counts); the pictures are compared once.
// Run under a display, from the folder with "Fonts":
//   xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ./bench_text_print [--rounds=N]
#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "PairedFrames.h"
#include "Rgba.h"
#include "Setup.h"
#include "TextRenderer.h"
#include "glyph.h"
#include "glyph_gl.h"
#include "glyph_internal.h"

namespace {

const char* const kFont = "Fonts/uranium.ttf";
constexpr int kWidth = 34, kHeight = 24;
const std::string kHud = "SCORE: 1234567  LV 7  x2 12.5s  HP 100%";  // 39 characters
constexpr int kLinesPerFrame = 100;
constexpr int kDefaultRounds = 301;

ol::TextRenderer* font = nullptr;

// A glyph's quad relative to the pen (y down), its atlas rectangle and its advance.
struct Quad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
    float advance;
    bool drawn;  // false for a glyph without pixels: no quad, only the advance
};
GLYPH_REND* bareRend = nullptr;
GLYPH_TEXTURE* atlas = nullptr;
std::vector<Quad> quads;  // by code - 32

void BuildBareAtlas() {
    bareRend = gk_create_renderer(font->GetFace(), nullptr);
    gk_rend_set_size_pixels(bareRend, kWidth, kHeight);
    gk_rend_set_hinting_default(bareRend);
    gk_rend_set_antialiasing_on(bareRend);
    atlas = gk_create_texture(bareRend, 32, 96);
    gk_send_texture_to_gpu(atlas);
    int x = 0, y = 0, rowEnd = atlas->glyphs_per_row;
    for (int i = 0; i < atlas->count; ++i) {
        if (i >= rowEnd) {
            x = 0;
            y += atlas->row_height;
            rowEnd += atlas->glyphs_per_row;
        }
        const GLYPH* g = atlas->glyphs[i];
        Quad q{};
        if (g != nullptr) {
            q = Quad{static_cast<float>(g->left), static_cast<float>(-g->top),
                     static_cast<float>(g->left + g->width), static_cast<float>(g->height - g->top),
                     static_cast<float>(x) / atlas->width, static_cast<float>(y) / atlas->height,
                     static_cast<float>(x + g->width) / atlas->width,
                     static_cast<float>(y + g->height) / atlas->height,
                     static_cast<float>(g->advance_x / 64.0), g->width > 0 && g->height > 0};
            x += g->width;
        }
        quads.push_back(q);
    }
}

int LineX(int i) { return 10 + (i % 3); }
int LineY(int i) { return 30 + (i % 24) * 30; }

void LayerFrame() {
    for (int i = 0; i < kLinesPerFrame; ++i) font->Print(kHud, LineX(i), LineY(i));
}

void BareFrame() {
    const int w = ol::Setup::GetWindowWidth(), h = ol::Setup::GetWindowHeight();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlas->texture_id);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    for (int i = 0; i < kLinesPerFrame; ++i) {
        float pen = static_cast<float>(LineX(i));
        const float base = static_cast<float>(LineY(i));
        for (const unsigned char c : kHud) {
            const Quad& q = quads[c - 32];
            if (q.drawn) {
                glTexCoord2f(q.s0, q.t1);
                glVertex2f(pen + q.x0, base + q.y1);
                glTexCoord2f(q.s1, q.t1);
                glVertex2f(pen + q.x1, base + q.y1);
                glTexCoord2f(q.s1, q.t0);
                glVertex2f(pen + q.x1, base + q.y0);
                glTexCoord2f(q.s0, q.t0);
                glVertex2f(pen + q.x0, base + q.y0);
            }
            pen += q.advance;
        }
    }
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

int QuadsPerLine() {
    int n = 0;
    for (const unsigned char c : kHud) n += quads[c - 32].drawn ? 1 : 0;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench::RoundsFromArgs(argc, argv, kDefaultRounds);
    if (!bench::OpenScreen("bench_text_print")) return 1;
    font = new ol::TextRenderer(kFont, kWidth, kHeight, ol::Rgba::WHITE, 0, true);
    if (!font->IsValid()) {
        std::fprintf(stderr, "font %s did not load (run from the folder that holds Fonts)\n", kFont);
        return 1;
    }
    BuildBareAtlas();

    std::printf("Text: %d lines of %zu characters (%d glyph quads each) per frame, "
                "TextRenderer::Print against bare immediate mode\n",
                kLinesPerFrame, kHud.size(), QuadsPerLine());
    bench::PrintTimingNote(rounds);
    bench::WarmUp(LayerFrame, BareFrame);
    const bench::Paired p = bench::MeasureWorkload("Text", LayerFrame, BareFrame, rounds);

    gk_destroy_texture(atlas);
    gk_done_renderer(bareRend);
    delete font;
    bench::printBenchSummary(
        "text, " + std::to_string(kLinesPerFrame) + " HUD lines per frame, Print / bare GL, "
        "main-thread CPU, paired frames",
        bench::RatioText(p));
    return 0;
}
