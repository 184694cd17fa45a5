#pragma once
// Paired-frame timing: a frame drawn through the layer and the same picture drawn by bare
// OpenGL, back to back in alternating order, many times over. Each pair sees the same load, so
// the median of the per-pair ratios holds steady while the machine's load drifts; ratios of
// separately timed runs do not.
//
// What a frame's time is: the main thread's CPU time (CLOCK_THREAD_CPUTIME_ID) from the first
// drawing call to the return of glFinish, with the clear and the previous frame finished before
// the clock starts. That covers the program's own calls and the driver's work on the calling
// thread (vertex processing, primitive set-up and binning). llvmpipe rasterises and shades on
// its own threads while the main thread sleeps in glFinish, so that work is not counted: it is
// the same on both sides whenever the two pictures are the same, which ComparePictures checks.
#include <GL/gl.h>

#include "Setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

using Draw = void (*)();

// Main-thread CPU seconds.
inline double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One frame of draw on a cleared back buffer; prepare (untimed) sets the state both sides start
// from, such as the blender.
inline double TimeFrame(Draw prepare, Draw draw) {
    if (prepare != nullptr) prepare();
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    const double start = ThreadCpuSeconds();
    draw();
    glFinish();
    return ThreadCpuSeconds() - start;
}

// q in [0, 1] of the values (nearest rank).
inline double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t i = static_cast<size_t>(std::lround(q * static_cast<double>(values.size() - 1)));
    return values[i];
}

struct Paired {
    double ratio = 0.0;      // median over the pairs of layer time / bare time
    double ratioLow = 0.0;   // first quartile of the ratios
    double ratioHigh = 0.0;  // third quartile
    double layerMs = 0.0;    // median layer frame, main-thread CPU milliseconds
    double bareMs = 0.0;     // median bare frame
    int pairs = 0;
};

// rounds pairs of frames, the side drawn first alternating from pair to pair.
inline Paired PairFrames(Draw layer, Draw bare, int rounds, Draw prepare = nullptr) {
    std::vector<double> ratios, layers, bares;
    for (int i = 0; i < rounds; ++i) {
        double l = 0.0, b = 0.0;
        if (i % 2 == 0) {
            l = TimeFrame(prepare, layer);
            b = TimeFrame(prepare, bare);
        } else {
            b = TimeFrame(prepare, bare);
            l = TimeFrame(prepare, layer);
        }
        layers.push_back(l);
        bares.push_back(b);
        if (b > 0.0) ratios.push_back(l / b);
    }
    Paired p;
    p.pairs = static_cast<int>(ratios.size());
    p.ratio = Quantile(ratios, 0.5);
    p.ratioLow = Quantile(ratios, 0.25);
    p.ratioHigh = Quantile(ratios, 0.75);
    p.layerMs = Quantile(layers, 0.5) * 1e3;
    p.bareMs = Quantile(bares, 0.5) * 1e3;
    return p;
}

inline std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// "1.03 (middle half 0.99-1.07 of 41 pairs)"
inline std::string RatioText(const Paired& p) {
    return Fixed(p.ratio, 2) + " (middle half " + Fixed(p.ratioLow, 2) + "-" +
           Fixed(p.ratioHigh, 2) + " of " + std::to_string(p.pairs) + " pairs)";
}

// One workload's line: both sides' median frame times and the paired ratio.
inline void PrintPaired(const char* name, const Paired& p) {
    std::printf("  %-12s layer %8.3f ms   bare %8.3f ms   layer / bare %s\n", name, p.layerMs,
                p.bareMs, RatioText(p).c_str());
    std::fflush(stdout);
}

struct PictureMatch {
    long differing = 0;     // pixels whose red, green or blue differ
    long total = 0;
    int maxDifference = 0;  // largest difference of one channel, 0..255
};

// Draws each side once on a cleared back buffer and compares what it left there (red, green
// and blue: the alpha channel is masked off on the screen).
inline PictureMatch ComparePictures(Draw layer, Draw bare, Draw prepare = nullptr) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];
    auto grab = [&](Draw draw) {
        if (prepare != nullptr) prepare();
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(viewport[0], viewport[1], w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const std::vector<unsigned char> a = grab(layer);
    const std::vector<unsigned char> b = grab(bare);
    PictureMatch m;
    m.total = static_cast<long>(w) * h;
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[i + c] - b[i + c]));
        if (worst > 0) ++m.differing;
        m.maxDifference = std::max(m.maxDifference, worst);
    }
    return m;
}

inline std::string PictureText(const PictureMatch& m) {
    if (m.differing == 0) return "identical (" + std::to_string(m.total) + " pixels compared)";
    return std::to_string(m.differing) + " of " + std::to_string(m.total) +
           " pixels differ, by at most " + std::to_string(m.maxDifference) + " of 255";
}

inline void PrintPicture(const char* name, const PictureMatch& m) {
    std::printf("  %-12s pictures: %s\n", name, PictureText(m).c_str());
    std::fflush(stdout);
}

// The number of pairs: "--rounds=N" among the arguments, else fallback.
inline int RoundsFromArgs(int argc, char** argv, int fallback) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            const int n = std::atoi(argv[i] + 9);
            if (n > 0) return n;
        }
    }
    return fallback;
}

// Lets llvmpipe compile its shader variants before anything is timed.
inline void WarmUp(Draw layer, Draw bare, Draw prepare = nullptr, int frames = 3) {
    for (int i = 0; i < frames; ++i) {
        TimeFrame(prepare, layer);
        TimeFrame(prepare, bare);
    }
}

// Opens the benchmark's windowed screen (no keyboard, mouse or timer: nothing here reads them),
// or says on stderr why it cannot.
inline bool OpenScreen(const char* name, int width = 1024, int height = 768) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "%s needs a display (run it under xvfb-run)\n", name);
        return false;
    }
    if (!ol::Setup::SetupProgram(false, false, false) ||
        !ol::Setup::SetupScreen(width, height, false, 32, 8, 0)) {
        std::fprintf(stderr, "%s: no screen\n", name);
        return false;
    }
    return true;
}

// The line that says what the figures below it are.
inline void PrintTimingNote(int rounds) {
    std::printf("Main-thread CPU per frame, medians of %d paired frames; llvmpipe's rasteriser "
                "threads are not counted\n", rounds);
}

// One workload: checks that both sides draw the same picture, then times them in pairs.
inline Paired MeasureWorkload(const char* name, Draw layer, Draw bare, int rounds,
                              Draw prepare = nullptr) {
    PrintPicture(name, ComparePictures(layer, bare, prepare));
    const Paired p = PairFrames(layer, bare, rounds, prepare);
    PrintPaired(name, p);
    return p;
}

}  // namespace bench
