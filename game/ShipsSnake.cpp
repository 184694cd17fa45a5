// One segment of a snake, swimming toward -x on a sine path.
#include "Constants.h"
#include "Game.h"
#include "Movements.h"
#include "Ships.h"

const ol::Rgba SnakeShip::color(1.0, 0.1, 0.2, 1.0);

SnakeShip::SnakeShip(float x_, float y_, float speed, float phase) : Unit(x_, y_) {
    hp = maxHp = HIT_POINTS;
    movement.reset(new SinMov(PI_F, speed, PHASE_STEP, AMPLITUDE, phase));
}

SnakeShip::~SnakeShip() { enemyShipDeathBurst(*this); }

void SnakeShip::update() { movement->updatePos(x, y); }

float SnakeShip::drawAngle(float phase) {
    float f = phase;
    while (f < 0.0f) f += TWO_PI_F;
    while (f > TWO_PI_F) f -= TWO_PI_F;
    // Never upside down: the back half of the turn is mirrored into the front half.
    if (f > HALF_PI_F && f < 3.0f * HALF_PI_F) f = PI_F - f;
    return f;
}

void SnakeShip::draw() const {
    const Game* const game = Game::getIstance();
    game->sprites.snake.BlitRotated(game->translateX(x), game->translateY(y),
                                    drawAngle(movement->getFacingAngle()), 1.0f);
}

void SnakeShip::onCollide(Unit& other) { enemyShipContact(*this, other); }

CollisionBox SnakeShip::getCollisionBox() const {
    return CollisionBox(x - HALF_SIZE, y - HALF_SIZE, x + HALF_SIZE, y + HALF_SIZE);
}
