#pragma once
// The enemy ships of the middle phases: asteroids, mother and child ships, black holes, steel
// boxes, heal bots and snake segments. Each lives in the game's list `ships`; the game moves it,
// lets it touch the player's ship and the player's projectiles, scores it when a projectile kills
// it and deletes it when it is dead or has left the battlefield. Destructors carry game rules
// (splitting rocks, death explosions, camera shakes, the steel box's knock-out points), so every
// path that deletes a ship runs them.
#include "Rgba.h"
#include "Unit.h"

// The contact rule most enemy ships share: the unit touched loses ENEMY_SHIPS_VS_PLAYER_DMG hit
// points through its own modifyHp, and an explosion in the ship's colour bursts at the ship.
void enemyShipContact(const Unit& ship, Unit& other);
// The death effect most enemy ships share: a symmetric explosion in the ship's colour.
void enemyShipDeathBurst(const Unit& ship);

// A drifting rock that splits when it goes: 64 into two of 48, 48 into three of 32.
class AsteroidShip final : public Unit {
public:
    static constexpr float SPEED = 1.0f;
    static constexpr float SCORE = 100.0f;

    // size is 64, 48 or 32; it sets the hit points (75, 50, 25) and the box.
    AsteroidShip(float x, float y, int size);
    // Splits (children aim afresh at the player's ship) and bursts, whatever deletes it.
    ~AsteroidShip() override;

    void update() override;
    void draw() const override;
    void onCollide(Unit& other) override;
    float getScore() const override { return SCORE; }
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }

    int getSize() const { return size; }
    float getHeading() const { return movement->getFacingAngle(); }

    static const ol::Rgba color;

private:
    int size;
};

// Chases the player's ship slowly and launches a child ship every 701 updates.
class MotherShip final : public Unit {
public:
    static constexpr float HIT_POINTS = 450.0f;
    static constexpr float SPEED = 0.3f;
    static constexpr float HALF_SIZE = 32.0f;
    static constexpr float SCORE = 500.0f;
    static constexpr int CHILD_PERIOD = 700;
    static constexpr float CHILD_ORBIT = 70.0f;

    MotherShip(float x, float y);
    // Bursts and shakes the camera.
    ~MotherShip() override;

    void update() override;
    void draw() const override;
    void onCollide(Unit& other) override;
    float getScore() const override { return SCORE; }
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }

    int getChildTimer() const { return childTimer; }

    static const ol::Rgba color;

private:
    int childTimer = 0;
};

// Circles its launch point and fires a cross bullet at the player's ship every 1051 updates.
class ChildShip final : public Unit {
public:
    static constexpr float HIT_POINTS = 150.0f;
    static constexpr float ORBIT_SPEED = 0.02f;
    static constexpr float HALF_SIZE = 32.0f;
    static constexpr float SCORE = 100.0f;
    static constexpr int SHOT_PERIOD = 1050;

    ChildShip(float x, float y, float radius);
    ~ChildShip() override;

    void update() override;
    void draw() const override;
    void onCollide(Unit& other) override;
    float getScore() const override { return SCORE; }
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }

    int getShotTimer() const { return shotTimer; }

    static const ol::Rgba color;

private:
    int shotTimer = 0;
};

// Stands still and drags the player's ship toward itself, harder the nearer it is.
class BlackHoleShip final : public Unit {
public:
    static constexpr float HIT_POINTS = 400.0f;
    static constexpr float HALF_SIZE = 32.0f;
    static constexpr float SCORE = 1000.0f;

    BlackHoleShip(float x, float y);
    // No explosion.
    ~BlackHoleShip() override = default;

    void update() override;
    // Also emits its sparkles and field rings, so these appear only while it is drawn.
    void draw() const override;
    void onCollide(Unit& other) override;
    float getScore() const override { return SCORE; }
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }

    float getOpacity() const { return opacity; }
    float getOpacityStep() const { return opacityStep; }
    // The pull on the player's ship at a distance d, units per tick.
    static float pullAt(float distance);

    static const ol::Rgba color;
    static const ol::Rgba magneticfieldColor;

private:
    float opacity = 1.0f;
    float opacityStep = 0.02f;
};

// Cannot be damaged; rams the player's ship and is knocked away by whatever it touches. Knocked
// out of the battlefield (or cleared away) during a knock-back, it scores its points itself.
class SteelBoxShip final : public Unit {
public:
    static constexpr float HALF_SIZE = 32.0f;
    static constexpr float SCORE = 300.0f;
    static constexpr float CRUISE_SPEED = 1.5f;
    static constexpr float PUSH_SPEED = 4.0f;
    static constexpr float PUSH_SLOWDOWN = 0.01f;
    static constexpr float CONTACT_DAMAGE = 9.0f;

    SteelBoxShip(float x, float y);
    // Shakes the camera; during a knock-back also scores itself.
    ~SteelBoxShip() override;

    void update() override;
    void draw() const override;
    // Takes CONTACT_DAMAGE from the unit touched and is knocked away from it.
    void onCollide(Unit& other) override;
    float getScore() const override { return SCORE; }
    // Takes no damage and no healing.
    void modifyHp(float delta) override;
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }

    float getHeading() const { return heading; }
    float getPushSpeed() const { return pushSpeed; }

    static const ol::Rgba color;

private:
    float heading;
    float pushSpeed = 0.0f;
};

// Stands still and, at most once every 51 updates, heals the first hurt ship near it.
class HealBotShip final : public Unit {
public:
    static constexpr float HIT_POINTS = 800.0f;
    static constexpr float HALF_SIZE = 32.0f;
    static constexpr float SCORE = 900.0f;
    static constexpr float HEAL_RANGE = 600.0f;
    static constexpr float HEAL_AMOUNT = 1000.0f;
    static constexpr float HEAL_COOLDOWN = 50.0f;

    HealBotShip(float x, float y);
    ~HealBotShip() override;

    void update() override;
    // Also emits an implosion sparkle, so these appear only while it is drawn.
    void draw() const override;
    void onCollide(Unit& other) override;
    // Heal bots never heal one another.
    bool canBeHealed() const override { return false; }
    float getScore() const override { return SCORE; }
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }

    float getHealCooldown() const { return healCooldown; }

    static const ol::Rgba color;

private:
    float healCooldown = 0.0f;
};

// One segment of a snake: swims toward -x on a sine path; ten of them, offset in phase, make a
// snake (Game::addSnake).
class SnakeShip final : public Unit {
public:
    static constexpr float HIT_POINTS = 100.0f;
    static constexpr float HALF_SIZE = 32.0f;
    static constexpr float SCORE = 150.0f;
    static constexpr float PHASE_STEP = 0.1f;
    static constexpr float AMPLITUDE = 5.0f;

    SnakeShip(float x, float y, float speed, float phase);
    ~SnakeShip() override;

    void update() override;
    void draw() const override;
    void onCollide(Unit& other) override;
    float getScore() const override { return SCORE; }
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }

    float getSwayPhase() const { return movement->getFacingAngle(); }
    // The angle the sprite is drawn at for a sway phase: within a quarter turn of upright.
    static float drawAngle(float phase);

    static const ol::Rgba color;
};
