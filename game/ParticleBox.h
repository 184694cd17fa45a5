#pragma once
// The owner of effect particles and their emitters: it moves and retires them once per logic
// tick and draws them once per frame, in the order they were added.
#include <memory>
#include <string>
#include <vector>

#include "Particle.h"
#include "Rgba.h"

class ParticleBox {
public:
    ParticleBox() = default;
    ~ParticleBox() = default;
    ParticleBox(const ParticleBox&) = delete;
    ParticleBox& operator=(const ParticleBox&) = delete;

    // Moves every particle once and deletes those that faded or left the battlefield.
    void update();
    // Draws the particles that are on screen; later ones over earlier ones.
    void render() const;
    void clearAll();
    int getCount() const { return static_cast<int>(particles.size()); }
    // In the order they were added.
    const std::vector<std::unique_ptr<Particle>>& getParticles() const { return particles; }

    // One photon of radius in [r, 2r] near (x, y).
    void addPhoton(float x, float y, float r);
    // 100 bouncing sparks in random directions.
    void addExplosion(float x, float y, ol::Rgba color);
    // One spark that flies in toward (x, y) from 100..150 units away, fading as it arrives.
    void addImplosionSparkle(float x, float y, ol::Rgba color);
    // One falling spark near (x, y).
    void addSparkleRain(float x, float y, ol::Rgba color);
    // 70 sparks at evenly spaced angles, all at one random speed.
    void addSimmetricExplosion(float x, float y, ol::Rgba color);
    // One spark at (x, y) flying at a random angle between minAngle and maxAngle.
    void addSparkleTrail(float x, float y, float minAngle, float maxAngle, float speed,
                         ol::Rgba color);
    // 200 background stars over 0..4000 on both axes (added to what the box holds).
    void createStars();
    void addFloatingText(std::string text, float x, float y, ol::Rgba color, float speed,
                         float fade);
    // A text at a screen position for duration ticks; a duration that is not positive shows
    // nothing.
    void addStaticText(std::string text, float x, float y, ol::Rgba color, float duration);

private:
    // A vector rather than a list: the tick walks every particle, and walking an array of
    // pointers lets the loads of many particles overlap where a list waits for each node in turn.
    std::vector<std::unique_ptr<Particle>> particles;
};
