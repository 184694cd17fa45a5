// One logic tick: effects, camera, every unit and their collisions, score, and the phase clock.
// Every walk drops units through deleteUnitAt, which unlinks a unit before deleting it.
#include <iterator>
#include <list>

#include "Game.h"
#include "Log.h"
#include "Rgba.h"
#include "ShipBoxes.h"
#include "Utils.h"

namespace {

// Unit::isInsideBattlefield for a box already taken: the hot projectile pass takes each ship's
// box once per projectile instead of twice.
inline bool insideBattlefield(const CollisionBox& box) {
    return box.x1 > 0.0f && box.x2 < BATTLEFIELD_SIZE && box.y1 > 0.0f && box.y2 < BATTLEFIELD_SIZE;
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
    handlePlayerBullets();
    handleEnemyBullets();
}

void Game::handlePlayerBullets() {
    // The ship pass has just moved the ships.
    shipBoxes.forget();
    for (auto b = playerBullets.begin(); b != playerBullets.end();) {
        Unit* const bullet = *b;
        // Boxes taken before such a unit's update or deletion are not to be trusted after it.
        const bool changesShips = bullet->canChangeShips();
        if (changesShips) shipBoxes.forget();
        bullet->update();
        hitShips(*bullet);
        if (changesShips) shipBoxes.forget();
        b = dropIfSpent(playerBullets, b);
    }
}

void Game::hitShips(Unit& bullet) {
    const CollisionBox bulletBox = bullet.getCollisionBox();
    auto from = ships.begin();
    if (shipBoxes.areKnown()) {
        // A walk from the front would pass the ships before the first overlap by unchanged, so
        // it starts at that ship. With no overlap the projectile touches nothing and the boxes
        // stay known; with one it hits that ship, so they are not known after it.
        from = shipBoxes.firstOverlap(bulletBox, ships.end());
        if (from == ships.end()) return;
    }
    shipBoxes.startRecording();
    if (walkShips(from, bullet, bulletBox)) shipBoxes.confirm();
}

bool Game::walkShips(std::list<Unit*>::iterator s, Unit& bullet, const CollisionBox& bulletBox) {
    bool unchanged = true;
    // A projectile goes only after the whole walk, so in the tick of its hit it also hits every
    // further ship it overlaps.
    while (s != ships.end()) {
        Unit* const ship = *s;
        CollisionBox shipBox = ship->getCollisionBox();
        if (boxesOverlap(bulletBox, shipBox)) {
            bulletHitsShip(bullet, *ship);
            unchanged = false;
            // A hit may move the ship (a knock-back).
            shipBox = ship->getCollisionBox();
        }
        if (!insideBattlefield(shipBox) || ship->isDead()) {
            // Only a ship dead at this test scores, whichever projectile's hit left it so.
            if (ship->isDead()) addToScore(ship->getScore(), ship->getX(), ship->getY());
            s = deleteUnitAt(ships, s);
            unchanged = false;
        } else {
            if (unchanged) shipBoxes.record(s, shipBox);
            ++s;
        }
    }
    return unchanged;
}

void Game::bulletHitsShip(Unit& bullet, Unit& ship) {
    // The ship's contact damage first (it uses the projectile up), then the projectile's.
    ship.onCollide(bullet);
    bullet.onCollide(ship);
    if (player.hasBuff(BUFF_VAMPIRISM)) player.modifyHp(5.0f);
}

void Game::handleEnemyBullets() {
    const CollisionBox playerBox = player.getCollisionBox();
    for (auto e = enemyBullets.begin(); e != enemyBullets.end();) {
        Unit* const bullet = *e;
        bullet->update();
        if (checkCollision(playerBox, bullet->getCollisionBox())) {
            player.onCollide(*bullet);
            bullet->onCollide(player);
        }
        e = dropIfSpent(enemyBullets, e);
    }
}

std::list<Unit*>::iterator Game::dropIfSpent(std::list<Unit*>& list, std::list<Unit*>::iterator it) {
    Unit* const bullet = *it;
    const bool inside = bullet->isInsideBattlefield();
    if (inside && !bullet->isDead()) return std::next(it);
    // Spent by a hit, it has burst already if its kind does.
    if (!inside) particles.addExplosion(bullet->getX(), bullet->getY(), bullet->getColor());
    return deleteUnitAt(list, it);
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
