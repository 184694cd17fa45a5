// The frame counter, driven by a scripted clock: the Allegro timer is stopped after Start and
// the milliseconds are counted in by hand.
#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "FpsCounter.h"
#include "Setup.h"
#include "TestSupport.h"

namespace ol {

struct FpsCounterProbe {
    static int FramesPerCheck() { return FpsCounter::framesPerCheck; }
    static int Timer() { return FpsCounter::timer; }
    static int FrameCount() { return FpsCounter::frameCount; }
    static void ZeroTimer() { FpsCounter::timer = 0; }
};

}  // namespace ol

using ol::FpsCounter;
using ol::FpsCounterProbe;

namespace {

class Fps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ol::Setup::SetupProgram(false, false, true));
        FpsCounter::Start(60.0f);
        // The real clock stops; time passes only when the test says so.
        remove_int(FpsCounter::Tick);
        FpsCounterProbe::ZeroTimer();
    }
    static void Pass(int ms) {
        for (int i = 0; i < ms; ++i) FpsCounter::Tick();
    }
    // Draws `frames` frames spread over `ms` milliseconds; returns the last delta time.
    static float Frames(int frames, int ms) {
        float delta = 0.0f;
        for (int i = 0; i < frames; ++i) {
            Pass(ms / frames + (i < ms % frames ? 1 : 0));
            delta = FpsCounter::NewFrameStarted();
        }
        return delta;
    }
};

}  // namespace

TEST_F(Fps, MeasuresOverTheWindowAndAdaptsIt) {
    ASSERT_EQ(FpsCounterProbe::Timer(), 0);
    ASSERT_EQ(FpsCounterProbe::FramesPerCheck(), 50);
    // 50 frames are not yet a measurement.
    EXPECT_EQ(Frames(50, 850), 0.0f);
    EXPECT_EQ(FpsCounter::GetFps(), 0.0f);
    // The 51st frame measures 51 frames in 850 ms; the first measurement halves the window.
    EXPECT_FLOAT_EQ(FpsCounter::NewFrameStarted(), 1.0f);
    EXPECT_FLOAT_EQ(FpsCounter::GetFps(), 60.0f);
    EXPECT_FLOAT_EQ(FpsCounter::GetDeltaTime(), 1.0f);
    EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), 25);
    EXPECT_EQ(FpsCounterProbe::Timer(), 0);
    EXPECT_EQ(FpsCounterProbe::FrameCount(), 0);

    // 60 frames a second again: calm, the window doubles up to 50.
    EXPECT_FLOAT_EQ(Frames(26, 26000 / 60), 60.0f / (26 * 1000.0f / (26000 / 60)));
    EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), 50);
    // A fall to 40 (q about 0.67) halves it.
    Frames(51, 51 * 25);
    EXPECT_FLOAT_EQ(FpsCounter::GetFps(), 40.0f);
    EXPECT_FLOAT_EQ(FpsCounter::GetDeltaTime(), 1.5f);
    EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), 25);
    Frames(26, 26 * 25);  // still 40: calm
    EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), 50);
    // From 40 to 50 (q 1.25, within 1 / 0.7): calm. From 50 to 100: a jump.
    Frames(51, 51 * 20);
    EXPECT_FLOAT_EQ(FpsCounter::GetFps(), 50.0f);
    EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), 50);
    Frames(51, 51 * 10);
    EXPECT_FLOAT_EQ(FpsCounter::GetFps(), 100.0f);
    EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), 25);
    // Repeated jumps stop at 10 frames.
    const int jumps[] = {50, 100, 50, 100};
    const int expected[] = {12, 10, 10, 10};
    for (int i = 0; i < 4; ++i) {
        const int frames = FpsCounterProbe::FramesPerCheck() + 1;
        Frames(frames, frames * 1000 / jumps[i]);
        EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), expected[i]) << i;
    }
}

