#pragma once
// Frame-rate measurement from a 1 ms Allegro timer, averaged over a number of frames that
// shrinks after a jump of the rate and grows back in calm periods, and the delta time that
// makes movement independent of the frame rate.
#include <atomic>

namespace ol {

// The timer period in milliseconds.
constexpr int MS_PER_TICK = 1;
// The frames per measurement of the adaptive mode when it is selected again.
constexpr int FRAMES_PER_CHECK = 30;

class FpsCounter {
public:
    // Resets the measurement and starts the timer; fps and the delta time keep their values.
    // Before the program is set up there is no timer: an error line, and nothing is measured.
    static void Start(float defaultFps);
    // One timer period has passed (Allegro's timer thread).
    static void Tick();
    // Call once per drawn frame; returns the delta time, 1 at defaultFps.
    static float NewFrameStarted();
    static float GetDeltaTime() { return deltaTime; }
    static float GetFps() { return fps; }
    // The time between Pause and Resume is not counted.
    static void Pause();
    static void Resume();
    // -1 selects the adaptive window (starting at FRAMES_PER_CHECK); any other n fixes it.
    static void SetNumOfAveragedFrames(int n);

private:
    friend struct FpsCounterProbe;  // tests drive the clock by hand

    static float defaultFps;
    // Written by the timer thread, read and reset by the main thread.
    static std::atomic<int> timer;
    static int frameCount;
    static float fps;
    static float deltaTime;
    static bool paused;
    static int pausedTimer;
    static int framesPerCheck;
    static int normalFPC;
    static int quickFPC;
    static bool useAdvanced;
    static float actionLimit;
};

}  // namespace ol
