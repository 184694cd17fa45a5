#pragma once
// Strategies that move a unit's centre once per logic tick, in world units per tick. Angles are
// radians, counter-clockwise on screen, 0 pointing right: a step of length s along angle a adds
// s * cos a to x and subtracts s * sin a from y.
#include <list>

class Unit;

class Movement {
public:
    virtual ~Movement() = default;
    // Moves the point (x, y) by one tick, in place.
    virtual void updatePos(float& x, float& y) = 0;
    // The angle the owner uses to orient itself.
    virtual float getFacingAngle() const = 0;
    virtual void modifySpeed(float delta) = 0;
    virtual float getSpeed() const = 0;
};

// A straight line.
class LineMov final : public Movement {
public:
    LineMov(float angle, float speed);
    void updatePos(float& x, float& y) override;
    float getFacingAngle() const override { return angle; }
    void modifySpeed(float delta) override { speed += delta; }
    float getSpeed() const override { return speed; }

private:
    float angle;
    float speed;
};

// An orbit on an axis-aligned ellipse: each update sets the point on the ellipse at the current
// angle, then advances the angle (kept in [0, 2pi) for either sign of the angular speed).
class EllipseMov final : public Movement {
public:
    EllipseMov(float centerX, float centerY, float radiusX, float radiusY, float angularSpeed);
    void updatePos(float& x, float& y) override;
    // The tangent direction of a counter-clockwise orbit.
    float getFacingAngle() const override;
    void modifySpeed(float delta) override { angularSpeed += delta; }
    float getSpeed() const override { return angularSpeed; }

private:
    float theta = 0.0f;
    float centerX;
    float centerY;
    float radiusX;
    float radiusY;
    float angularSpeed;
};

// A straight line with a sideways sway: each tick the point advances speed along the heading
// and is pushed perpendicular to it by -amplitude * cos(phase).
class SinMov final : public Movement {
public:
    SinMov(float angle, float speed, float phaseStep, float amplitude, float phase);
    void updatePos(float& x, float& y) override;
    // The sway phase, not the direction of travel.
    float getFacingAngle() const override { return phase; }
    void modifySpeed(float delta) override { speed += delta; }
    float getSpeed() const override { return speed; }

private:
    float angle;  // the heading negated
    float speed;
    float phaseStep;
    float amplitude;
    float phase;
};

// Heads straight for the game's player ship, turning at once every tick.
class FollowPlayerMov final : public Movement {
public:
    explicit FollowPlayerMov(float speed);
    void updatePos(float& x, float& y) override;
    float getFacingAngle() const override { return angle; }
    void modifySpeed(float delta) override { speed += delta; }
    float getSpeed() const override { return speed; }

private:
    float speed;
    // Pointing right until the first update aims it, so an owner drawn before it has moved
    // still faces a defined way.
    float angle = 0.0f;
};

// Heads for the nearest targettable unit of a list it does not own, searched afresh at every
// update (no unit is remembered between updates, so deleted units are never reached); with no
// target it keeps its heading.
class FollowNearestMov final : public Movement {
public:
    FollowNearestMov(float speed, float angle, std::list<Unit*>* targets);
    void updatePos(float& x, float& y) override;
    float getFacingAngle() const override { return angle; }
    void modifySpeed(float delta) override { speed += delta; }
    float getSpeed() const override { return speed; }

private:
    float speed;
    float angle;
    std::list<Unit*>* targets;
};
