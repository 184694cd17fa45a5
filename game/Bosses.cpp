/*
 * Runs two boss fights on countdown timers: at zero a timer triggers its action and is reloaded,
 * otherwise it drops by one. All of them start at zero, so the first update already fires or
 * chooses. Bullets and particles go straight into the shared Game object. The crab's core and
 * tentacles hold plain pointers to each other: the core switches immunity through its slots, and a
 * dying tentacle empties its slot, which is how the core learns that it is beaten. Whichever side
 * is deleted first must therefore cut the link.
 */
#include "Bosses.h"

#include <cmath>
#include <list>

#include "Bullets.h"
#include "Constants.h"
#include "Game.h"
#include "Movements.h"
#include "Utils.h"

const ol::Rgba SuperballBoss::color(0.8, 0.04, 0.7, 1.0);
const ol::Rgba CrabBossTentacle::color(0.6, 0.01, 0.3, 1.0);
const ol::Rgba CrabBoss::color(0.1, 0.08, 0.3, 1.0);

namespace {

// Where the crab's tentacles stand, by index: each 430.1 units from the core.
constexpr float TENTACLE_POSITIONS[CrabBoss::NUM_TENTACLES][2] = {
    {550.0f, 750.0f}, {1250.0f, 750.0f}, {1250.0f, 1250.0f}, {550.0f, 1250.0f}};

// A random source that never hits a present slot must not hang the game: after this many
// misses the first present slot from the last drawn one is taken. With the real generator and
// one slot left this happens about once in 10^8 choices.
constexpr int MAX_SLOT_DRAWS = 64;

// One draw spread evenly over the slots 0..NUM_TENTACLES - 1. Truncating a draw over [0, 3]
// would give slot 3 only for the top value, one draw in 32768.
int drawSlot() {
    // The cast truncates, so 2.7 gives slot 2; a draw of exactly 4.0 would give 4, one past the
    // array, and is clamped to 3 on the next line.
    const int slot = static_cast<int>(getRandom(0.0f, static_cast<float>(CrabBoss::NUM_TENTACLES)));
    return slot < CrabBoss::NUM_TENTACLES ? slot : CrabBoss::NUM_TENTACLES - 1;
}

}  // namespace

// Construction already acts on the game: it starts the encounter, and the crab also puts its
// tentacles into the ships list. The caller receives the new unit and must hand it on or delete
// it.
Unit* makeSuperballBoss() { return new SuperballBoss(); }
Unit* makeCrabBoss() { return new CrabBoss(); }

// Superball boss.

SuperballBoss::SuperballBoss() : Unit(START_X, START_Y) {
    movement.reset(new EllipseMov(START_X, START_Y, ORBIT_RADIUS, ORBIT_RADIUS, ORBIT_SPEED));
    hp = HIT_POINTS;
    maxHp = HIT_POINTS;
    Game::getIstance()->startBossEncounter();
}

SuperballBoss::~SuperballBoss() {
    movement.reset();
    Game::getIstance()->endBossEncounter();
}

void SuperballBoss::update() {
    movement->updatePos(x, y);

    if (shotTimer == 0) {
        std::list<Unit*>& bullets = Game::getIstance()->enemyBullets;
        for (int i = 0; i < VOLLEY_SIZE; ++i) {
            // Three bullets a third of a turn apart: volleyAngle 0 gives 0, 2.09 and 4.19 radians.
            // The sine is subtracted from y, so an angle of a quarter turn starts the bullet at y
            // - 64.
            const float a = volleyAngle + static_cast<float>(i) * (TWO_PI_F / VOLLEY_SIZE);
            bullets.push_back(new CrossBullet(x + MUZZLE_DISTANCE * std::cos(a),
                                              y - MUZZLE_DISTANCE * std::sin(a), a));
        }
        volleyAngle += volleyStep;
        shotTimer = SHOT_INTERVAL;
    } else {
        --shotTimer;
    }

    // This runs after the volley, so the first update turns the angle from 0 to 0.15 and then
    // flips the step to -0.15; the second volley leaves at 0.15 and brings the angle back to 0.
    // Later reversals come 801 to 1001 updates apart, roughly 26 to 32 volleys.
    if (reverseTimer == 0) {
        volleyStep = -volleyStep;
        reverseTimer = static_cast<int>(getRandom(800.0f, 1000.0f));
    } else {
        --reverseTimer;
    }
}

void SuperballBoss::draw() const {
    const Game* const game = Game::getIstance();
    game->sprites.superball.Blit(game->translateX(x) - HALF_SIZE, game->translateY(y) - HALF_SIZE,
                                 1.0f);
}

void SuperballBoss::onCollide(Unit& other) {
    // modifyHp takes a signed change, so damage is passed as a negative number.
    other.modifyHp(-static_cast<float>(ENEMY_SHIPS_VS_PLAYER_DMG));
    Game::getIstance()->particles.addExplosion(x, y, color);
}

CollisionBox SuperballBoss::getCollisionBox() const {
    return CollisionBox(x - HALF_SIZE, y - HALF_SIZE, x + HALF_SIZE, y + HALF_SIZE);
}

// Crab boss core.

CrabBoss::CrabBoss() : Unit(START_X, START_Y) {
    // A token value: modifyHp does nothing for the core, so hp stays at 1 until update() writes 0
    // itself.
    hp = 1.0f;
    maxHp = 1.0f;
    std::list<Unit*>& ships = Game::getIstance()->ships;
    for (int i = 0; i < NUM_TENTACLES; ++i) {
        // The core is still under construction here, so the tentacle's constructor may only store
        // the pointer, not call through it.
        tentacles[i] =
            new CrabBossTentacle(TENTACLE_POSITIONS[i][0], TENTACLE_POSITIONS[i][1], this, i);
        ships.push_back(tentacles[i]);
    }
    Game::getIstance()->startBossEncounter();
}

