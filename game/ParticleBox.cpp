#include "ParticleBox.h"

#include <cmath>
#include <utility>

#include "Constants.h"
#include "Utils.h"

// Every draw below is taken into a named local first, in the order the effect defines, so the
// sequence of draws does not depend on the compiler's order of evaluating arguments. Where two
// draws make a position, y is drawn before x (the stars excepted).

void ParticleBox::update() {
    // One pass: each particle is moved, then deleted or moved down over the gaps, so the living
    // keep their order and the dead go in the order they are met.
    auto kept = particles.begin();
    for (auto it = particles.begin(); it != particles.end(); ++it) {
        Particle& p = **it;
        p.update();
        if (!p.isVisible() || p.isOutsideBF()) {
            it->reset();
        } else {
            if (kept != it) *kept = std::move(*it);
            ++kept;
        }
    }
    particles.erase(kept, particles.end());
}

void ParticleBox::render() const {
    for (const auto& p : particles) {
        if (p->isInsideScreen()) p->render();
    }
}

void ParticleBox::clearAll() { particles.clear(); }

void ParticleBox::addPhoton(float x, float y, float r) {
    const float radius = getRandom(r, 2.0f * r);
    const float dy = getRandom(-radius / 2.0f, radius / 2.0f);
    const float dx = getRandom(-radius / 2.0f, radius / 2.0f);
    particles.push_back(std::make_unique<Photon>(x + dx, y + dy, radius));
}

void ParticleBox::addExplosion(float x, float y, ol::Rgba color) {
    for (int i = 0; i < 50; ++i) {
        const float angle = getRandom(0.0f, TWO_PI_F);
        const float speed = getRandom(1.0f, 3.0f);
        particles.push_back(std::make_unique<Sparkle>(x, y, angle, speed, 0.02f, color, 2.0f, true));
        const float dy = getRandom(-3.0f, 3.0f);
        const float dx = getRandom(-3.0f, 3.0f);
        particles.push_back(
            std::make_unique<Sparkle>(x + dx, y + dy, angle, speed, 0.02f, color, 2.0f, true));
    }
}

void ParticleBox::addImplosionSparkle(float x, float y, ol::Rgba color) {
    const float angle = getRandom(0.0f, TWO_PI_F);
    const float speed = getRandom(3.0f, 5.0f);
    const float distance = getRandom(100.0f, 150.0f);
    particles.push_back(std::make_unique<Sparkle>(x - std::cos(angle) * distance,
                                                  y + std::sin(angle) * distance, angle, speed,
                                                  speed / (distance - 25.0f), color, 2.5f, true));
}

void ParticleBox::addSparkleRain(float x, float y, ol::Rgba color) {
    const float dy = getRandom(-25.0f, 25.0f);
    const float dx = getRandom(-50.0f, 50.0f);
    const float speed = getRandom(2.0f, 4.0f);
    const float fade = getRandom(0.01f, 0.05f);
    particles.push_back(
        std::make_unique<Sparkle>(x + dx, y + dy, -HALF_PI_F, speed, fade, color, 2.5f, false));
}

void ParticleBox::addSimmetricExplosion(float x, float y, ol::Rgba color) {
    const float speed = getRandom(2.0f, 4.0f);
    const float step = TWO_PI_F / 70.0f;
    float angle = 0.0f;
    for (int i = 0; i < 70; ++i) {
        particles.push_back(std::make_unique<Sparkle>(x, y, angle, speed, 0.01f, color, 6.0f, true));
        angle += step;
    }
}

void ParticleBox::addSparkleTrail(float x, float y, float minAngle, float maxAngle, float speed,
                                  ol::Rgba color) {
    const float angle = getRandom(minAngle, maxAngle);
    particles.push_back(std::make_unique<Sparkle>(x, y, angle, speed, 0.03f, color, 5.0f, true));
}

void ParticleBox::createStars() {
    for (int i = 0; i < 200; ++i) {
        const float x = getRandom(0.0f, 4000.0f);
        const float y = getRandom(0.0f, 4000.0f);
        particles.push_back(std::make_unique<StarParticle>(x, y));
    }
}

void ParticleBox::addFloatingText(std::string text, float x, float y, ol::Rgba color, float speed,
                                  float fade) {
    particles.push_back(std::make_unique<FloatTextParticle>(std::move(text), x, y, speed, fade, color));
}

void ParticleBox::addStaticText(std::string text, float x, float y, ol::Rgba color,
                                float duration) {
    // 1 / duration would be infinite at 0, and a negative fade would make the text live forever.
    if (!(duration > 0.0f)) return;
    particles.push_back(
        std::make_unique<StaticTextParticle>(std::move(text), x, y, 1.0f / duration, color));
}
