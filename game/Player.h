#pragma once
// The player's ship as the game's tick and input handling see it: steering with inertia, the
// timed buff, the weapon level, the special weapon's timers and the walls. Weapons that fire
// projectiles, drawing, the engine trail, the upgrade text and death come with the ship's own
// rules; until then shootBase and draw do nothing and a ship at 0 hit points simply stays there.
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

class PlayerShip : public Unit {
public:
    PlayerShip(float x_, float y_) : Unit(x_, y_) {
        hp = 1000.0f;
        maxHp = 1000.0f;
    }

    void update() override {
        if (buffTimer > 0) {
            --buffTimer;
            // Set directly, so that the end of the timer also ends an invulnerability.
            if (buffTimer == 0) buff = BUFF_NONE;
        }
        if (hasBuff(BUFF_REGEN)) modifyHp(0.3f);
        const float limit = hasBuff(BUFF_SPEED) ? 16.0f : 8.0f;
        limitBetween(vx, -limit, limit);
        limitBetween(vy, -limit, limit);
        x += vx;
        y += vy;
        // The walls put the ship back with its edge on the wall, flying away at full speed.
        const CollisionBox box = getCollisionBox();
        const float w = box.x2 - box.x1;
        const float h = box.y2 - box.y1;
        if (box.x1 < 0.0f) {
            vx = std::fabs(vx);
            x = w / 2.0f;
        }
        if (box.x2 > BATTLEFIELD_SIZE) {
            vx = -std::fabs(vx);
            x = BATTLEFIELD_SIZE - w / 2.0f;
        }
        if (box.y1 < 0.0f) {
            vy = std::fabs(vy);
            y = h / 2.0f;
        }
        if (box.y2 > BATTLEFIELD_SIZE) {
            vy = -std::fabs(vy);
            y = BATTLEFIELD_SIZE - h / 2.0f;
        }
        vx = isAlmostZero(vx) ? 0.0f : vx * 0.97f;
        vy = isAlmostZero(vy) ? 0.0f : vy * 0.97f;
        if (specialCD > 0) --specialCD;
        if (specialCharge > 0) --specialCharge;
    }
    void draw() const override {}
    // Contact with an enemy unit costs that unit 0.1 hit points.
    void onCollide(Unit& other) override { other.modifyHp(-0.1f); }
    void modifyHp(float delta) override {
        if (hasBuff(BUFF_INVULNERABLE)) return;
        Unit::modifyHp(delta);
    }
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override {
        return CollisionBox(x - 25.0f, y - 25.0f, x + 25.0f, y + 25.0f);
    }
    ol::Rgba getColor() const override { return ol::Rgba::WHITE; }

    void slideLeft() { vx -= accel * speedFactor(); }
    void slideRight() { vx += accel * speedFactor(); }
    void slideUp() { vy -= accel * speedFactor(); }
    void slideDown() { vy += accel * speedFactor(); }

    void shootBase() {}
    void chargeSpecial() {
        if (specialCD != 0) return;
        specialCharge = 40;
        specialCD = 1000;
    }

    // An invulnerability can be neither replaced nor cut short.
    void setBuff(int id) {
        if (hasBuff(BUFF_INVULNERABLE)) return;
        buff = id;
        buffTimer = id == BUFF_INVULNERABLE ? 500 : 2000;
    }
    int getBuff() const { return buff; }
    bool hasBuff(int id) const { return buff == id; }

    // At most one level per call; levels are never lost.
    void upgradeWeapon(float score) {
        static constexpr float thresholds[4] = {5000.0f, 25000.0f, 75000.0f, 150000.0f};
        if (weaponLv <= 2 && score >= thresholds[weaponLv]) ++weaponLv;
    }
    int getWeaponLv() const { return weaponLv; }
    void setWeaponLv(int level) { weaponLv = level; }
    int getSpecialCD() const { return specialCD; }

    float getVx() const { return vx; }
    float getVy() const { return vy; }
    void setVelocity(float vx_, float vy_) {
        vx = vx_;
        vy = vy_;
    }

private:
    float speedFactor() const { return hasBuff(BUFF_SPEED) ? 1.2f : 1.0f; }

    float vx = 0.0f;
    float vy = 0.0f;
    float accel = 0.3f;
    int mainWeapCD = 0;
    int missileCD = 0;
    int specialCD = 0;
    int specialCharge = 0;
    float angle = HALF_PI_F;
    int weaponLv = 0;
    int buff = BUFF_NONE;
    int buffTimer = 0;
};