TEST_F(Fps, FixedWindowAndBackToAdaptive) {
    FpsCounter::SetNumOfAveragedFrames(15);
    EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), 15);
    Frames(16, 16 * 10);
    EXPECT_FLOAT_EQ(FpsCounter::GetFps(), 100.0f);
    Frames(16, 16 * 40);  // a jump changes nothing in fixed mode
    EXPECT_FLOAT_EQ(FpsCounter::GetFps(), 25.0f);
    EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), 15);

    FpsCounter::SetNumOfAveragedFrames(-1);
    EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), 30);
    Frames(31, 31 * 40);
    EXPECT_FLOAT_EQ(FpsCounter::GetFps(), 25.0f);
    EXPECT_EQ(FpsCounterProbe::FramesPerCheck(), 50);  // calm: doubled, then held at 50
}

TEST_F(Fps, PausedTimeAndFramesAreNotCounted) {
    Frames(51, 850);
    ASSERT_FLOAT_EQ(FpsCounter::GetDeltaTime(), 1.0f);
    Frames(10, 100);
    FpsCounter::Pause();
    Pass(5000);
    for (int i = 0; i < 100; ++i) EXPECT_FLOAT_EQ(FpsCounter::NewFrameStarted(), 1.0f);
    EXPECT_EQ(FpsCounterProbe::FrameCount(), 10);
    FpsCounter::Resume();
    EXPECT_EQ(FpsCounterProbe::Timer(), 100);
    Frames(16, 325);  // 26 frames in 425 ms in all
    EXPECT_NEAR(FpsCounter::GetFps(), 26 * 1000.0f / 425, 1e-3);
}

// Pausing twice does not count the time between, and resuming when not paused loses nothing.
TEST_F(Fps, RepeatedPauseAndResumeCountOnlyRunningTime) {
    Frames(51, 850);
    Frames(10, 100);
    FpsCounter::Resume();
    EXPECT_EQ(FpsCounterProbe::Timer(), 100);
    FpsCounter::Pause();
    Pass(300);
    FpsCounter::Pause();
    Pass(700);
    FpsCounter::Resume();
    EXPECT_EQ(FpsCounterProbe::Timer(), 100);
    Frames(5, 100);
    FpsCounter::Resume();
    EXPECT_EQ(FpsCounterProbe::Timer(), 200);
    Frames(11, 225);  // 26 frames in 425 ms in all
    EXPECT_NEAR(FpsCounter::GetFps(), 26 * 1000.0f / 425, 1e-3);
}

TEST_F(Fps, NoTimeNoMeasurement) {
    for (int i = 0; i < 200; ++i) EXPECT_EQ(FpsCounter::NewFrameStarted(), 0.0f);
    EXPECT_EQ(FpsCounter::GetFps(), 0.0f);
    // Once time passes, the frames counted so far are measured.
    Pass(1000);
    FpsCounter::NewFrameStarted();
    EXPECT_FLOAT_EQ(FpsCounter::GetFps(), 201.0f);
}

TEST_F(Fps, RealTimerTicks) {
    FpsCounter::Start(60.0f);
    // Allegro's timer thread counts milliseconds on its own; a busy machine may hold it back
    // for a while, so the test waits until it has counted one.
    ASSERT_TRUE(olt::WaitFor([] { return FpsCounterProbe::Timer() > 0; }, std::chrono::seconds(60),
                             std::chrono::milliseconds(1)));
    for (int i = 0; i < 51; ++i) FpsCounter::NewFrameStarted();
    EXPECT_GT(FpsCounter::GetFps(), 0.0f);
    remove_int(FpsCounter::Tick);
}

// Started before the program is set up there is no timer to install: the counter says so and
// waits instead of crashing, measuring nothing.
TEST(FpsWithoutSetup, StartBeforeTheProgramIsSetUp) {
    FpsCounter::Start(60.0f);
    bool logged = false;
    for (const std::string& l : olt::ReadLines("layer.log"))
        logged |= l == "ERROR: Can't start the frame counter's timer before the program is set up!";
    EXPECT_TRUE(logged);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(FpsCounter::NewFrameStarted(), 0.0f);
    EXPECT_EQ(FpsCounterProbe::Timer(), 0);
}
