#pragma once
// The pick-up that bobs on the battlefield and gives the player's ship a random timed buff when
// touched, and the names of the buffs.
#include <string>

#include "Player.h"
#include "Rgba.h"
#include "Unit.h"

class Powerup final : public Unit {
public:
    static constexpr float HALF_SIZE = 22.0f;
    // The bob: 80 units up and down around the spawn point, 0.01 radians per tick.
    static constexpr float BOB_RADIUS = 80.0f;
    static constexpr float BOB_SPEED = 0.01f;
    // Sparkles of the burst when the pick-up goes.
    static constexpr int RAIN_SPARKLES = 150;

    Powerup(float x, float y);
    // Bursts into a rain of white sparkles, whatever deletes it.
    ~Powerup() override;

    void update() override;
    void draw() const override;
    // Gives the game's player a buff; the unit touched is not used.
    void onCollide(Unit& other) override;
    bool isTargettable() const override { return false; }
    CollisionBox getCollisionBox() const override {
        return CollisionBox(x - HALF_SIZE, y - HALF_SIZE, x + HALF_SIZE, y + HALF_SIZE);
    }
    ol::Rgba getColor() const override;

    // A random buff for the player (ignored while it is invulnerable); its name rises in red.
    void applyBuff();

    // Display names, indexed by buff id.
    static const std::string buffNames[BUFF_COUNT];
};
