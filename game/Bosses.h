#pragma once
// The two bosses. While one lives the game's boss encounter is on and the phase clock stands:
// each boss starts the encounter when it is built and ends it when it is deleted, whatever
// deletes it (a kill, a phase change, a wipe, the end of the game).
//
// The superball orbits the battlefield's centre and fires rotating three-way volleys of cross
// bullets. The crab is an invisible, undamageable core holding four armed tentacles; one tentacle
// at a time can be hurt, the player's ship is kept near the core, and the core dies in the update
// after its last tentacle is gone.
#include <array>

#include "Rgba.h"
#include "Unit.h"

class SuperballBoss final : public Unit {
public:
    static constexpr float START_X = 1000.0f;
    static constexpr float START_Y = 1000.0f;
    static constexpr float HALF_SIZE = 64.0f;
    static constexpr float HIT_POINTS = 10000.0f;
    static constexpr float ORBIT_RADIUS = 64.0f;
    static constexpr float ORBIT_SPEED = 0.02f;
    // Bullets start this far from the centre, along their own direction.
    static constexpr float MUZZLE_DISTANCE = 64.0f;
    static constexpr int VOLLEY_SIZE = 3;
    // A volley leaves every SHOT_INTERVAL + 1 updates.
    static constexpr int SHOT_INTERVAL = 30;
    static constexpr float VOLLEY_STEP = 0.15f;
    static constexpr float SCORE = 5000.0f;

    SuperballBoss();
    ~SuperballBoss() override;
    SuperballBoss(const SuperballBoss&) = delete;
    SuperballBoss& operator=(const SuperballBoss&) = delete;

    void update() override;
    void draw() const override;
    // The common contact rule of enemy ships.
    void onCollide(Unit& other) override;
    float getScore() const override { return SCORE; }
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }

    int getShotTimer() const { return shotTimer; }
    int getReverseTimer() const { return reverseTimer; }
    float getVolleyAngle() const { return volleyAngle; }
    float getVolleyStep() const { return volleyStep; }

    static const ol::Rgba color;

private:
    // Updates left before the next volley.
    int shotTimer = 0;
    // Updates left before the volley rotation reverses.
    int reverseTimer = 0;
    // Angle of the first bullet of the next volley.
    float volleyAngle = 0.0f;
    // Added to volleyAngle after each volley.
    float volleyStep = VOLLEY_STEP;
};

class CrabBoss;

// One arm of the crab: stands still, aims at the player's ship and fires pairs of bullets at
// random intervals. While its core keeps it immune it ignores every change of hit points.
class CrabBossTentacle final : public Unit {
public:
    static constexpr float HALF_SIZE = 64.0f;
    static constexpr float HIT_POINTS = 5000.0f;
    static constexpr float CONTACT_DAMAGE = 3.0f;
    static constexpr float MUZZLE_DISTANCE = 64.0f;
    // Half the distance between the two bullets of a pair, across the line of fire.
    static constexpr float PAIR_HALF_GAP = 10.0f;
    static constexpr float SCORE = 1000.0f;

    CrabBossTentacle(float x, float y, CrabBoss* boss, int index);
    // Clears its slot in its core, while the core still exists.
    ~CrabBossTentacle() override;
    CrabBossTentacle(const CrabBossTentacle&) = delete;
    CrabBossTentacle& operator=(const CrabBossTentacle&) = delete;

    void update() override;
    // The rotated sprite; the vulnerable tentacle also bursts in every drawn frame.
    void draw() const override;
    // Takes CONTACT_DAMAGE from what it touches; no explosion.
    void onCollide(Unit& other) override;
    float getScore() const override { return SCORE; }
    // Ignored while immune, whatever the sign, with the text "IMMUNE" shown for each call.
    void modifyHp(float delta) override;
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }

    bool isImmune() const { return immune; }
    void setImmune(bool value) { immune = value; }
    float getAimAngle() const { return aimAngle; }
    int getShotTimer() const { return shotTimer; }
    int getTentacleIndex() const { return tentacleIndex; }
    CrabBoss* getBoss() const { return boss; }
    // Called by a core deleted before its tentacle, which then has no slot to clear.
    void detachFromBoss() { boss = nullptr; }

    static const ol::Rgba color;

private:
    // Immune until the core's first update chooses the vulnerable tentacle, so a frame drawn
    // before it singles out none.
    bool immune = true;
    // Direction to the player's ship, renewed each update.
    float aimAngle = 0.0f;
    int shotTimer = 0;
    int tentacleIndex;
    CrabBoss* boss;  // not owned
};

// The crab's core: invisible, undamageable, never targetted and never scored.
class CrabBoss final : public Unit {
public:
    static constexpr int NUM_TENTACLES = 4;
    static constexpr float START_X = 900.0f;
    static constexpr float START_Y = 1000.0f;
    // The player's ship may stray no farther from the core.
    static constexpr float LEASH = 430.0f;
    // The vulnerable tentacle is chosen again every SWITCH_INTERVAL + 1 updates.
    static constexpr int SWITCH_INTERVAL = 500;
    static constexpr float SCORE = 7500.0f;

    // Builds its four tentacles and appends them to the game's ships, in index order; the
    // caller appends the core after them.
    CrabBoss();
    ~CrabBoss() override;
    CrabBoss(const CrabBoss&) = delete;
    CrabBoss& operator=(const CrabBoss&) = delete;

    void update() override;
    void draw() const override {}
    void onCollide(Unit&) override {}
    float getScore() const override { return SCORE; }
    void modifyHp(float) override {}
    bool isTargettable() const override { return false; }
    // The point (x, y, x, y): it overlaps a box only when it lies strictly inside it.
    CollisionBox getCollisionBox() const override;
    ol::Rgba getColor() const override { return color; }

    // The tentacles still present.
    int getNumTentacles() const;
    // Empties a slot; an index outside 0..3 changes nothing.
    void removeTentacle(int index);
    // The tentacle in a slot, or null when it is gone (or the index is outside 0..3).
    CrabBossTentacle* getTentacle(int index) const;
    int getSwitchTimer() const { return switchTimer; }

    static const ol::Rgba color;

private:
    // Makes every present tentacle immune, then one drawn at random vulnerable.
    void chooseVulnerableTentacle();

    // Not owned: the game's ships list owns them. Null once a tentacle is gone.
    std::array<CrabBossTentacle*, NUM_TENTACLES> tentacles{};
    int switchTimer = 0;
};

// The bosses as the phase clock builds them (phase 7 and phase 11).
Unit* makeSuperballBoss();
Unit* makeCrabBoss();
