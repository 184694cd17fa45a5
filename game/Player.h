#pragma once
// The player's ship: steered with inertia, bounced off the battlefield's walls, firing a spread
// of bullets and homing missiles at the mouse pointer, charging a ring of nova missiles,
// carrying one timed buff at a time and gaining weapon levels as the score grows. It moves
// itself (no movement) and, on death, pays 5000 points and respawns in the corner.
#include <cmath>
#include <cstdint>

#include "Rgba.h"
#include "Unit.h"
#include "Utils.h"

// Buff numbers, shared by the ship, the power-ups, the tick and the HUD.
enum Buff : int32_t {
    BUFF_VAMPIRISM = 0,
    BUFF_SPEED = 1,
    BUFF_REGEN = 2,
    BUFF_X2 = 3,
    BUFF_INVULNERABLE = 4,
    BUFF_NONE = 5,
};

// Number of buff ids, "NONE" included.
constexpr int BUFF_COUNT = 6;

class PlayerShip final : public Unit {
public:
    // Highest weapon level (shown to the player as 4).
    static constexpr int MAX_WEAPON_LV = 3;
    static constexpr float MAX_HP = 1000.0f;
    static constexpr float HALF_SIZE = 25.0f;
    // Buff durations in ticks.
    static constexpr int BUFF_DURATION = 2000;
    static constexpr int INVULNERABLE_DURATION = 500;
    // Special weapon: the charge runs this many ticks; the cooldown starts with it.
    static constexpr int SPECIAL_CHARGE = 40;
    static constexpr int SPECIAL_COOLDOWN = 1000;
    static constexpr int NOVA_MISSILES = 40;
    // Ticks between two missile volleys.
    static constexpr int MISSILE_COOLDOWN = 200;
    static constexpr float DEATH_PENALTY = 5000.0f;

    PlayerShip(float x, float y);
    ~PlayerShip() override;

    // One tick: buff timer, regeneration, speed limit, move, walls, friction, engine trail,
    // cooldowns and the release of a charged nova.
    void update() override;
    void draw() const override;
    // Contact costs the other unit 0.1 hit points.
    void onCollide(Unit& other) override;
    // Nothing changes while invulnerable; at 0 hit points the ship dies and respawns.
    void modifyHp(float delta) override;
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override {
        return CollisionBox(x - HALF_SIZE, y - HALF_SIZE, x + HALF_SIZE, y + HALF_SIZE);
    }
    ol::Rgba getColor() const override { return color; }

    // Steering, once per tick for each held direction.
    void slideLeft() { vx -= accel * speedFactor(); }
    void slideRight() { vx += accel * speedFactor(); }
    void slideUp() { vy -= accel * speedFactor(); }
    void slideDown() { vy += accel * speedFactor(); }

    // Each tick the left button is held: bullets at the pointer and missile volleys.
    void shootBase();
    // Each tick the right button is held: starts a charge when the cooldown has run out.
    void chargeSpecial();
    // Fires the nova ring; called by update when the charge ends.
    void shootSpecial();

    // A new buff replaces the one held and restarts its timer; an invulnerability can be
    // neither replaced nor cut short, and ids outside the buff table are ignored.
    void setBuff(int id);
    int getBuff() const { return buff; }
    bool hasBuff(int id) const { return buff == id; }
    int getBuffTimer() const { return buffTimer; }

    // At most one level per call; levels are never lost.
    void upgradeWeapon(float score);
    int getWeaponLv() const { return weaponLv; }
    // Kept within 0..MAX_WEAPON_LV: the level indexes the weapon tables.
    void setWeaponLv(int level);

    int getSpecialCD() const { return specialCD; }
    int getSpecialCharge() const { return specialCharge; }
    int getMainWeapCD() const { return mainWeapCD; }
    int getMissileCD() const { return missileCD; }
    float getAngle() const { return angle; }

    float getVx() const { return vx; }
    float getVy() const { return vy; }
    void setVelocity(float vx_, float vy_) {
        vx = vx_;
        vy = vy_;
    }

    // The ship's colour, white.
    static const ol::Rgba color;
    // The score at which level i + 1 is reached from level i.
    static const float weapLv[4];

private:
    float speedFactor() const { return hasBuff(BUFF_SPEED) ? 1.2f : 1.0f; }
    void die();

    float vx = 0.0f;
    float vy = 0.0f;
    float accel = 0.3f;
    int mainWeapCD = 0;
    int missileCD = 0;
    int specialCD = 0;
    int specialCharge = 0;
    float angle;
    int weaponLv = 0;
    int buff = BUFF_NONE;
    int buffTimer = 0;
};
