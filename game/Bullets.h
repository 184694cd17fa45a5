#pragma once
// The projectiles: three fired by the player's ship (base bullets, nova missiles, homing
// missiles) and two fired by enemies (cross bullets, crab boss bullets). Each owns its movement,
// lives in one of the game's two projectile lists and deals its damage in onCollide, through the
// target's own modifyHp. None is targettable and none scores. None changes a ship but by
// touching it: their updates move themselves and emit particles (the homing missile only reads
// the ships), and their destructors only free their movements.
#include "Rgba.h"
#include "Unit.h"

// The player's main weapon: flies straight at 12 per tick and leaves photons behind.
class PlayerBaseBullet final : public Unit {
public:
    static constexpr float HALF_SIZE = 10.0f;
    static constexpr float DAMAGE = 10.0f;
    static constexpr float SPEED = 12.0f;

    PlayerBaseBullet(float x, float y, float angle);
    ~PlayerBaseBullet() override;

    void update() override;
    // Seen only through its photons.
    void draw() const override;
    void onCollide(Unit& other) override;
    bool isTargettable() const override { return false; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }
    bool canChangeShips() const override { return false; }

    static const ol::Rgba color;
};

// Fired by child ships and the superball boss: a slow, spinning cross.
class CrossBullet final : public Unit {
public:
    static constexpr float HALF_SIZE = 8.0f;
    static constexpr float DAMAGE = 10.0f;
    static constexpr float SPEED = 1.7f;
    static constexpr float SPIN_STEP = 0.1f;

    CrossBullet(float x, float y, float angle);
    ~CrossBullet() override;

    void update() override;
    void draw() const override;
    // Damages the target and bursts in its own colour.
    void onCollide(Unit& other) override;
    bool isTargettable() const override { return false; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }
    bool canChangeShips() const override { return false; }

    float getSpinAngle() const { return spinAngle; }

    static const ol::Rgba color;

private:
    float spinAngle = 0.0f;
};

// Fired by the crab boss's tentacles: a small filled circle.
class CrabBossBullet final : public Unit {
public:
    static constexpr float HALF_SIZE = 5.0f;
    static constexpr float DAMAGE = 20.0f;
    static constexpr float SPEED = 2.5f;
    static constexpr float RADIUS = 5.0f;

    CrabBossBullet(float x, float y, float angle);
    ~CrabBossBullet() override;

    void update() override;
    void draw() const override;
    // Damages the target and bursts in its own colour.
    void onCollide(Unit& other) override;
    bool isTargettable() const override { return false; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }
    bool canChangeShips() const override { return false; }

    static const ol::Rgba color;
};

// The player's special weapon: one missile of the nova ring, swaying along its heading.
class PlayerNovaMissile final : public Unit {
public:
    static constexpr float HALF_SIZE = 5.0f;
    static constexpr float DAMAGE = 400.0f;

    PlayerNovaMissile(float x, float y, float angle);
    ~PlayerNovaMissile() override;

    void update() override;
    // Seen only through its trail.
    void draw() const override;
    void onCollide(Unit& other) override;
    bool isTargettable() const override { return false; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }
    bool canChangeShips() const override { return false; }

    // Also the colour of the ship's charging effect.
    static const ol::Rgba color;
};

// The player's homing missile: straight at 5 per tick for its first updates, then after the
// homing delay it steers at 4 per tick toward the nearest targettable enemy ship.
class PlayerFollowMissile final : public Unit {
public:
    static constexpr float HALF_SIZE = 5.0f;
    static constexpr float DAMAGE = 250.0f;
    static constexpr float SPEED = 5.0f;
    static constexpr float HOMING_SPEED = 4.0f;
    static constexpr int HOMING_DELAY = 50;

    PlayerFollowMissile(float x, float y, float angle);
    ~PlayerFollowMissile() override;

    void update() override;
    // Seen only through its trail.
    void draw() const override;
    void onCollide(Unit& other) override;
    bool isTargettable() const override { return false; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }
    bool canChangeShips() const override { return false; }

    int getHomingDelay() const { return homingDelay; }
    bool isHoming() const { return homing; }
    // The heading the missile flies along now.
    float getFacingAngle() const;

    static const ol::Rgba color;

private:
    int homingDelay = HOMING_DELAY;
    bool homing = false;
};
