/*
 * Holds what all units share: the live count kept by constructor and destructor, clamped hit
 * points, and position tests built on the subclass's own collision box.
 */
#include "Unit.h"

#include "Game.h"
#include "Utils.h"

int Unit::iNumIstances = 0;

Unit::Unit(float x_, float y_) : x(x_), y(y_) { ++iNumIstances; }

Unit::~Unit() { --iNumIstances; }

bool Unit::canBeHealed() const { return true; }

float Unit::getScore() const { return 0.0f; }

void Unit::modifyHp(float delta) {
    hp += delta;
    if (hp < 0.0f) hp = 0.0f;
    // With maxHp 10, hp 8 and a delta of 5 give 13, cut to 10: surplus healing is lost.
    if (hp > maxHp) hp = maxHp;
}

bool Unit::isInsideBattlefield() const {
    const CollisionBox box = getCollisionBox();
    return box.x1 > 0.0f && box.x2 < BATTLEFIELD_SIZE && box.y1 > 0.0f && box.y2 < BATTLEFIELD_SIZE;
}

bool Unit::isInsideScreen() const {
    const CollisionBox box = getCollisionBox();
    const Game* const game = Game::getIstance();
    const float w = static_cast<float>(getScreenW());
    const float h = static_cast<float>(getScreenH());
    // Partial overlap is enough: a box from -20 to 5 across passes the left edge, one ending
    // exactly at 0 does not.
    return game->translateX(box.x2) > 0.0f && game->translateX(box.x1) < w &&
           game->translateY(box.y2) > 0.0f && game->translateY(box.y1) < h;
}