CrabBoss::~CrabBoss() {
    // The tentacles precede the core in the game's list and normally go first. One that
    // outlives its core must not clear a slot in freed memory.
    for (CrabBossTentacle*& tentacle : tentacles) {
        if (tentacle != nullptr) tentacle->detachFromBoss();
        tentacle = nullptr;
    }
    Game::getIstance()->endBossEncounter();
}

void CrabBoss::update() {
    PlayerShip& player = Game::getIstance()->player;
    // A ship beyond the leash is put on the core itself, not back at the edge; at exactly 430 it
    // is left alone.
    if (getPointsDistance(player.getX(), player.getY(), x, y) > LEASH) {
        player.setX(x);
        player.setY(y);
    }

    if (switchTimer == 0) {
        // The check is required: with every slot empty, the search in chooseVulnerableTentacle
        // would never end. If the vulnerable tentacle dies early, update() picks no other until
        // this timer runs out.
        if (getNumTentacles() > 0) chooseVulnerableTentacle();
        switchTimer = SWITCH_INTERVAL;
    } else {
        --switchTimer;
    }

    if (getNumTentacles() == 0) hp = 0.0f;
}

void CrabBoss::chooseVulnerableTentacle() {
    for (CrabBossTentacle* tentacle : tentacles) {
        if (tentacle != nullptr) tentacle->setImmune(true);
    }
    int slot = drawSlot();
    // The draw above counts as the first, so there are at most 64. If slot 1 alone is left and the
    // last draw was 2, the fallback walks 2, 3, 0, 1. The same tentacle may be chosen twice
    // running.
    for (int draws = 1; tentacles[slot] == nullptr && draws < MAX_SLOT_DRAWS; ++draws) {
        slot = drawSlot();
    }
    while (tentacles[slot] == nullptr) slot = (slot + 1) % NUM_TENTACLES;
    tentacles[slot]->setImmune(false);
}

CollisionBox CrabBoss::getCollisionBox() const { return CollisionBox(x, y, x, y); }

int CrabBoss::getNumTentacles() const {
    int n = 0;
    for (const CrabBossTentacle* tentacle : tentacles) n += tentacle != nullptr ? 1 : 0;
    return n;
}

// Only forgets the pointer and must not delete: it is called from the tentacle's own destructor.
void CrabBoss::removeTentacle(int index) {
    if (index >= 0 && index < NUM_TENTACLES) tentacles[index] = nullptr;
}

CrabBossTentacle* CrabBoss::getTentacle(int index) const {
    return index >= 0 && index < NUM_TENTACLES ? tentacles[index] : nullptr;
}

// Crab boss tentacle.

CrabBossTentacle::CrabBossTentacle(float x_, float y_, CrabBoss* boss_, int index)
    : Unit(x_, y_), tentacleIndex(index), boss(boss_) {
    hp = HIT_POINTS;
    maxHp = HIT_POINTS;
}

CrabBossTentacle::~CrabBossTentacle() {
    if (boss != nullptr) boss->removeTentacle(tentacleIndex);
}

void CrabBossTentacle::update() {
    Game* const game = Game::getIstance();
    aimAngle = getLineAngle(x, y, game->player.getX(), game->player.getY());

    if (shotTimer == 0) {
        // The line of fire is (c, -s), and (s, c) is at right angles to it. With aimAngle 0 the
        // muzzle is at (x + 64, y) and the bullets start at y + 10 and y - 10, both flying at the
        // same angle.
        const float c = std::cos(aimAngle);
        const float s = std::sin(aimAngle);
        const float dx = MUZZLE_DISTANCE * c;
        const float dy = -MUZZLE_DISTANCE * s;
        // Two shots side by side, across the line of fire.
        game->enemyBullets.push_back(new CrabBossBullet(x + dx + PAIR_HALF_GAP * s,
                                                        y + dy + PAIR_HALF_GAP * c, aimAngle));
        game->enemyBullets.push_back(new CrabBossBullet(x + dx - PAIR_HALF_GAP * s,
                                                        y + dy - PAIR_HALF_GAP * c, aimAngle));
        shotTimer = static_cast<int>(getRandom(300.0f, 1500.0f));
    } else {
        --shotTimer;
    }
}

void CrabBossTentacle::draw() const {
    Game* const game = Game::getIstance();
    game->sprites.tentacle.BlitRotated(game->translateX(x), game->translateY(y), -aimAngle, 1.0f);
    // Drawing adds particles to the game, so the number of bursts follows the frames drawn, not
    // the updates.
    if (!immune) game->particles.addExplosion(x, y, color);
}

void CrabBossTentacle::onCollide(Unit& other) { other.modifyHp(-CONTACT_DAMAGE); }

void CrabBossTentacle::modifyHp(float delta) {
    if (!immune) {
        Unit::modifyHp(delta);
        return;
    }
    Game::getIstance()->particles.addFloatingText("IMMUNE", x - 30.0f, y, ol::Rgba::RED, 1.0f,
                                                  0.01f);
}

CollisionBox CrabBossTentacle::getCollisionBox() const {
    return CollisionBox(x - HALF_SIZE, y - HALF_SIZE, x + HALF_SIZE, y + HALF_SIZE);
}
