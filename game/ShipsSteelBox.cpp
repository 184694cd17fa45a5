// The steel box: cannot be damaged, rams the player's ship and is knocked away by what it touches.
#include "Game.h"
#include "Ships.h"
#include "Utils.h"

#include <cmath>

const ol::Rgba SteelBoxShip::color(0.6, 0.6, 0.6, 1.0);

SteelBoxShip::SteelBoxShip(float x_, float y_) : Unit(x_, y_) {
    const Game* const game = Game::getIstance();
    heading = getLineAngle(x, y, game->player.getX(), game->player.getY());
    hp = maxHp = 1.0f;
}

SteelBoxShip::~SteelBoxShip() {
    Game* const game = Game::getIstance();
    game->setCameraShake(3, 15);
    // Knocked out (or cleared away) during a knock-back: the player earns the box.
    if (pushSpeed > 0.0f) game->addToScore(getScore(), x, y);
}

void SteelBoxShip::update() {
    if (pushSpeed <= 0.0f) {
        // Cruising: straight on, without re-aiming.
        x += CRUISE_SPEED * std::cos(heading);
        y -= CRUISE_SPEED * std::sin(heading);
        return;
    }
    x += pushSpeed * std::cos(heading);
    y -= pushSpeed * std::sin(heading);
    pushSpeed -= PUSH_SLOWDOWN;
    if (pushSpeed <= 0.0f) {
        pushSpeed = 0.0f;
        const Game* const game = Game::getIstance();
        heading = getLineAngle(x, y, game->player.getX(), game->player.getY());
    }
}

void SteelBoxShip::draw() const {
    const Game* const game = Game::getIstance();
    game->sprites.steelbox.BlitRotated(game->translateX(x), game->translateY(y), -heading, 1.0f);
}

void SteelBoxShip::onCollide(Unit& other) {
    other.modifyHp(-CONTACT_DAMAGE);
    Game::getIstance()->particles.addExplosion(x, y, color);
    // Straight away from the unit touched.
    heading = getLineAngle(other.getX(), other.getY(), x, y);
    pushSpeed = PUSH_SPEED;
}

void SteelBoxShip::modifyHp(float) {}

CollisionBox SteelBoxShip::getCollisionBox() const {
    return CollisionBox(x - HALF_SIZE, y - HALF_SIZE, x + HALF_SIZE, y + HALF_SIZE);
}
