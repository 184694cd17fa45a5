#include "Particle.h"

#include <cmath>
#include <utility>

#include "Constants.h"
#include "Game.h"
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

bool Particle::isOutsideBF() const {
    return x < 0.0f || x > BATTLEFIELD_SIZE || y < 0.0f || y > BATTLEFIELD_SIZE;
}

namespace {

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

void Sparkle::render() const {}

Photon::Photon(float x_, float y_, float radius_)
    : Particle(x_, y_, 0.0f, 0.0f, 0.07f, ol::Rgba::WHITE, false), radius(radius_) {
    life = 0.5f;
    const float r = getRandom(0.0f, 1.0f);
    const float g = getRandom(0.0f, 1.0f);
    const float b = getRandom(0.0f, 1.0f);
    color = ol::Rgba(r, g, b, 1.0f);
}

void Photon::render() const {}

FloatTextParticle::FloatTextParticle(std::string text_, float x_, float y_, float speed,
                                     float fade_, ol::Rgba color_)
    : Particle(x_, y_, HALF_PI_F, speed, fade_, color_, false), text(std::move(text_)) {}

void FloatTextParticle::render() const {}

StaticTextParticle::StaticTextParticle(std::string text_, float x_, float y_, float fade_,
                                       ol::Rgba color_)
    : Particle(x_, y_, HALF_PI_F, 0.0f, fade_, color_, false), text(std::move(text_)) {}

void StaticTextParticle::render() const {}

StarParticle::StarParticle(float x_, float y_)
    : Particle(x_, y_, PI_F, 0.0f, 0.0f, ol::Rgba::WHITE, false) {
    const float g = getRandom(0.0f, 1.0f);
    color = ol::Rgba(g, g, g, 1.0f);
    depth = getRandom(0.0f, 2.0f);
}

void StarParticle::render() const {}

bool StarParticle::isInsideScreen() const {
    const Game* const game = Game::getIstance();
    return onScreen(depth * game->translateX(x), depth * game->translateY(y));
}
