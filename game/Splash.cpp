/*
 * Runs a screen whose animation advances by ticks while its drawing happens once per loop pass.
 * showSplash calls initSplash first, then alternates update and render until a key or a stop
 * request ends the loop. update spends the pending speedCounter, moving the images, particles,
 * ticker and prompt one step per tick, and render draws what those steps left. The grid scrolls by
 * frames instead. The particle box is static, so initSplash has to empty it of what an earlier
 * showing left.
 */
#include "Splash.h"

#include <allegro.h>

#include <string>

#include "Canvas.h"
#include "Game.h"
#include "HSForm.h"
#include "Input.h"
#include "Log.h"
#include "Logger.h"
#include "Main.h"
#include "Signals.h"
#include "Utils.h"

extern Logger myLog;

ParticleBox SplashScreen::pb;

namespace {

struct TitleImage {
    const char* file;
    float centreX, centreY, radius, speed;
};

// The speeds are radians per tick: 0.02 closes a circle in about 314 ticks (2 pi / 0.02), 0.01 in
// about 628.
constexpr TitleImage TITLE[SplashScreen::TITLE_IMAGES] = {
    {"vo.png", 200.0f, 175.0f, 80.0f, 0.02f},
    {"rt.png", 350.0f, 125.0f, 40.0f, 0.03f},
    {"el.png", 500.0f, 175.0f, 150.0f, 0.01f},
    {"ix.png", 750.0f, 125.0f, 110.0f, 0.02f},
};

// A ticker text starts every TICKER_PAUSE + 1 ticks.
constexpr int TICKER_PAUSE = 200;
const ol::Rgba TICKER_COLOUR(0.6f, 0.9f, 0.6f, 1.0f);

}  // namespace

SplashText::SplashText(float x_, float y_, ol::Bitmap* bitmap_, float radius, float speed)
    : bitmap(bitmap_),
      // Where the first update puts it, so a frame drawn before that finds it in place.
      x(x_ + radius),
      y(y_),
      movement(std::make_unique<EllipseMov>(x_, y_, radius, radius, speed)) {}

void SplashText::update() { movement->updatePos(x, y); }

void SplashText::draw() const { bitmap->Blit(x, y, 1.0f); }

SplashScreen::SplashScreen() {
    for (std::size_t i = 0; i < TITLE_IMAGES; ++i) loadAndLogBmp(bitmaps.images[i], TITLE[i].file);
    for (std::size_t i = 0; i < TITLE_IMAGES; ++i) {
        // The text keeps a bare pointer into the member array, which stays valid because the
        // screen cannot be copied and the array never resizes.
        texts[i] = std::make_unique<SplashText>(TITLE[i].centreX, TITLE[i].centreY, &bitmaps.images[i],
                                                TITLE[i].radius, TITLE[i].speed);
    }
    bigFont.Load("Fonts/uranium.ttf", 45, 30, ol::Rgba::WHITE, 0, true);
    smallFont.Load("Fonts/arial.ttf", 17, 12, ol::Rgba::WHITE, 0, true);
    promptColor = ol::Rgba::WHITE;
}

SplashScreen::~SplashScreen() {
    // Members die in reverse order of declaration, so the images would go before the texts that
    // point to them; resetting the texts here turns that round.
    for (std::unique_ptr<SplashText>& text : texts) text.reset();
    myLog.log("destroying splash...");
}

void SplashScreen::initSplash() {
    highScores.loadFromDisk();
    speedCounter = 0;
    pb.clearAll();
    textTimer = 0;
    scoreIndex = 0;
    promptAlpha = 1.0f;
    promptAlphaDelta = -0.01f;
    // The first time, this builds the game (sprites and HUD font); the ticks that pass
    // meanwhile are run as catch-up ticks by the first update.
    Game::getIstance()->setCameraXY(0.0f, 0.0f);
}

void SplashScreen::update() {
    while (speedCounter > 0) {
        for (const std::unique_ptr<SplashText>& text : texts) text->update();
        pb.update();
        const std::string ticker = ol::ToString(scoreIndex + 1) + ". " + highScores.getName(scoreIndex) + " " +
                                   ol::ToString(highScores.getScore(scoreIndex));
        if (textTimer == 0) {
            pb.addFloatingText(ticker, 400.0f, 500.0f, TICKER_COLOUR, 0.08f, 0.003f);
            textTimer = TICKER_PAUSE;
            scoreIndex = scoreIndex >= HighScoreParser::ENTRIES - 1 ? 0 : scoreIndex + 1;
        } else {
            --textTimer;
        }
        if (probability(1.0f) != 0.0f) {
            // Both coordinates span the screen's width, so some bursts lie below the bottom
            // edge and show only their rising sparks.
            const float w = static_cast<float>(getScreenW());
            const float y = getRandom(0.0f, w);
            const float x = getRandom(0.0f, w);
            const float r = getRandom(0.0f, 1.0f);
            const float g = getRandom(0.0f, 1.0f);
            const float b = getRandom(0.0f, 1.0f);
            pb.addSimmetricExplosion(x, y, ol::Rgba(r, g, b, 1.0f));
        }
        promptAlpha += promptAlphaDelta;
        // Starting at 1 and losing 0.01 a tick, the prompt turns after about 70 ticks, just under
        // 0.3, and climbs back to 1.
        if (promptAlpha >= 1.0f || promptAlpha < 0.3f) promptAlphaDelta = -promptAlphaDelta;
        --speedCounter;
    }
}

void SplashScreen::render() {
    // Static, so the scroll carries on across showings; it is drawn with 0 to 50 and then
    // restarts, a cycle of 51 frames.
    static int deltaY = 0;
    ol::Canvas::Fill(ol::Rgba::BLACK);
    drawScreenGrid(deltaY);
    deltaY += 1;
    if (deltaY > 50) deltaY = 0;
    for (const std::unique_ptr<SplashText>& text : texts) text->draw();
    pb.render();
    bigFont.SetColor(promptColor.WithAlpha(promptAlpha));
    bigFont.Print("PRESS ENTER TO START", 150, getScreenH() - 120);
    smallFont.Print(ol::ToString(pb.getCount()), getScreenW() - 50, 20);
    ol::Canvas::Refresh();
}

bool SplashScreen::showSplash() {
    initSplash();
    myLog.log("entering splash");
    const Input& input = currentInput();
    while (!stopRequested() && !input.isKeyDown(KEY_ENTER) && !input.isKeyDown(KEY_ESC)) {
        update();
        render();
    }
    myLog.log("exiting splash");
    // Asked again because the loop ends the same way for all three causes, and a stop or Esc must
    // win over Enter.
    return !stopRequested() && !input.isKeyDown(KEY_ESC);
}
