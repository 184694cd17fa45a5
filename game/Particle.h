#pragma once
// Purely visual effect particles: sparks, photons, texts and background stars. Positions are
// world units (the static text's are screen pixels); angles follow the game's convention, so a
// speed s along angle a moves by (cos a * s, -sin a * s) per tick.
#include <cstddef>
#include <string>

#include "Constants.h"
#include "Rgba.h"

class Particle {
public:
    Particle(float x, float y, float angle, float speed, float fade, ol::Rgba color, bool bounce);

    virtual void render() const = 0;
    // One logic tick: move, reflect at the battlefield's edges when bouncing, age.
    virtual void update();
    virtual bool isInsideScreen() const;
    virtual ~Particle() = default;

    // Particles come and go by the thousand each tick: the small kinds live in 64-byte slots of
    // a pool of the main thread (one cache line each, no trip through malloc), the text kinds
    // on the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* slot, std::size_t size);

    // Alive: life above 0.1.
    bool isVisible() const { return life > 0.1; }
    // Outside the battlefield 0..BATTLEFIELD_SIZE on either axis. Inline: the tick asks it of
    // every particle.
    bool isOutsideBF() const {
        return x < 0.0f || x > BATTLEFIELD_SIZE || y < 0.0f || y > BATTLEFIELD_SIZE;
    }

    float getX() const { return x; }
    float getY() const { return y; }
    float getVx() const { return vx; }
    float getVy() const { return vy; }
    float getLife() const { return life; }
    float getFade() const { return fade; }
    bool getBounce() const { return bounce; }
    const ol::Rgba& getColor() const { return color; }

protected:
    ol::Rgba color;
    float x;
    float y;
    float vx;
    float vy;
    float life = 1.0f;
    float fade;
    bool bounce;
};

// A spark: a line along its flight, speed * length long.
class Sparkle final : public Particle {
public:
    Sparkle(float x, float y, float angle, float speed, float fade, ol::Rgba color, float length,
            bool bounce);
    void render() const override;
    float getLength() const { return length; }

private:
    float length;
};

// A small filled circle of a random colour that stands still and fades in a few ticks.
class Photon final : public Particle {
public:
    // Takes three draws for its colour: red, green, blue.
    Photon(float x, float y, float radius);
    void render() const override;
    float getRadius() const { return radius; }

private:
    float radius;
};

// A text rising from a world position.
class FloatTextParticle final : public Particle {
public:
    FloatTextParticle(std::string text, float x, float y, float speed, float fade, ol::Rgba color);
    void render() const override;
    const std::string& getText() const { return text; }

private:
    std::string text;
};

// A text fixed at a screen position, drawn whatever the camera.
class StaticTextParticle final : public Particle {
public:
    StaticTextParticle(std::string text, float x, float y, float fade, ol::Rgba color);
    void render() const override;
    bool isInsideScreen() const override { return true; }
    const std::string& getText() const { return text; }

private:
    std::string text;
};

// A background star: a grey dot that never fades, drawn at its position scaled by its depth
// (a parallax effect).
class StarParticle final : public Particle {
public:
    // Takes two draws: the grey level, then the depth.
    StarParticle(float x, float y);
    void render() const override;
    bool isInsideScreen() const override;
    float getDepth() const { return depth; }

private:
    float depth;
};
