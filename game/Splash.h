#pragma once
// The title screen: four title images circling on their own paths over a scrolling grid, a
// ticker of the high-score table, random fireworks, the pulsing prompt and the particle count.
// Enter plays, Esc quits (Esc wins when both are down).
#include <array>
#include <memory>

#include "Bitmap.h"
#include "HSParser.h"
#include "Movements.h"
#include "ParticleBox.h"
#include "Rgba.h"
#include "TextRenderer.h"

// One title image on its circle.
class SplashText {
public:
    // A circle about (x, y) of the radius, speed radians per update. The image stands at the
    // circle's first point until its first update.
    SplashText(float x, float y, ol::Bitmap* bitmap, float radius, float speed);
    ~SplashText() = default;
    SplashText(const SplashText&) = delete;
    SplashText& operator=(const SplashText&) = delete;

    void update();
    void draw() const;
    float getX() const { return x; }
    float getY() const { return y; }

private:
    ol::Bitmap* bitmap;  // not owned
    float x;
    float y;
    std::unique_ptr<Movement> movement;
};

class SplashScreen {
public:
    static constexpr int TITLE_IMAGES = 4;

    // Loads the title images and the fonts.
    SplashScreen();
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // Prepares the screen each time it opens: the table afresh, no pending ticks, no
    // particles, the ticker from the first entry, the game's camera at (0, 0).
    void initSplash();
    // One step per pending tick.
    void update();
    void render();
    // Runs the screen until Enter or Esc is down or a stop is requested; true for Enter alone.
    bool showSplash();

    int getTextTimer() const { return textTimer; }
    int getScoreIndex() const { return scoreIndex; }
    float getPromptAlpha() const { return promptAlpha; }
    const SplashText& getText(int i) const { return *texts[static_cast<std::size_t>(i)]; }
    const HighScoreParser& getHighScores() const { return highScores; }

    // The title screen's particles: ticker texts and fireworks.
    static ParticleBox pb;

private:
    struct Bitmaps {
        std::array<ol::Bitmap, TITLE_IMAGES> images;
    };

    std::array<std::unique_ptr<SplashText>, TITLE_IMAGES> texts;
    Bitmaps bitmaps;
    HighScoreParser highScores;
    int textTimer = 0;
    int scoreIndex = 0;
    ol::Rgba promptColor = ol::Rgba::WHITE;
    ol::TextRenderer bigFont;
    ol::TextRenderer smallFont;
    float promptAlpha = 1.0f;
    float promptAlphaDelta = -0.01f;
};
