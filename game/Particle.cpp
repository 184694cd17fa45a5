/*
 * Moves, ages and draws the visual effects. The kinds share one update(), which changes position,
 * velocity and life; each supplies its own render(), with life as the alpha except for stars.
 * World positions pass through the Game object's translation just before drawing, while static
 * texts are already in screen pixels. Drawing relies on additive blending being selected, so text
 * printing has to restore it.
 */
#include "Particle.h"

#include <cmath>
#include <utility>

#include "Blenders.h"
#include "Circle.h"
#include "Constants.h"
#include "Game.h"
#include "Geometry.h"
#include "Line.h"
#include "Settings.h"
#include "TextRenderer.h"
#include "Utils.h"

Particle::Particle(float x_, float y_, float angle, float speed, float fade_, ol::Rgba color_,
                   bool bounce_)
    : color(color_), x(x_), y(y_),
      vx(static_cast<float>(std::cos(static_cast<double>(angle)) * speed)),
      vy(static_cast<float>(std::sin(static_cast<double>(angle)) * -speed)),
      fade(fade_), bounce(bounce_) {}

void Particle::update() {
    x += vx;
    y += vy;
    // The point is put back on the edge as its velocity flips: x = -2 with vx = -3 becomes x = 0
    // with vx = 3. Left outside, it would be deleted by ParticleBox::update, which tests
    // isOutsideBF right after this.
    if (bounce) {
        if (x < 0.0f) {
            x = 0.0f;
            vx = -vx;
        }
        if (x > BATTLEFIELD_SIZE) {
            x = BATTLEFIELD_SIZE;
            vx = -vx;
        }
        if (y < 0.0f) {
            y = 0.0f;
            vy = -vy;
        }
        if (y > BATTLEFIELD_SIZE) {
            y = BATTLEFIELD_SIZE;
            vy = -vy;
        }
    }
    life -= fade;
}

namespace {

// A text position truncated toward zero; values beyond the int range saturate rather than
// overflow.
int toPixel(float v) {
    // Only NaN differs from itself.
    if (!(v == v)) return 0;
    // This is the largest float below 2^31; the next one up no longer fits an int.
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

// Prints with the HUD font in color at alpha life, then selects additive blending again, which
// the print left at alpha blending.
void printText(const std::string& text, float x, float y, const ol::Rgba& color, float life) {
    ol::TextRenderer& font = Game::getIstance()->hudText;
    font.SetColor(color.WithAlpha(life));
    font.Print(text, toPixel(x), toPixel(y));
    ol::Blenders::Set(ol::BLEND_ADDITIVE);
}

bool onScreen(float sx, float sy) {
    return sx > 0.0f && sx < static_cast<float>(getScreenW()) && sy > 0.0f &&
           sy < static_cast<float>(getScreenH());
}

}  // namespace

bool Particle::isInsideScreen() const {
    const Game* const game = Game::getIstance();
    return onScreen(game->translateX(x), game->translateY(y));
}

Sparkle::Sparkle(float x_, float y_, float angle, float speed, float fade_, ol::Rgba color_,
                 float length_, bool bounce_)
    : Particle(x_, y_, angle, speed, fade_, color_, bounce_), length(length_) {}

void Sparkle::render() const {
    const Game* const game = Game::getIstance();
    const ol::Vec2D start(game->translateX(x), game->translateY(y));
    // Along the flight: the line's length is the speed times length, whatever the life left.
    const ol::Vec2D end(game->translateX(x + vx * length), game->translateY(y + vy * length));
    ol::Line(start, end, 4.0f).Draw(color.WithAlpha(life));
}

// White is only a placeholder: the three draws are made in the body, in separate statements, so
// that red, green and blue keep that order. Starting at life 0.5 with fade 0.07, a photon drops to
// about 0.08 at its sixth update and stops being visible.
Photon::Photon(float x_, float y_, float radius_)
    : Particle(x_, y_, 0.0f, 0.0f, 0.07f, ol::Rgba::WHITE, false), radius(radius_) {
    life = 0.5f;
    const float r = getRandom(0.0f, 1.0f);
    const float g = getRandom(0.0f, 1.0f);
    const float b = getRandom(0.0f, 1.0f);
    color = ol::Rgba(r, g, b, 1.0f);
}

void Photon::render() const {
    const Game* const game = Game::getIstance();
    const ol::Vec2D centre(game->translateX(x), game->translateY(y));
    ol::Circle(centre, radius, 1.0f, ol::Settings::GetCircleAccuracy()).Draw(color.WithAlpha(life));
}

// At a quarter turn vy is -speed, so y shrinks every tick and the text climbs.
FloatTextParticle::FloatTextParticle(std::string text_, float x_, float y_, float speed,
                                     float fade_, ol::Rgba color_)
    : Particle(x_, y_, HALF_PI_F, speed, fade_, color_, false), text(std::move(text_)) {}

void FloatTextParticle::render() const {
    const Game* const game = Game::getIstance();
    printText(text, game->translateX(x), game->translateY(y), color, life);
}

// The position is in pixels, yet ParticleBox::update still checks it against the battlefield, so a
// text placed outside 0..BATTLEFIELD_SIZE vanishes at the first update.
StaticTextParticle::StaticTextParticle(std::string text_, float x_, float y_, float fade_,
                                       ol::Rgba color_)
    : Particle(x_, y_, HALF_PI_F, 0.0f, fade_, color_, false), text(std::move(text_)) {}

void StaticTextParticle::render() const { printText(text, x, y, color, life); }

// Zero speed and zero fade make update() leave a star as it was built.
StarParticle::StarParticle(float x_, float y_)
    : Particle(x_, y_, PI_F, 0.0f, 0.0f, ol::Rgba::WHITE, false) {
    const float g = getRandom(0.0f, 1.0f);
    color = ol::Rgba(g, g, g, 1.0f);
    depth = getRandom(0.0f, 2.0f);
}

void StarParticle::render() const {
    const Game* const game = Game::getIstance();
    // Depth scales the translated position: at depth 0.5 a star translated to 800 is drawn at 400
    // and shifts half as far as the world does.
    const ol::Vec2D centre(depth * game->translateX(x), depth * game->translateY(y));
    // Stars never fade: full alpha.
    ol::Circle(centre, 2.0f, 1.0f, ol::Settings::GetCircleAccuracy()).Draw(color);
}

// Must use the same scaled position as render(), or stars would be skipped while in view.
bool StarParticle::isInsideScreen() const {
    const Game* const game = Game::getIstance();
    return onScreen(depth * game->translateX(x), depth * game->translateY(y));
}
