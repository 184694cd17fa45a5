// One logic tick: effects, camera, every unit and their collisions, score, and the phase clock.
// Every walk drops units through deleteUnitAt, which unlinks a unit before deleting it.
#include <iterator>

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
    for (auto b = playerBullets.begin(); b != playerBullets.end();) {
        Unit* const bullet = *b;
        bullet->update();
        const CollisionBox bulletBox = bullet->getCollisionBox();
        // A projectile goes only after the whole ship walk, so in the tick of its hit it also
        // hits every further ship it overlaps.
        for (auto s = ships.begin(); s != ships.end();) {
            Unit* const ship = *s;
            CollisionBox shipBox = ship->getCollisionBox();
            if (overlaps(bulletBox, shipBox)) {
                ship->onCollide(*bullet);
                bullet->onCollide(*ship);
                if (player.hasBuff(BUFF_VAMPIRISM)) player.modifyHp(5.0f);
                // A hit may move the ship (a knock-back).
                shipBox = ship->getCollisionBox();
            }
            if (!insideBattlefield(shipBox) || ship->isDead()) {
                if (ship->isDead()) addToScore(ship->getScore(), ship->getX(), ship->getY());
                s = deleteUnitAt(ships, s);
            } else {
                ++s;
            }
        }
        const bool inside = bullet->isInsideBattlefield();
        if (!inside || bullet->isDead()) {
            if (!inside) particles.addExplosion(bullet->getX(), bullet->getY(), bullet->getColor());
            b = deleteUnitAt(playerBullets, b);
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
