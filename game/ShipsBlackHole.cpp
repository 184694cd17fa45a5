// The black hole: stands still and drags the player's ship toward itself.
#include "Game.h"
#include "Ships.h"
#include "Utils.h"

#include <cmath>

const ol::Rgba BlackHoleShip::color(0.9, 0.9, 0.7, 0.5);
const ol::Rgba BlackHoleShip::magneticfieldColor(0.1, 0.1, 0.1, 1.0);

namespace {

// Countdowns of the emissions made while drawing, shared by every black hole: they count the
// draws of all holes together.
int sparkleCD = 0;
int magneticFieldCD = 0;

}  // namespace

BlackHoleShip::BlackHoleShip(float x_, float y_) : Unit(x_, y_) { hp = maxHp = HIT_POINTS; }

float BlackHoleShip::pullAt(float distance) {
    if (distance > 1200.0f) return 0.4f;
    if (distance > 600.0f) return 0.8f;
    return 1.6f;
}

void BlackHoleShip::update() {
    PlayerShip& player = Game::getIstance()->player;
    const float px = player.getX();
    const float py = player.getY();
    const float angle = getLineAngle(px, py, x, y);
    const float pull = pullAt(getPointsDistance(px, py, x, y));
    // Whatever the ship's own velocity: its position is moved.
    player.setX(px + std::cos(angle) * pull);
    player.setY(py - std::sin(angle) * pull);

    opacity += opacityStep;
    if (opacity > 1.0f) {
        opacity = 1.0f;
        opacityStep = -opacityStep;
    }
    if (opacity < 0.3f) {
        opacity = 0.3f;
        opacityStep = -opacityStep;
    }
}

void BlackHoleShip::draw() const {
    Game* const game = Game::getIstance();
    game->sprites.blackHole.Blit(game->translateX(x) - HALF_SIZE, game->translateY(y) - HALF_SIZE,
                                 opacity);
    if (sparkleCD == 0) {
        game->particles.addImplosionSparkle(x, y, color);
        sparkleCD = 5;
    } else {
        --sparkleCD;
    }
    if (magneticFieldCD == 0) {
        game->particles.addSimmetricExplosion(x, y, magneticfieldColor);
        magneticFieldCD = 4;
    } else {
        --magneticFieldCD;
    }
}

void BlackHoleShip::onCollide(Unit& other) { enemyShipContact(*this, other); }

CollisionBox BlackHoleShip::getCollisionBox() const {
    return CollisionBox(x - HALF_SIZE, y - HALF_SIZE, x + HALF_SIZE, y + HALF_SIZE);
}
