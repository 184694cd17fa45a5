// Per frame, the particle load of a busy game frame: 10,000 sparkle lines (width 4, smoothed,
// additive blending) and 5,000 small filled circles, drawn through the layer's shapes and by
// bare immediate-mode calls with the same vertices. The figure is the paired ratio of
// main-thread CPU per frame (see PairedFrames.h for what that counts); the pictures are
// compared once.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ./bench_graphics_shapes [--rounds=N]
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "Blenders.h"
#include "Circle.h"
#include "Geometry.h"
#include "Line.h"
#include "PairedFrames.h"
#include "Rgba.h"
#include "Settings.h"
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

void LayerFrame() {
    LayerLines();
    LayerCircles();
}
void BareFrame() {
    BareLines();
    BareCircles();
}

void AdditiveBlending() { ol::Blenders::Set(ol::BLEND_ADDITIVE); }

constexpr int kDefaultRounds = 41;

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench::RoundsFromArgs(argc, argv, kDefaultRounds);
    if (!bench::OpenScreen("bench_graphics_shapes")) return 1;
    MakeScene();
    std::printf("Shapes: %d smooth width-%g lines and %d filled circles per frame, additive "
                "blending, ol::Line / ol::Circle against bare immediate mode\n",
                kLines, kSparkleWidth, kCircles);
    bench::PrintTimingNote(rounds);
    bench::WarmUp(LayerFrame, BareFrame, AdditiveBlending);
    const bench::Paired lines =
        bench::MeasureWorkload("Lines", LayerLines, BareLines, rounds, AdditiveBlending);
    const bench::Paired circles =
        bench::MeasureWorkload("Circles", LayerCircles, BareCircles, rounds, AdditiveBlending);
    const bench::Paired frame =
        bench::MeasureWorkload("Frame", LayerFrame, BareFrame, rounds, AdditiveBlending);
    bench::printBenchSummary(
        "shapes, " + std::to_string(kLines) + " lines + " + std::to_string(kCircles) +
            " circles per frame, layer / bare GL, main-thread CPU, paired frames",
        "Frame " + bench::RatioText(frame) + "; Lines " + bench::Fixed(lines.ratio, 2) +
            ", Circles " + bench::Fixed(circles.ratio, 2));
    return 0;
}
