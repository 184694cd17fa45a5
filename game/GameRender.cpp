// One frame of the running game (stars, grid, units, effects, the phase-change sweep, border,
// crosshair and HUD) and the quit dialog that Esc opens over the frozen frame.
#include <allegro.h>

#include <memory>
#include <string>

#include "Bitmap.h"
#include "Blenders.h"
#include "Canvas.h"
#include "Circle.h"
#include "Game.h"
#include "Input.h"
#include "Log.h"
#include "Main.h"
#include "Powerups.h"
#include "Rectangle.h"
#include "Settings.h"
#include "Signals.h"
#include "TextRenderer.h"
#include "Utils.h"

static_assert(KEY_Y == 25 && KEY_N == 14, "Allegro 4 key codes");

namespace {

constexpr float GRID_STEP = 50.0f;
const ol::Rgba SWEEP_COLOUR(0.8f, 0.3f, 0.7f, 1.0f);
const ol::Rgba HEALTH_GREEN(87.0f / 255.0f, 1.0f, 66.0f / 255.0f, 1.0f);
const ol::Rgba HEALTH_RED(1.0f, 70.0f / 255.0f, 0.0f, 1.0f);
const ol::Rgba SPECIAL_COLOUR(0.3f, 0.3f, 0.5f, 1.0f);

// Sweep columns: one sparkle every 5 world units down the battlefield.
constexpr int SWEEP_SPARKLES = 400;
constexpr int SWEEP_STEP = 15;

void drawGrid(const Game& game, float accuracy) {
    const ol::Rgba colour = ol::Rgba::BLUE.WithAlpha(0.5f);
    for (float i = 0.0f; i < BATTLEFIELD_SIZE; i += GRID_STEP) {
        ol::Rect line(game.translateX(i), game.translateY(0.0f), 1.0f, BATTLEFIELD_SIZE, 1.0f, 0.0f, accuracy);
        line.SetLineWidth(1.0f);
        line.DrawOutline(colour);
    }
    for (float j = 0.0f; j < BATTLEFIELD_SIZE; j += GRID_STEP) {
        ol::Rect(game.translateX(0.0f), game.translateY(j), BATTLEFIELD_SIZE, 1.0f, 1.0f, 0.0f, accuracy)
            .Draw(colour);
    }
}

}  // namespace

