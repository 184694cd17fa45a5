// The heal bot: stands still and heals the first hurt ship near it.
#include "Game.h"
#include "Ships.h"
#include "Utils.h"

// The fractions are narrowed to float one by one.
const ol::Rgba HealBotShip::color(17.0 / 256.0, 14.0 / 15.0, 172.0 / 256.0, 1.0);

HealBotShip::HealBotShip(float x_, float y_) : Unit(x_, y_) { hp = maxHp = HIT_POINTS; }

HealBotShip::~HealBotShip() { enemyShipDeathBurst(*this); }

void HealBotShip::update() {
    if (healCooldown != 0.0f) {
        healCooldown -= 1.0f;
        return;
    }
    Game* const game = Game::getIstance();
    for (Unit* const unit : game->ships) {
        if (unit == nullptr) continue;
        // The strict lower bound leaves out the bot itself.
        const float d = getPointsDistance(x, y, unit->getX(), unit->getY());
        if (!(d > 0.0f && d < HEAL_RANGE)) continue;
        if (!(unit->getHp() < unit->getMaxHp()) || !unit->canBeHealed()) continue;
        unit->modifyHp(HEAL_AMOUNT);
        healCooldown = HEAL_COOLDOWN;
        game->particles.addFloatingText("heal", unit->getX() - 30.0f, unit->getY(),
                                        ol::Rgba::GREEN, 1.0f, 0.01f);
        return;
    }
}

void HealBotShip::draw() const {
    Game* const game = Game::getIstance();
    game->sprites.healbot.Blit(game->translateX(x) - HALF_SIZE, game->translateY(y) - HALF_SIZE,
                               1.0f);
    game->particles.addImplosionSparkle(x, y, color);
}

void HealBotShip::onCollide(Unit& other) { enemyShipContact(*this, other); }

CollisionBox HealBotShip::getCollisionBox() const {
    return CollisionBox(x - HALF_SIZE, y - HALF_SIZE, x + HALF_SIZE, y + HALF_SIZE);
}
