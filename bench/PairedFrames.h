#pragma once
// Paired-frame timing: a layer frame and the same picture by bare OpenGL, drawn back to back in
// alternating order; the median ratio is steadier than separate runs when the load drifts.
#include <GL/gl.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

// Main-thread CPU seconds.
inline double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double TimeFrame(void (*draw)()) {
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    const double start = ThreadCpuSeconds();
    draw();
    glFinish();
    return ThreadCpuSeconds() - start;
}

// The median over rounds of (layer frame / bare frame).
inline double PairedRatio(void (*layer)(), void (*bare)(), int rounds) {
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        double l = 0.0, b = 0.0;
        if (i % 2 == 0) {
            l = TimeFrame(layer);
            b = TimeFrame(bare);
        } else {
            b = TimeFrame(bare);
            l = TimeFrame(layer);
        }
        if (b > 0.0) ratios.push_back(l / b);
    }
    if (ratios.empty()) return 0.0;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

}  // namespace bench
