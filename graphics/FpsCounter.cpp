#include "FpsCounter.h"

#include <allegro.h>

#include "Log.h"

namespace ol {

float FpsCounter::defaultFps = 60.0f;
std::atomic<int> FpsCounter::timer{0};
int FpsCounter::frameCount = 0;
float FpsCounter::fps = 0.0f;
float FpsCounter::deltaTime = 0.0f;
bool FpsCounter::paused = false;
int FpsCounter::pausedTimer = 0;
int FpsCounter::framesPerCheck = FRAMES_PER_CHECK;
int FpsCounter::normalFPC = 50;
int FpsCounter::quickFPC = 10;
bool FpsCounter::useAdvanced = true;
float FpsCounter::actionLimit = 0.3f;

void FpsCounter::Start(float newDefaultFps) {
    defaultFps = newDefaultFps;
    timer = 0;
    frameCount = 0;
    framesPerCheck = normalFPC;
    paused = false;
    // Allegro's timer crashes when Allegro itself is not installed (before SetupProgram, or
    // after it failed): the counter then waits without a clock.
    if (system_driver == nullptr) {
        OlError("Can't start the frame counter's timer before the program is set up!");
        return;
    }
    if (install_int(Tick, MS_PER_TICK) != 0) {
        OlError("Couldn't start the frame counter's timer!");
    }
}

void FpsCounter::Tick() { timer.fetch_add(1, std::memory_order_relaxed); }

float FpsCounter::NewFrameStarted() {
    if (paused) return deltaTime;
    ++frameCount;
    const int elapsed = timer.load(std::memory_order_relaxed);
    if (frameCount <= framesPerCheck || elapsed <= 0) return deltaTime;

    const float old = fps;
    fps = static_cast<float>(frameCount * 1000.0 / elapsed);
    if (useAdvanced) {
        // Against no earlier rate every rate is a jump (the ratio would be infinite).
        bool jump = true;
        if (old != 0.0f) {
            const float q = fps / old;
            jump = 1.0f - q > actionLimit || 1.0f - 1.0f / q > actionLimit;
        }
        if (jump) {
            framesPerCheck /= 2;
            if (framesPerCheck < quickFPC) framesPerCheck = quickFPC;
        } else {
            // Halved before doubling would overflow: the bound is reached either way.
            framesPerCheck = framesPerCheck > normalFPC / 2 ? normalFPC : framesPerCheck * 2;
            if (framesPerCheck > normalFPC) framesPerCheck = normalFPC;
        }
    }
    frameCount = 0;
    // Only the milliseconds that were measured are taken away: a tick that came in since the
    // read counts for the next measurement instead of being lost.
    timer.fetch_sub(elapsed, std::memory_order_relaxed);
    deltaTime = defaultFps / fps;
    return deltaTime;
}

// The timer runs on while paused: only the first Pause may save it, and only a Resume of a
// real pause may put it back, or paused time is counted and running time lost.
void FpsCounter::Pause() {
    if (paused) return;
    paused = true;
    pausedTimer = timer.load(std::memory_order_relaxed);
}

void FpsCounter::Resume() {
    if (!paused) return;
    paused = false;
    timer = pausedTimer;
}

void FpsCounter::SetNumOfAveragedFrames(int n) {
    if (n == -1) {
        useAdvanced = true;
        framesPerCheck = FRAMES_PER_CHECK;
    } else {
        useAdvanced = false;
        framesPerCheck = n;
    }
}

}  // namespace ol
