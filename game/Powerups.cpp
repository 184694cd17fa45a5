#include "Powerups.h"

#include "Game.h"
#include "Utils.h"

const std::string Powerup::buffNames[BUFF_COUNT] = {"VAMPIRISM", "SPEED",        "REGEN",
                                                    "x2",        "INVULNERABLE", "NONE"};

Powerup::Powerup(float x_, float y_) : Unit(x_, y_) {
    // Nothing damages, heals or tests a pick-up; it simply starts alive.
    hp = maxHp = 1.0f;
    movement.reset(new EllipseMov(x_, y_, 0.0f, BOB_RADIUS, BOB_SPEED));
}

Powerup::~Powerup() {
    ParticleBox& particles = Game::getIstance()->particles;
    for (int i = 0; i < RAIN_SPARKLES; ++i) particles.addSparkleRain(x, y, ol::Rgba::WHITE);
}

void Powerup::update() { movement->updatePos(x, y); }

void Powerup::draw() const {
    const Game* const game = Game::getIstance();
    game->sprites.powerup.Blit(game->translateX(x) - HALF_SIZE, game->translateY(y) - HALF_SIZE,
                               1.0f);
}

void Powerup::onCollide(Unit& /*other*/) { applyBuff(); }

ol::Rgba Powerup::getColor() const { return ol::Rgba::WHITE; }

void Powerup::applyBuff() {
    // Truncated: 0 to 4 with equal chances, and "NONE" when the draw is exactly 5.
    const int b = static_cast<int>(getRandom(0.0f, 5.0f));
    Game* const game = Game::getIstance();
    game->player.setBuff(b);
    // The name rises also when an invulnerable ship ignored the buff.
    game->particles.addFloatingText(buffNames[b], x, y, ol::Rgba::RED, 1.0f, 0.01f);
}
