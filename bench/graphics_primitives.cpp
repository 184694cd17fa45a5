// Immediate-mode primitives against bare OpenGL: per frame 5,000 filled circles, 5,000 filled
// rectangles and 1,000 thick polylines of 8 points with mitred corners, drawn through
// ol::GfxRend and by bare immediate-mode calls that draw the same picture. The figure is the
// paired ratio of main-thread CPU per frame (see PairedFrames.h for what that counts); the
// pictures are compared once.
//
// Each primitive turns texturing off and, when texture mapping is in use, on again, so that it
// leaves the state the layer promises; the bare side turns it off once per frame. For small
// filled rectangles that toggling is most of the cost (llvmpipe re-validates its state at the
// next draw), which makes the layer several times slower than bare GL there: the price of that
// rule, not a fault of the drawing.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ./bench_graphics_primitives [--rounds=N]
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "Blenders.h"
#include "GfxRend.h"
#include "PairedFrames.h"
#include "Rgba.h"

namespace {

constexpr int kCircles = 5000;
constexpr int kRects = 5000;
constexpr int kStrips = 1000;
constexpr int kStripPoints = 8;
constexpr float kAccuracy = 0.5f;
constexpr float kHalfWidth = 2.0f;  // the strips' bands are 4 pixels wide
constexpr int kDefaultRounds = 41;

struct Shape {
    float x, y, size;
    ol::Rgba colour;
};
std::vector<Shape> gShapes;
std::vector<float> gStripX, gStripY;

// Strips wander in segments of 20 to 60 pixels and turn by at most 60 degrees at a corner, so
// every corner is an ordinary mitre (never near a turn straight back).
void MakeScene() {
    std::mt19937 rng(4321);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int n = std::max(kCircles, kRects);
    for (int i = 0; i < n; ++i)
        gShapes.push_back({unit(rng) * 1024.0f, unit(rng) * 768.0f, 2.0f + unit(rng) * 6.0f,
                           ol::Rgba(unit(rng), unit(rng), unit(rng), unit(rng))});
    const float maxTurn = static_cast<float>(M_PI) / 3.0f;
    for (int s = 0; s < kStrips; ++s) {
        float x = 100.0f + unit(rng) * 824.0f, y = 100.0f + unit(rng) * 568.0f;
        float heading = unit(rng) * 2.0f * static_cast<float>(M_PI);
        for (int k = 0; k < kStripPoints; ++k) {
            gStripX.push_back(x);
            gStripY.push_back(y);
            const float length = 20.0f + unit(rng) * 40.0f;
            heading += (unit(rng) * 2.0f - 1.0f) * maxTurn;
            x += std::cos(heading) * length;
            y += std::sin(heading) * length;
        }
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
                               kStripPoints, gShapes[i].colour, kHalfWidth);
}

// --- Bare immediate mode: what a hand-written program calls for the same picture -------------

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

// A band of half-width hw along the points: square ends, and at each inner point the mitre,
// hw away from both segments, on the bisector of their normals.
void BareStrip(const float* xs, const float* ys, int n, float hw) {
    auto normal = [&](int i, float& nx, float& ny) {  // left of the segment i -> i + 1
        const float dx = xs[i + 1] - xs[i], dy = ys[i + 1] - ys[i];
        const float len = std::sqrt(dx * dx + dy * dy);
        nx = dy / len;
        ny = -dx / len;
    };
    float nx = 0.0f, ny = 0.0f;
    normal(0, nx, ny);
    glBegin(GL_QUAD_STRIP);
    glVertex2f(xs[0] + hw * nx, ys[0] + hw * ny);
    glVertex2f(xs[0] - hw * nx, ys[0] - hw * ny);
    for (int k = 1; k < n - 1; ++k) {
        float mx = 0.0f, my = 0.0f;
        normal(k, mx, my);
        float bx = nx + mx, by = ny + my;
        const float blen = std::sqrt(bx * bx + by * by);
        bx /= blen;
        by /= blen;
        const float scale = hw / (bx * nx + by * ny);  // 1 / cos of half the turn
        glVertex2f(xs[k] + bx * scale, ys[k] + by * scale);
        glVertex2f(xs[k] - bx * scale, ys[k] - by * scale);
        nx = mx;
        ny = my;
    }
    glVertex2f(xs[n - 1] + hw * nx, ys[n - 1] + hw * ny);
    glVertex2f(xs[n - 1] - hw * nx, ys[n - 1] - hw * ny);
    glEnd();
}

void BareStrips() {
    glDisable(GL_TEXTURE_2D);
    for (int i = 0; i < kStrips; ++i) {
        const ol::Rgba& c = gShapes[i].colour;
        glColor4f(c.r, c.g, c.b, c.a);
        BareStrip(&gStripX[i * kStripPoints], &gStripY[i * kStripPoints], kStripPoints,
                  kHalfWidth);
    }
    glEnable(GL_TEXTURE_2D);
}

void AlphaBlending() { ol::Blenders::Set(ol::BLEND_ALPHA); }

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench::RoundsFromArgs(argc, argv, kDefaultRounds);
    if (!bench::OpenScreen("bench_graphics_primitives")) return 1;
    MakeScene();
    std::printf("Primitives: %d filled circles, %d filled rectangles, %d mitred polylines of %d "
                "points per frame, alpha blending, ol::GfxRend against bare immediate mode\n",
                kCircles, kRects, kStrips, kStripPoints);
    bench::PrintTimingNote(rounds);
    bench::WarmUp(LayerCircles, BareCircles, AlphaBlending);
    bench::WarmUp(LayerRects, BareRects, AlphaBlending);
    bench::WarmUp(LayerStrips, BareStrips, AlphaBlending);
    const bench::Paired circles =
        bench::MeasureWorkload("Circles", LayerCircles, BareCircles, rounds, AlphaBlending);
    const bench::Paired rects =
        bench::MeasureWorkload("Rects", LayerRects, BareRects, rounds, AlphaBlending);
    const bench::Paired strips =
        bench::MeasureWorkload("Strips", LayerStrips, BareStrips, rounds, AlphaBlending);
    std::printf("Note: every GfxRend primitive turns texturing off, and on again when texture "
                "mapping is in use, as the state it\n"
                "      must leave requires; the bare side does it once per frame. For small "
                "filled rectangles that toggling\n"
                "      costs several times bare GL (Rects above; 7-9x is usual): the price of "
                "that rule, not a fault.\n");
    bench::printBenchSummary(
        "primitives, layer / bare GL, main-thread CPU, paired frames",
        "Circles " + bench::RatioText(circles) + ", Strips " + bench::Fixed(strips.ratio, 2) +
            ", Rects " + bench::Fixed(rects.ratio, 2) +
            " (texturing toggled per call: the price of the state rule)");
    return 0;
}
