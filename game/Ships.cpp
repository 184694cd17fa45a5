// The rules enemy ships share, and the asteroid.
#include "Ships.h"

#include "Constants.h"
#include "Game.h"
#include "Movements.h"
#include "Utils.h"

const ol::Rgba AsteroidShip::color(0.1, 0.4, 0.9, 1.0);

void enemyShipContact(const Unit& ship, Unit& other) {
    other.modifyHp(-static_cast<float>(ENEMY_SHIPS_VS_PLAYER_DMG));
    Game::getIstance()->particles.addExplosion(ship.getX(), ship.getY(), ship.getColor());
}

void enemyShipDeathBurst(const Unit& ship) {
    Game::getIstance()->particles.addSimmetricExplosion(ship.getX(), ship.getY(), ship.getColor());
}

namespace {

float asteroidHitPoints(int size) {
    switch (size) {
        case 64: return 75.0f;
        case 48: return 50.0f;
        default: return 25.0f;
    }
}

}  // namespace

AsteroidShip::AsteroidShip(float x_, float y_, int size_) : Unit(x_, y_), size(size_) {
    const Game* const game = Game::getIstance();
    const float toPlayer = getLineAngle(x, y, game->player.getX(), game->player.getY());
    // A drift within a quarter turn either side of the player's ship.
    const float heading = getRandom(toPlayer - HALF_PI_F, toPlayer + HALF_PI_F);
    movement.reset(new LineMov(heading, SPEED));
    hp = maxHp = asteroidHitPoints(size);
}

AsteroidShip::~AsteroidShip() {
    // The children go to the back of the list: a walk or a clearing that is under way reaches
    // them too.
    Game* const game = Game::getIstance();
    if (size == 64) {
        for (int i = 0; i < 2; ++i) game->ships.push_back(new AsteroidShip(x, y, 48));
    } else if (size == 48) {
        for (int i = 0; i < 3; ++i) game->ships.push_back(new AsteroidShip(x, y, 32));
    }
    enemyShipDeathBurst(*this);
}

void AsteroidShip::update() { movement->updatePos(x, y); }

void AsteroidShip::draw() const {
    const Game* const game = Game::getIstance();
    const float s = static_cast<float>(size);
    game->sprites.asteroid.BlitStretched(game->translateX(x) - s / 2.0f,
                                         game->translateY(y) - s / 2.0f, s, s, 1.0f);
}

void AsteroidShip::onCollide(Unit& other) { enemyShipContact(*this, other); }

CollisionBox AsteroidShip::getCollisionBox() const {
    const float half = static_cast<float>(size / 2);
    return CollisionBox(x - half, y - half, x + half, y + half);
}
