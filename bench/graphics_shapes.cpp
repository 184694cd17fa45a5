// Per frame, the particle load of a busy game frame: 10,000 sparkle lines (width 4, smoothed,
// additive blending) and 5,000 small filled circles, drawn through the layer's shapes and by
// bare immediate-mode calls with the same vertices, side by side. The CPU column is the main
// thread's time, which is where immediate mode costs; the ratios printed at the end compare it,
// first from the benchmark runs, then from paired frames drawn back to back (the steadier figure
// on a busy machine).
// Run under a display: xvfb-run -a -s "-screen 0 1024x768x24" ./bench_graphics_shapes
#include <benchmark/benchmark.h>

#include "PairedFrames.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Blenders.h"
#include "Circle.h"
#include "Geometry.h"
#include "Line.h"
#include "Rgba.h"
#include "Settings.h"
#include "Setup.h"
#include "Transforms.h"

namespace {

constexpr int kLines = 10000;
constexpr int kCircles = 5000;
constexpr float kSparkleWidth = 4.0f;

struct LineData {
    ol::Vec2D start, end;
    ol::Rgba colour;
};
struct CircleData {
    ol::Vec2D pos;
    float radius;
    ol::Rgba colour;
};

std::vector<LineData> gLines;
std::vector<CircleData> gCircles;

void MakeScene() {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    gLines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        // A sparkle: a short streak along its flight, fading with its life.
        const float x = unit(rng) * 1024.0f, y = unit(rng) * 768.0f;
        const float angle = unit(rng) * 6.2831853f, length = 4.0f + unit(rng) * 16.0f;
        gLines.push_back({ol::Vec2D(x, y),
                          ol::Vec2D(x + std::cos(angle) * length, y - std::sin(angle) * length),
                          ol::Rgba(unit(rng), unit(rng), unit(rng), unit(rng))});
    }
    gCircles.reserve(kCircles);
    for (int i = 0; i < kCircles; ++i) {
        // Photons and stars: radius 2 to 6.
        gCircles.push_back({ol::Vec2D(unit(rng) * 1024.0f, unit(rng) * 768.0f),
                            2.0f + unit(rng) * 4.0f,
                            ol::Rgba(unit(rng), unit(rng), unit(rng), unit(rng))});
    }
}

// --- Through the layer ----------------------------------------------------------------------

void LayerLines() {
    for (const LineData& l : gLines) {
        ol::Line(l.start, l.end, kSparkleWidth).Draw(l.colour);
    }
}

void LayerCircles() {
    const float accuracy = ol::Settings::GetCircleAccuracy();
    for (const CircleData& c : gCircles) {
        ol::Circle(c.pos, c.radius, 1.0f, accuracy).Draw(c.colour);
    }
}

// --- Bare immediate mode, the same vertices ---------------------------------------------------

void BareLines() {
    glDisable(GL_TEXTURE_2D);
    glLineWidth(kSparkleWidth);
    for (const LineData& l : gLines) {
        glColor4f(l.colour.r, l.colour.g, l.colour.b, l.colour.a);
        glBegin(GL_LINES);
        glVertex2f(l.start.x, l.start.y);
        glVertex2f(l.end.x, l.end.y);
        glEnd();
    }
}

void BareCircles() {
    glDisable(GL_TEXTURE_2D);
    const float accuracy = ol::Settings::GetCircleAccuracy();
    for (const CircleData& c : gCircles) {
        double step = 2.0 * std::asin(1.0 / c.radius) / accuracy;
        if (step > ol::MAX_CIRCLE_ANGLE_INCREMENT) step = ol::MAX_CIRCLE_ANGLE_INCREMENT;
        const float inc = static_cast<float>(step);
        glColor4f(c.colour.r, c.colour.g, c.colour.b, c.colour.a);
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(c.pos.x, c.pos.y);
        for (float a = 0.0f; a < 6.283185307179586; a += inc) {
            glVertex2f(c.pos.x + static_cast<float>(std::cos(a) * c.radius),
                       c.pos.y + static_cast<float>(std::sin(a) * c.radius));
        }
        glVertex2f(c.pos.x + c.radius, c.pos.y);
        glEnd();
    }
}

// Each iteration is one frame: the drawing, then glFinish so that no work piles up across
// iterations (llvmpipe rasterises on its own threads; the waiting costs no main-thread CPU).
template <void (*Draw)()>
void Frame(benchmark::State& state) {
    ol::Blenders::Set(ol::BLEND_ADDITIVE);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        Draw();
        glFinish();
    }
}

void LayerFrame() {
    LayerLines();
    LayerCircles();
}
void BareFrame() {
    BareLines();
    BareCircles();
}

// Collects the main-thread CPU time per iteration of each benchmark for the ratios: the median
// when repetitions are asked for (--benchmark_repetitions=N), else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations == 0) continue;
            const double perIteration = run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") median[run.run_name.function_name] = perIteration;
            } else {
                single[run.run_name.function_name] = perIteration;
            }
        }
    }
    // Seconds per iteration for the benchmark's name.
    double CpuTime(const std::string& name) const {
        const auto m = median.find(name);
        if (m != median.end()) return m->second * Scale();
        const auto s = single.find(name);
        return s != single.end() ? s->second * Scale() : 0.0;
    }

private:
    // The benchmarks report in milliseconds.
    static double Scale() { return 1e-3; }
    std::map<std::string, double> median;
    std::map<std::string, double> single;
};

using bench::PairedRatio;

}  // namespace

BENCHMARK(Frame<LayerLines>)->Name("Lines/layer")->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<BareLines>)->Name("Lines/bare")->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<LayerCircles>)->Name("Circles/layer")->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<BareCircles>)->Name("Circles/bare")->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<LayerFrame>)->Name("Frame/layer")->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<BareFrame>)->Name("Frame/bare")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "bench_graphics_shapes needs a display (run it under xvfb-run)\n");
        return 1;
    }
    ol::Setup::SetupProgram(false, false, false);
    ol::Setup::SetupScreen(1024, 768, false, 32, 8, 0);
    MakeScene();
    // llvmpipe compiles its shader variants on first use: let that happen before timing.
    ol::Blenders::Set(ol::BLEND_ADDITIVE);
    for (int i = 0; i < 3; ++i) {
        LayerFrame();
        BareFrame();
        glFinish();
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nMain-thread CPU time per frame, layer / bare:\n");
    for (const char* what : {"Lines", "Circles", "Frame"}) {
        const double layer = reporter.CpuTime(std::string(what) + "/layer");
        const double bare = reporter.CpuTime(std::string(what) + "/bare");
        if (layer <= 0.0 || bare <= 0.0) continue;
        std::printf("  %-8s %.3f  (%.3f ms / %.3f ms)\n", what, layer / bare, layer * 1e3,
                    bare * 1e3);
    }

    ol::Blenders::Set(ol::BLEND_ADDITIVE);
    constexpr int kRounds = 31;
    std::printf("Paired frames, median of %d rounds of layer / bare:\n", kRounds);
    std::printf("  %-8s %.3f\n", "Lines", PairedRatio(LayerLines, BareLines, kRounds));
    std::printf("  %-8s %.3f\n", "Circles", PairedRatio(LayerCircles, BareCircles, kRounds));
    std::printf("  %-8s %.3f\n", "Frame", PairedRatio(LayerFrame, BareFrame, kRounds));
    return 0;
}
