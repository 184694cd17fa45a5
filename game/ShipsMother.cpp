// The mother ship, which launches child ships, and the child ship, which fires at the player.
#include "Bullets.h"
#include "Game.h"
#include "Movements.h"
#include "Ships.h"
#include "Utils.h"

const ol::Rgba MotherShip::color(0.8, 0.8, 0.1, 1.0);
const ol::Rgba ChildShip::color(0.2, 0.8, 0.1, 1.0);

MotherShip::MotherShip(float x_, float y_) : Unit(x_, y_) {
    hp = maxHp = HIT_POINTS;
    movement.reset(new FollowPlayerMov(SPEED));
}

MotherShip::~MotherShip() {
    enemyShipDeathBurst(*this);
    Game::getIstance()->setCameraShake(10, 15);
}

void MotherShip::update() {
    movement->updatePos(x, y);
    // The timer acts when it stands at 0: the first child comes at once.
    if (childTimer == 0) {
        Game::getIstance()->ships.push_back(new ChildShip(x, y, CHILD_ORBIT));
        childTimer = CHILD_PERIOD;
    } else {
        --childTimer;
    }
}

void MotherShip::draw() const {
    const Game* const game = Game::getIstance();
    game->sprites.mothership.BlitRotated(game->translateX(x), game->translateY(y),
                                         -movement->getFacingAngle(), 1.0f);
}

void MotherShip::onCollide(Unit& other) { enemyShipContact(*this, other); }

CollisionBox MotherShip::getCollisionBox() const {
    return CollisionBox(x - HALF_SIZE, y - HALF_SIZE, x + HALF_SIZE, y + HALF_SIZE);
}

ChildShip::ChildShip(float x_, float y_, float radius) : Unit(x_, y_) {
    hp = maxHp = HIT_POINTS;
    // The orbit is centred on the launch point, not on the mother.
    movement.reset(new EllipseMov(x_, y_, radius, radius, ORBIT_SPEED));
}

ChildShip::~ChildShip() { enemyShipDeathBurst(*this); }

void ChildShip::update() {
    movement->updatePos(x, y);
    if (shotTimer == 0) {
        Game* const game = Game::getIstance();
        const float angle = getLineAngle(x, y, game->player.getX(), game->player.getY());
        game->enemyBullets.push_back(new CrossBullet(x, y, angle));
        shotTimer = SHOT_PERIOD;
    } else {
        --shotTimer;
    }
}

void ChildShip::draw() const {
    const Game* const game = Game::getIstance();
    // The orbit's facing angle is used as it is, unlike the other rotated sprites.
    game->sprites.child.BlitRotated(game->translateX(x), game->translateY(y),
                                    movement->getFacingAngle(), 1.0f);
}

void ChildShip::onCollide(Unit& other) { enemyShipContact(*this, other); }

CollisionBox ChildShip::getCollisionBox() const {
    return CollisionBox(x - HALF_SIZE, y - HALF_SIZE, x + HALF_SIZE, y + HALF_SIZE);
}