void Game::render() {
    // Kept across frames and runs: the drawn length of the health bar with its red trail and
    // the pulse of the special-weapon ring.
    static bool lifeShown = false;
    static float currentShowedLife = 0.0f;
    static float specialOpacity = 0.7f;
    static float specialOpacityDelta = 0.005f;

    const float accuracy = ol::Settings::GetCircleAccuracy();
    const int screenH = getScreenH();

    ol::Blenders::Set(ol::BLEND_ALPHA);
    stars.render();
    drawGrid(*this, accuracy);
    ol::Blenders::Set(ol::BLEND_ADDITIVE);
    for (const std::list<Unit*>* list : {&ships, &playerBullets, &enemyBullets, &powerups}) {
        for (const Unit* unit : *list) {
            if (unit->isInsideScreen()) unit->draw();
        }
    }
    player.draw();
    particles.render();
    ol::Blenders::Set(ol::BLEND_ADDITIVE);

    // The sweep advances per drawn frame.
    if (sweepX < static_cast<int>(BATTLEFIELD_SIZE)) {
        sweepX += SWEEP_STEP;
        const float sweep = static_cast<float>(sweepX);
        for (int i = 0; i < SWEEP_SPARKLES; ++i) {
            particles.addSparkleTrail(sweep, static_cast<float>(i * 5), -PI_F / 4.0f, PI_F / 4.0f, 1.0f,
                                      SWEEP_COLOUR);
        }
        for (int i = 0; i < SWEEP_SPARKLES; ++i) {
            particles.addSparkleTrail(BATTLEFIELD_SIZE - sweep, static_cast<float>(i * 5), 3.0f * PI_F / 4.0f,
                                      5.0f * PI_F / 4.0f, 1.0f, SWEEP_COLOUR);
        }
    }

    ol::Blenders::Set(ol::BLEND_ALPHA);
    ol::Rect border(translateX(0.0f), translateY(0.0f), BATTLEFIELD_SIZE, BATTLEFIELD_SIZE, 1.0f, 0.0f, accuracy);
    border.SetLineWidth(10.0f);
    border.DrawOutline(borderCol);

    const Input& input = currentInput();
    sprites.crosshair.Blit(static_cast<float>(input.getMouseX() - sprites.crosshair.Width() / 2),
                           static_cast<float>(input.getMouseY() - sprites.crosshair.Height() / 2), 1.0f);

    // Health bar: lost health shows as a red stretch that shrinks by 0.05 pixel per frame.
    const float x0 = 48.0f;
    const float y0 = static_cast<float>(screenH - 48);
    const float life = player.getHp() / 5.0f;
    if (!lifeShown) {
        currentShowedLife = life;
        lifeShown = true;
    }
    ol::Rect(x0, y0, life, 20.0f, 1.0f, 0.0f, accuracy).Draw(HEALTH_GREEN);
    if (currentShowedLife > life) {
        ol::Rect(x0 + life, y0, currentShowedLife - life, 20.0f, 1.0f, 0.0f, accuracy).Draw(HEALTH_RED);
        currentShowedLife -= 0.05f;
    } else {
        currentShowedLife = life;
    }

    const int buff = player.getBuff();
    if (buff >= 0 && buff < BUFF_COUNT && buff != BUFF_NONE) {
        hudText.SetColor(ol::Rgba::WHITE);
        hudText.Print(Powerup::buffNames[buff], static_cast<int>(x0) + 50, static_cast<int>(y0));
    }

    // Special-weapon ring: fills over three quarters of a turn as the cooldown runs out and
    // pulses when the weapon is ready.
    const float charge = (1000.0f - static_cast<float>(player.getSpecialCD())) / 1000.0f;
    const float span = charge * 3.0f * PI_F / 2.0f;
    const ol::Ellipse ring(50.0f, 730.0f, 30.0f, 30.0f, 1.0f, 0.0f, accuracy);
    ol::Rgba special = SPECIAL_COLOUR;
    if (charge < 1.0f) {
        specialOpacity = 0.7f;
        specialOpacityDelta = 0.005f;
        special.a = 0.7f;
    } else {
        special.a = specialOpacity;
        specialOpacity += specialOpacityDelta;
        if (specialOpacity >= 1.0f) {
            specialOpacityDelta = -specialOpacityDelta;
            specialOpacity = 1.0f;
        } else if (specialOpacity <= 0.7f) {
            specialOpacityDelta = -specialOpacityDelta;
            specialOpacity = 0.7f;
        }
    }
    ring.DrawArc(special, span + PI_F / 4.0f, span, 20.0f, 20.0f);

    if (player.hasBuff(BUFF_INVULNERABLE)) {
        const float radiusY = getRandom(30.0f, 40.0f);
        const float radiusX = getRandom(30.0f, 40.0f);
        ol::Ellipse shield(translateX(player.getX()), translateY(player.getY()), radiusX, radiusY, 1.0f, 0.0f,
                           accuracy);
        shield.SetLineWidth(3.0f);
        shield.DrawOutline(ol::Rgba::WHITE);
    }

    hudText.SetColor(ol::Rgba::WHITE);
    hudText.Print("ScorE " + ol::ToString(score) + " PHASE " + ol::ToString(phase) + " WEAP LV " +
                      ol::ToString(player.getWeaponLv() + 1),
                  10, 30);
    ol::Blenders::Set(ol::BLEND_ADDITIVE);
}

void Game::runQuitDialog() {
    if (!pauseFontLoaded) {
        pauseFontLoaded = true;
        pauseFont.Load("Fonts/uranium.ttf", 51, 36, ol::Rgba::WHITE, 0, true);
    }
    ol::TextRenderer& font = pauseFont;
    const int w = getScreenW();
    const int h = getScreenH();
    // The frozen frame; without a screen there is nothing to capture.
    std::unique_ptr<ol::Bitmap> frame;
    if (w > 0 && h > 0) {
        frame = std::make_unique<ol::Bitmap>(w, h, ol::Rgba::BLACK);
        ol::Canvas::SetTo(*frame);
        render();
        ol::Canvas::SetTo(ol::BACKBUFFER_TARGET);
    }
    float alpha = 0.4f;
    float delta = 0.005f;
    const Input& input = currentInput();
    bool done = false;
    // A stop request closes it unanswered; the game's loop then ends too.
    while (!done && !stopRequested()) {
        ol::Canvas::Fill(ol::Rgba::BLACK);
        if (frame) frame->Blit(0.0f, 0.0f, 0.3f);
        alpha += delta;
        if (alpha >= 0.9f || alpha < 0.3f) delta = -delta;
        font.SetColor(ol::Rgba::WHITE.WithAlpha(alpha));
        font.Print("QUIT? Y / N", w / 2 - 150, h / 2 + 50);
        ol::Canvas::Refresh();
        // Both keys are tested: Y wins when both are down.
        if (input.isKeyDown(KEY_Y)) {
            gameEnded = true;
            done = true;
        }
        if (input.isKeyDown(KEY_N)) done = true;
    }
    // The time spent in the dialog is not made up.
    speedCounter = 0;
}
