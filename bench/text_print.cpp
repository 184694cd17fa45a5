// A frame of HUD-like text lines printed through ol::TextRenderer::Print, against the same
// glyph quads drawn with bare immediate-mode calls from the same atlas. Run under a display:
//   xvfb-run -a -s "-screen 0 1024x768x24" bench_text_print
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

ol::TextRenderer* font = nullptr;

// The glyph quads of the bare path, taken from an atlas built for the same face and size.
struct Quad {
    float x0, y0, x1, y1;  // relative to the pen, y down
    float s0, t0, s1, t1;
    float advance;
};
GLYPH_TEXTURE* atlas = nullptr;
std::vector<Quad> quads;  // by code - 32

void BuildBareAtlas() {
    GLYPH_REND* rend = gk_create_renderer(font->GetFace(), nullptr);
    gk_rend_set_size_pixels(rend, kWidth, kHeight);
    gk_rend_set_hinting_default(rend);
    gk_rend_set_antialiasing_on(rend);
    atlas = gk_create_texture(rend, 32, 96);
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
                     static_cast<float>(g->advance_x / 64.0)};
            x += g->width;
        }
        quads.push_back(q);
    }
}

int LineY(int i) { return 30 + (i % 24) * 30; }

void BM_TextRendererPrint(benchmark::State& state) {
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < kLinesPerFrame; ++i) font->Print(kHud, 10 + (i % 3), LineY(i));
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerFrame);
}

void BM_BareImmediateMode(benchmark::State& state) {
    const int w = ol::Setup::GetWindowWidth(), h = ol::Setup::GetWindowHeight();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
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
            float pen = static_cast<float>(10 + (i % 3));
            const float base = static_cast<float>(LineY(i));
            for (const unsigned char c : kHud) {
                const Quad& q = quads[c - 32];
                glTexCoord2f(q.s0, q.t1);
                glVertex2f(pen + q.x0, base + q.y1);
                glTexCoord2f(q.s1, q.t1);
                glVertex2f(pen + q.x1, base + q.y1);
                glTexCoord2f(q.s1, q.t0);
                glVertex2f(pen + q.x1, base + q.y0);
                glTexCoord2f(q.s0, q.t0);
                glVertex2f(pen + q.x0, base + q.y0);
                pen += q.advance;
            }
        }
        glEnd();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerFrame);
}

BENCHMARK(BM_TextRendererPrint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareImmediateMode)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's real time per iteration so the ratio can be printed at the end.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!ol::Setup::SetupProgram(true, true, true) ||
        !ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0)) {
        std::fprintf(stderr, "no screen: run under a display\n");
        return 1;
    }
    font = new ol::TextRenderer(kFont, kWidth, kHeight, ol::Rgba::WHITE, 0, true);
    if (!font->IsValid()) {
        std::fprintf(stderr, "font %s did not load\n", kFont);
        return 1;
    }
    BuildBareAtlas();

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double layer = collector.times["BM_TextRendererPrint"];
    const double bare = collector.times["BM_BareImmediateMode"];
    if (layer > 0 && bare > 0) {
        std::printf("%d lines of %zu characters per frame: TextRenderer::Print / bare immediate mode = %.2f\n",
                    kLinesPerFrame, kHud.size(), layer / bare);
    }
    gk_destroy_texture(atlas);
    delete font;
    benchmark::Shutdown();
    return 0;
}
