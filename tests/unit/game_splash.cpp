/*
 * Drives the title screen without sprites or a display and checks its keys, score ticker,
 * fireworks, prompt, moving images and log entries. The fixture writes a known score table,
 * replaces the sprite loader and scripts the keys. Most tests then call initSplash and let run()
 * hand a number of ticks to update(), while the key and stop tests go through the whole showSplash
 * loop. Particles live in a box shared by the class, so initSplash has to empty it before ticker
 * texts are counted.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Game.h"
#include "Input.h"
#include "Main.h"
#include "Particle.h"
#include "Random.h"
#include "Splash.h"
#include "StopMidLoop.h"
#include "TestSupport.h"
#include "Utils.h"

namespace {

// Reports success without touching the bitmap, so the screen can be built with no image files.
bool fakeSprite(ol::Bitmap&, const std::string&) { return true; }

// Skips the sparks of fireworks, which share the box, and keeps the oldest text first.
std::vector<std::string> tickerTexts() {
    std::vector<std::string> texts;
    for (const auto& p : SplashScreen::pb.getParticles()) {
        if (const auto* t = dynamic_cast<const FloatTextParticle*>(p.get())) texts.push_back(t->getText());
    }
    return texts;
}

// The title screen without a screen: its rules need neither sprites nor fonts.
class TitleScreen : public ::testing::Test {
protected:
    void SetUp() override {
        myLog.open("log.txt");
        Game::createIstance(Game::Assets::None);
        // Five entries, so that the ticker's wrap can be seen. The table shown is read after
        // construction: deleting this file before initSplash yields the default table.
        olt::WriteFile("score.dat", "ace 9000\nbob 8000\ncid 7000\ndee 6000\neve 5000\n");
        splash = std::make_unique<SplashScreen>();
    }
    void run(int ticks) {
        // update() works through all the ticks owed in one call and must bring the counter back to
        // zero.
        speedCounter = ticks;
        splash->update();
        EXPECT_EQ(speedCounter.load(), 0);
    }

    ScopedSpriteLoader sprites{fakeSprite};
    ScopedScreenSize screen{1024, 768};
    ScriptedInput in;
    // Declared last, so it is destroyed first, while the sprite loader, screen size and input are
    // still in place.
    std::unique_ptr<SplashScreen> splash;
};

}  // namespace

TEST_F(TitleScreen, EnterPlaysEscQuitsEscWins) {
    struct Case {
        bool enter, esc, play;
    } cases[] = {{true, false, true}, {false, true, false}, {true, true, false}};
    for (const Case& c : cases) {
        in.releaseAll();
        if (c.enter) in.press(KEY_ENTER);
        if (c.esc) in.press(KEY_ESC);
        speedCounter = 0;
        // A key down when the screen opens ends it before any tick or frame.
        EXPECT_EQ(splash->showSplash(), c.play) << c.enter << c.esc;
        EXPECT_EQ(SplashScreen::pb.getCount(), 0);
    }
    std::vector<std::string> entries;
    for (const std::string& line : olt::ReadLines("log.txt")) {
        // Cuts off the eleven-character stamp: an opening bracket, eight characters, a closing
        // bracket and a space.
        if (line.size() > 11 && line[0] == '[') entries.push_back(line.substr(11));
    }
    const std::vector<std::string> want = {"entering splash", "exiting splash", "entering splash",
                                           "exiting splash", "entering splash", "exiting splash"};
    std::vector<std::string> splashLines;
    for (const std::string& e : entries) {
        if (e.find("splash") != std::string::npos) splashLines.push_back(e);
    }
    EXPECT_EQ(splashLines, want);
}

TEST_F(TitleScreen, TickerShowsTheTableInTurnEvery201Ticks) {
    ScriptedRandom noFireworks({32767}, true);
    splash->initSplash();
    // Moves the camera away so that the second initSplash has something to reset.
    Game::getIstance()->setCameraXY(5, 5);
    splash->initSplash();
    EXPECT_EQ(Game::getIstance()->getCameraX(), 0.0f);
    // The first tick shows an entry and sets the timer to 200. The next 200 ticks count it down
    // and tick 202 shows the second, so entries appear at ticks 1, 202, 403, 604 and 805.
    run(1);
    EXPECT_EQ(tickerTexts(), std::vector<std::string>{"1. ace 9000"});
    EXPECT_EQ(splash->getTextTimer(), 200);
    EXPECT_EQ(splash->getScoreIndex(), 1);
    run(200);
    EXPECT_EQ(tickerTexts().size(), 1u);
    run(1);
    EXPECT_EQ(tickerTexts(), (std::vector<std::string>{"1. ace 9000", "2. bob 8000"}));
    // Texts fade out in about 300 ticks; the ticker wraps after the fifth entry.
    run(201 * 3);
    // At tick 805 the fourth text is 201 ticks old and still visible, while the third, 402 ticks
    // old, has gone.
    EXPECT_EQ(tickerTexts(), (std::vector<std::string>{"4. dee 6000", "5. eve 5000"}));
    run(201);
    EXPECT_EQ(tickerTexts(), (std::vector<std::string>{"5. eve 5000", "1. ace 9000"}));
    // Reopening starts again from the first entry with an empty box.
    splash->initSplash();
    EXPECT_EQ(SplashScreen::pb.getCount(), 0);
    run(1);
    EXPECT_EQ(tickerTexts(), std::vector<std::string>{"1. ace 9000"});
}

TEST_F(TitleScreen, FireworkAddsSeventySparks) {
    splash->initSplash();
    {
        // probability(1) hits with a draw of 0; then y, x and the colour.
        ScriptedRandom burst({0, 16384, 8192, 32767, 32767, 32767, 16384});
        run(1);
    }
    EXPECT_EQ(SplashScreen::pb.getCount(), 71);  // the ticker text and the burst
}

TEST_F(TitleScreen, PromptPulsesBetweenFullAndAThird) {
    ScriptedRandom noFireworks({32767}, true);
    splash->initSplash();
    EXPECT_FLOAT_EQ(splash->getPromptAlpha(), 1.0f);
    run(70);
    EXPECT_GT(splash->getPromptAlpha(), 0.3f);
    // Tick 71 takes the value just below 0.3, and that turns it: tick 72 is above again.
    run(1);
    EXPECT_LT(splash->getPromptAlpha(), 0.3f);
    run(1);
    EXPECT_GT(splash->getPromptAlpha(), 0.3f);
    run(200);
    EXPECT_LE(splash->getPromptAlpha(), 1.0f + 1e-6f);
}

TEST_F(TitleScreen, TitleImagesCircleFromTheirFirstPoint) {
    // "vo" circles (200, 175) with radius 80: it starts at the circle's first point.
    EXPECT_FLOAT_EQ(splash->getText(0).getX(), 280.0f);
    EXPECT_FLOAT_EQ(splash->getText(0).getY(), 175.0f);
    ScriptedRandom noFireworks({32767}, true);
    splash->initSplash();
    // The first tick uses angle 0 and only then advances, so the image moves on the second tick,
    // by 0.02 radians.
    run(1);
    EXPECT_FLOAT_EQ(splash->getText(0).getX(), 280.0f);
    run(1);
    EXPECT_NEAR(splash->getText(0).getX(), 200.0f + 80.0f * std::cos(0.02f), 1e-3);
    EXPECT_NEAR(splash->getText(0).getY(), 175.0f - 80.0f * std::sin(0.02f), 1e-3);
}

TEST_F(TitleScreen, MissingTableIsRebuilt) {
    std::remove("score.dat");
    ScriptedRandom noFireworks({32767}, true);
    splash->initSplash();
    run(1);
    EXPECT_EQ(tickerTexts(), std::vector<std::string>{"1. DRALUN 1000"});
    EXPECT_NE(olt::ReadFile("log.txt").find("Cannot find score.dat. Building default data..."), std::string::npos);
}

TEST_F(TitleScreen, ClosingIsLogged) {
    splash.reset();
    EXPECT_NE(olt::ReadFile("log.txt").find("] destroying splash...\n"), std::string::npos);
}

TEST_F(TitleScreen, StopRequestLeavesTheScreenAtItsNextPassWithoutPlaying) {
    ScriptedRandom noFireworks({32767}, true);
    // Each pass reads Enter and Esc: the request comes in the middle of the tenth pass.
    olt::StopMidLoop stop(19);
    // Starts as true, so the check below passes only if showSplash really returned false.
    bool play = true;
    EXPECT_NO_THROW(play = splash->showSplash());
    EXPECT_FALSE(play);
    // Nine passes make 18 reads, so read 19 opens the tenth pass. Finishing it makes 20, and one
    // further pass 22.
    EXPECT_LE(stop.reads(), 22) << "one more pass at most";
    EXPECT_NE(olt::ReadFile("log.txt").find("] exiting splash\n"), std::string::npos);
}
