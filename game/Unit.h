#pragma once
// The base of every world object that takes part in collisions, and the box it reports.
#include <memory>

#include "Movements.h"
#include "Rgba.h"

// An axis-aligned box in world units: left, top, right, bottom.
struct CollisionBox {
    float x1, y1, x2, y2;

    constexpr CollisionBox(float x1_, float y1_, float x2_, float y2_)
        : x1(x1_), y1(y1_), x2(x2_), y2(y2_) {}
};

class Unit {
public:
    Unit(float x, float y);
    // Counts the unit out and deletes its movement.
    virtual ~Unit();
    // A unit owns its movement and is counted while it lives: copies would break both.
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // One logic tick.
    virtual void update() = 0;
    // Draws the unit at its screen position.
    virtual void draw() const = 0;
    // What this unit does to the unit it touched.
    virtual void onCollide(Unit& other) = 0;
    virtual bool canBeHealed() const;
    virtual float getScore() const;
    // Adds delta to the hit points and keeps them in [0, maxHp].
    virtual void modifyHp(float delta);
    // May homing missiles aim at it?
    virtual bool isTargettable() const = 0;
    virtual CollisionBox getCollisionBox() const = 0;
    virtual ol::Rgba getColor() const = 0;
    // Can this unit change an enemy ship (move, harm, add or delete one) other than by touching
    // it: in its update or as it is deleted? The projectile pass reuses the ships' boxes across
    // the units that cannot.
    virtual bool canChangeShips() const { return true; }

    float getX() const { return x; }
    float getY() const { return y; }
    float getHp() const { return hp; }
    float getMaxHp() const { return maxHp; }
    void setX(float value) { x = value; }
    void setY(float value) { y = value; }

    bool isDead() const { return hp <= 0.0f; }
    // The box lies strictly inside the battlefield.
    bool isInsideBattlefield() const;
    // The box, moved to screen coordinates, overlaps the screen.
    bool isInsideScreen() const;

    static int getNumIstances() { return iNumIstances; }

protected:
    float x;
    float y;
    // Kinds set both in their constructors; a unit that forgets starts dead rather than with
    // garbage.
    float hp = 0.0f;
    float maxHp = 0.0f;
    // The unit's own movement, or empty for kinds that move themselves or stand still. Deleted
    // with the unit; replacing it (movement.reset(new ...)) deletes the old one.
    std::unique_ptr<Movement> movement;

private:
    static int iNumIstances;
};
