// One logic tick: effects, camera, every unit and their collisions, score, and the phase clock.
// Every walk drops units through deleteUnitAt, which unlinks a unit before deleting it.
#include <iterator>
#include <typeinfo>
#include <vector>

#include "Bullets.h"
#include "Game.h"
#include "Log.h"
#include "Rgba.h"
#include "Utils.h"

namespace {

// Unit::isInsideBattlefield for a box already taken: the hot projectile pass takes each ship's
// box once per projectile instead of twice.
inline bool insideBattlefield(const CollisionBox& box) {
    return box.x1 > 0.0f && box.x2 < BATTLEFIELD_SIZE && box.y1 > 0.0f && box.y2 < BATTLEFIELD_SIZE;
}

// checkCollision's rule (strict overlap on both axes) without branches, for the projectile pass,
// which tests every player projectile against every ship: the four comparisons have no side
// effects, so evaluating all of them gives the same answer, and the unpredictable branches go.
inline bool overlaps(const CollisionBox& a, const CollisionBox& b) {
    return (a.x2 > b.x1) & (b.x2 > a.x1) & (a.y2 > b.y1) & (b.y2 > a.y1);
}

// A ship and its box as a walk of the projectile pass found it.
struct ShipBox {
    std::list<Unit*>::iterator ship;
    CollisionBox box;
};

// One of the game's own projectile kinds: its update moves itself and emits particles, and its
// destructor only frees its movement, so neither touches a ship.
bool isPlainProjectile(const Unit& unit) {
    const std::type_info& kind = typeid(unit);
    return kind == typeid(PlayerBaseBullet) || kind == typeid(PlayerFollowMissile) ||
           kind == typeid(PlayerNovaMissile) || kind == typeid(CrossBullet) ||
           kind == typeid(CrabBossBullet);
}

}  // namespace

void Game::updateLogic() {
    // Ticks since the last game-second boundary. Kept across games on purpose: the first
    // second of a new game may come early.
    static int ticksCounter = 0;

    particles.update();
    shakeCamera();
    centerCameraOnPlayer();
    handleShips();
    handleBullets();
    handlePowerups();
    player.update();

    ++ticksCounter;
    if (ticksCounter != TICKS_PER_SEC) return;
    ticksCounter = 0;
    passGameSecond();
}

void Game::handleShips() {
    // Taken once: a ship that moves the player's ship acts on the next pass's collisions.
    const CollisionBox playerBox = player.getCollisionBox();
    for (auto it = ships.begin(); it != ships.end();) {
        Unit* const ship = *it;
        ship->update();
        if (checkCollision(playerBox, ship->getCollisionBox())) {
            player.onCollide(*ship);
            ship->onCollide(player);
        }
        // Contact kills and escapes score nothing.
        if (!ship->isInsideBattlefield() || ship->isDead()) {
            it = deleteUnitAt(ships, it);
        } else {
            ++it;
        }
    }
}

void Game::handleBullets() {
    // The boxes of the ships, in list order, as the last walk found them, while nothing can
    // have changed them since: that walk hit nothing and deleted nothing, and since then only
    // the game's own projectiles have run (they move themselves and emit particles, no more).
    // A projectile's walk then only tests its box against these until the first overlap, and
    // goes on from that ship as the full walk would; a full walk makes no other change.
    static std::vector<ShipBox> known;
    bool knownValid = false;

    for (auto b = playerBullets.begin(); b != playerBullets.end();) {
        Unit* const bullet = *b;
        const bool plain = isPlainProjectile(*bullet);
        if (!plain) knownValid = false;
        bullet->update();
        const CollisionBox bulletBox = bullet->getCollisionBox();

        auto s = ships.begin();
        bool recording = true;
        if (knownValid) {
            std::size_t i = 0;
            while (i < known.size() && !overlaps(bulletBox, known[i].box)) ++i;
            if (i == known.size()) {
                s = ships.end();
            } else {
                s = known[i].ship;
                knownValid = false;
                recording = false;
            }
        } else {
            known.clear();
        }
        // A projectile goes only after the whole ship walk, so in the tick of its hit it also
        // hits every further ship it overlaps.
        while (s != ships.end()) {
            Unit* const ship = *s;
            CollisionBox shipBox = ship->getCollisionBox();
            const bool hit = overlaps(bulletBox, shipBox);
            if (hit) {
                ship->onCollide(*bullet);
                bullet->onCollide(*ship);
                if (player.hasBuff(BUFF_VAMPIRISM)) player.modifyHp(5.0f);
                // A hit may move the ship (a knock-back).
                shipBox = ship->getCollisionBox();
            }
            if (!insideBattlefield(shipBox) || ship->isDead()) {
                if (ship->isDead()) addToScore(ship->getScore(), ship->getX(), ship->getY());
                s = deleteUnitAt(ships, s);
                recording = false;
            } else {
                if (hit) recording = false;
                if (recording) known.push_back({s, shipBox});
                ++s;
            }
        }
        if (recording) knownValid = plain;

        const bool inside = bullet->isInsideBattlefield();
        if (!inside || bullet->isDead()) {
            if (!inside) particles.addExplosion(bullet->getX(), bullet->getY(), bullet->getColor());
            b = deleteUnitAt(playerBullets, b);
            if (!plain) knownValid = false;
        } else {
            ++b;
        }
    }

    const CollisionBox playerBox = player.getCollisionBox();
    for (auto e = enemyBullets.begin(); e != enemyBullets.end();) {
        Unit* const bullet = *e;
        bullet->update();
        if (checkCollision(playerBox, bullet->getCollisionBox())) {
            player.onCollide(*bullet);
            bullet->onCollide(player);
        }
        const bool inside = bullet->isInsideBattlefield();
        if (!inside || bullet->isDead()) {
            if (!inside) particles.addExplosion(bullet->getX(), bullet->getY(), bullet->getColor());
            e = deleteUnitAt(enemyBullets, e);
        } else {
            ++e;
        }
    }
}

void Game::handlePowerups() {
    const CollisionBox playerBox = player.getCollisionBox();
    for (auto it = powerups.begin(); it != powerups.end();) {
        Unit* const powerup = *it;
        powerup->update();
        // The power-up gives the buff; the ship does nothing to it.
        const bool taken = checkCollision(playerBox, powerup->getCollisionBox());
        if (taken) powerup->onCollide(player);
        if (taken || !powerup->isInsideBattlefield()) {
            it = deleteUnitAt(powerups, it);
        } else {
            ++it;
        }
    }
}

void Game::addToScore(float points, float x, float y) {
    // Penalties are doubled too.
    if (player.hasBuff(BUFF_X2)) points *= 2.0f;
    score += points;
    particles.addFloatingText(ol::ToString(points), x, y, ol::Rgba::WHITE, 1.0f, 0.01f);
    player.upgradeWeapon(score);
}
