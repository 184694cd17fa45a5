// Immediate-mode primitives against bare OpenGL: per frame 5,000 filled circles, 5,000 filled
// rectangles and 1,000 thick polylines of 8 points, drawn through ol::GfxRend and by bare
// immediate-mode calls with the same vertex counts. The CPU column is the main thread's time;
// the ratios printed at the end compare it per workload, as the median of paired frames drawn
// back to back in alternating order.
// Run under a display: xvfb-run -a -s "-screen 0 1024x768x24" ./bench_graphics_primitives
#include <benchmark/benchmark.h>

#include "PairedFrames.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "Blenders.h"
#include "GfxRend.h"
#include "Rgba.h"
#include "Setup.h"

namespace {

constexpr int kCircles = 5000;
constexpr int kRects = 5000;
constexpr int kStrips = 1000;
constexpr int kStripPoints = 8;
constexpr float kAccuracy = 0.5f;

struct Shape {
    float x, y, size;
    ol::Rgba colour;
};
std::vector<Shape> gShapes;
std::vector<float> gStripX, gStripY;

void MakeScene() {
    std::mt19937 rng(4321);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int n = std::max(kCircles, kRects);
    for (int i = 0; i < n; ++i)
        gShapes.push_back({unit(rng) * 1024.0f, unit(rng) * 768.0f, 2.0f + unit(rng) * 6.0f,
                           ol::Rgba(unit(rng), unit(rng), unit(rng), unit(rng))});
    for (int i = 0; i < kStrips * kStripPoints; ++i) {
        gStripX.push_back(unit(rng) * 1024.0f);
        gStripY.push_back(unit(rng) * 768.0f);
    }
}

void LayerCircles() {
    for (int i = 0; i < kCircles; ++i) {
        const Shape& s = gShapes[i];
        ol::GfxRend::Circle(s.x, s.y, s.size, s.colour, kAccuracy);
    }
}
void LayerRects() {
    for (int i = 0; i < kRects; ++i) {
        const Shape& s = gShapes[i];
        ol::GfxRend::Rect(s.x, s.y, s.size, s.size, s.colour);
    }
}
void LayerStrips() {
    for (int i = 0; i < kStrips; ++i)
        ol::GfxRend::LineStrip(&gStripX[i * kStripPoints], &gStripY[i * kStripPoints],
                               kStripPoints, gShapes[i].colour, 2.0f);
}

void BareCircles() {
    glDisable(GL_TEXTURE_2D);
    for (int i = 0; i < kCircles; ++i) {
        const Shape& s = gShapes[i];
        double step = 2.0 * std::asin(1.0 / s.size) / kAccuracy;
        if (step > 0.35 * M_PI) step = 0.35 * M_PI;
        const float inc = static_cast<float>(step);
        glColor4f(s.colour.r, s.colour.g, s.colour.b, s.colour.a);
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(s.x, s.y);
        for (float a = 0.0f; a <= 6.2831855f; a += inc)
            glVertex2f(s.x + std::cos(a) * s.size, s.y + std::sin(a) * s.size);
        glVertex2f(s.x + s.size, s.y);
        glEnd();
    }
    glEnable(GL_TEXTURE_2D);
}
void BareRects() {
    glDisable(GL_TEXTURE_2D);
    for (int i = 0; i < kRects; ++i) {
        const Shape& s = gShapes[i];
        glColor4f(s.colour.r, s.colour.g, s.colour.b, s.colour.a);
        glBegin(GL_QUADS);
        glVertex2f(s.x, s.y + s.size);
        glVertex2f(s.x + s.size, s.y + s.size);
        glVertex2f(s.x + s.size, s.y);
        glVertex2f(s.x, s.y);
        glEnd();
    }
    glEnable(GL_TEXTURE_2D);
}
// The same number of strip vertices, offsets worked out with plain perpendiculars.
void BareStrips() {
    glDisable(GL_TEXTURE_2D);
    for (int i = 0; i < kStrips; ++i) {
        const float* xs = &gStripX[i * kStripPoints];
        const float* ys = &gStripY[i * kStripPoints];
        const ol::Rgba& c = gShapes[i].colour;
        glColor4f(c.r, c.g, c.b, c.a);
        glBegin(GL_QUAD_STRIP);
        for (int k = 0; k < kStripPoints; ++k) {
            const int a = std::min(k, kStripPoints - 2);
            float dx = xs[a + 1] - xs[a], dy = ys[a + 1] - ys[a];
            const float len = std::sqrt(dx * dx + dy * dy);
            dx /= len;
            dy /= len;
            glVertex2f(xs[k] + 2.0f * dy, ys[k] - 2.0f * dx);
            glVertex2f(xs[k] - 2.0f * dy, ys[k] + 2.0f * dx);
        }
        glEnd();
    }
    glEnable(GL_TEXTURE_2D);
}

template <void (*Draw)()>
void Frame(benchmark::State& state) {
    ol::Blenders::Set(ol::BLEND_ALPHA);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        Draw();
        glFinish();
    }
}

using bench::PairedRatio;

BENCHMARK_TEMPLATE(Frame, LayerCircles)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Frame, BareCircles)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Frame, LayerRects)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Frame, BareRects)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Frame, LayerStrips)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Frame, BareStrips)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!ol::Setup::SetupProgram(true, true, true) ||
        !ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0)) {
        std::fprintf(stderr, "no screen\n");
        return 1;
    }
    MakeScene();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("CPU ratio layer / bare (median of 21 paired frames):\n");
    std::printf("  circles %.2f\n", PairedRatio(LayerCircles, BareCircles, 21));
    std::printf("  rects   %.2f\n", PairedRatio(LayerRects, BareRects, 21));
    std::printf("  strips  %.2f\n", PairedRatio(LayerStrips, BareStrips, 21));
    benchmark::Shutdown();
    return 0;
}
