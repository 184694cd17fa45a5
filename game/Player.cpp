#include "Player.h"

#include <cmath>
#include <string>

#include "Bullets.h"
#include "Game.h"
#include "Input.h"
#include "Log.h"
#include "Utils.h"

const ol::Rgba PlayerShip::color(1.0f, 1.0f, 1.0f, 1.0f);
const float PlayerShip::weapLv[4] = {5000.0f, 25000.0f, 75000.0f, 150000.0f};

namespace {

// By weapon level: main-weapon cooldown in ticks, and homing missiles per volley.
constexpr int mainWeapCDPerLevel[PlayerShip::MAX_WEAPON_LV + 1] = {22, 25, 20, 20};
constexpr int missilesPerLevel[PlayerShip::MAX_WEAPON_LV + 1] = {0, 0, 1, 2};

// Per axis, in world units per tick; doubled under "SPEED".
constexpr float SPEED_LIMIT = 8.0f;
constexpr float FRICTION = 0.97f;
// The engine trail shows from this speed on an axis.
constexpr float TRAIL_SPEED = 1.0f;
constexpr int TRAIL_SPARKLES = 25;
constexpr ol::Rgba TRAIL_COLOR(0.8f, 0.3f, 0.2f, 1.0f);
// Bullets and the trail start this far ahead of / behind the centre.
constexpr float MUZZLE = 32.0f;
// Half the gap between two bullets fired side by side.
constexpr float BULLET_SPREAD = 10.0f;
constexpr float MISSILE_OFFSET = 10.0f;
constexpr float REGEN_PER_TICK = 0.3f;
constexpr float CONTACT_DAMAGE = 0.1f;
// Where the ship comes back after a death.
constexpr float RESPAWN_POS = 50.0f;
// Screen texts: position and duration in ticks.
constexpr float TEXT_DURATION = 700.0f;

}  // namespace

PlayerShip::PlayerShip(float x_, float y_) : Unit(x_, y_), angle(HALF_PI_F) {
    hp = MAX_HP;
    maxHp = MAX_HP;
}

PlayerShip::~PlayerShip() = default;

void PlayerShip::update() {
    if (buffTimer > 0) {
        --buffTimer;
        // Set directly, not through setBuff, so that the end of the timer also ends an
        // invulnerability.
        if (buffTimer == 0) buff = BUFF_NONE;
    }
    if (hasBuff(BUFF_REGEN)) modifyHp(REGEN_PER_TICK);

    // Each axis on its own: the diagonal speed may reach limit * sqrt(2).
    const float limit = hasBuff(BUFF_SPEED) ? 2.0f * SPEED_LIMIT : SPEED_LIMIT;
    limitBetween(vx, -limit, limit);
    limitBetween(vy, -limit, limit);
    x += vx;
    y += vy;

    // A bounce keeps the full speed: the ship is put back with its edge on the wall, flying away
    // from it. The four tests use the one box taken after the move.
    const CollisionBox box = getCollisionBox();
    const float w = box.x2 - box.x1;
    const float h = box.y2 - box.y1;
    if (box.x1 < 0.0f) {
        vx = std::fabs(vx);
        x = w / 2.0f;
    }
    if (box.x2 > BATTLEFIELD_SIZE) {
        vx = -std::fabs(vx);
        x = BATTLEFIELD_SIZE - w / 2.0f;
    }
    if (box.y1 < 0.0f) {
        vy = std::fabs(vy);
        y = h / 2.0f;
    }
    if (box.y2 > BATTLEFIELD_SIZE) {
        vy = -std::fabs(vy);
        y = BATTLEFIELD_SIZE - h / 2.0f;
    }

    vx = isAlmostZero(vx) ? 0.0f : vx * FRICTION;
    vy = isAlmostZero(vy) ? 0.0f : vy * FRICTION;

    if (std::fabs(vx) >= TRAIL_SPEED || std::fabs(vy) >= TRAIL_SPEED) {
        // The heading follows the direction of travel; slower, it stays as it was.
        angle = getLineAngle(0.0f, 0.0f, vx, vy);
        ParticleBox& particles = Game::getIstance()->particles;
        const float tx = x - MUZZLE * std::cos(angle);
        const float ty = y + MUZZLE * std::sin(angle);
        for (int i = 0; i < TRAIL_SPARKLES; ++i) {
            particles.addSparkleTrail(tx, ty, angle - PI_F, angle + PI_F, 1.0f, TRAIL_COLOR);
        }
    }

    if (specialCD > 0) --specialCD;
    if (mainWeapCD > 0) --mainWeapCD;
    if (missileCD > 0) --missileCD;
    if (specialCharge > 0) --specialCharge;
    if (specialCharge == 1) shootSpecial();
}

void PlayerShip::draw() const {
    Game* const game = Game::getIstance();
    game->sprites.playership.BlitRotated(game->translateX(x), game->translateY(y), -angle, 1.0f);
    if (specialCharge > 0) {
        // Once per drawn frame: sparkles flying in while the nova charges.
        game->particles.addImplosionSparkle(x, y, PlayerNovaMissile::color);
        game->particles.addImplosionSparkle(x, y, PlayerNovaMissile::color);
    }
}

void PlayerShip::onCollide(Unit& other) { other.modifyHp(-CONTACT_DAMAGE); }

void PlayerShip::modifyHp(float delta) {
    // Neither damage nor healing reaches an invulnerable ship.
    if (hasBuff(BUFF_INVULNERABLE)) return;
    Unit::modifyHp(delta);
    if (hp == 0.0f) die();
}

void PlayerShip::die() {
    Game* const game = Game::getIstance();
    game->particles.addStaticText("You die!", 450.0f, 250.0f, ol::Rgba::WHITE, TEXT_DURATION);
    game->particles.addStaticText("-5000", 450.0f, 270.0f, ol::Rgba::WHITE, TEXT_DURATION);
    // Through the game's scoring, so "x2" doubles the penalty too.
    game->addToScore(-DEATH_PENALTY, 0.0f, 0.0f);
    hp = maxHp;
    x = RESPAWN_POS;
    y = RESPAWN_POS;
    setBuff(BUFF_INVULNERABLE);
}

void PlayerShip::shootBase() {
    Game* const game = Game::getIstance();
    std::list<Unit*>& bullets = game->playerBullets;
    if (mainWeapCD == 0) {
        const Input& input = currentInput();
        // Aimed from the ship's screen position at the pointer.
        const float a = getLineAngle(game->translateX(x), game->translateY(y),
                                     static_cast<float>(input.getMouseX()),
                                     static_cast<float>(input.getMouseY()));
        const float mx = x + MUZZLE * std::cos(a);
        const float my = y - MUZZLE * std::sin(a);
        const float sa = std::sin(a);
        const float ca = std::cos(a);
        bullets.push_back(new PlayerBaseBullet(mx + BULLET_SPREAD * sa, my + BULLET_SPREAD * ca, a));
        bullets.push_back(new PlayerBaseBullet(mx - BULLET_SPREAD * sa, my - BULLET_SPREAD * ca, a));
        const auto fan = [&](float spread) {
            for (const float b : {a - spread, a + spread}) {
                bullets.push_back(new PlayerBaseBullet(mx - BULLET_SPREAD * std::sin(b),
                                                       my - BULLET_SPREAD * std::cos(b), b));
            }
        };
        if (weaponLv >= 1) fan(PI_F / 8.0f);
        if (weaponLv >= 3) fan(PI_F / 4.0f);
        mainWeapCD = mainWeapCDPerLevel[weaponLv];
    }
    if (missileCD == 0) {
        for (int i = 0; i < missilesPerLevel[weaponLv]; ++i) {
            const float r = getRandom(0.0f, TWO_PI_F);
            bullets.push_back(new PlayerFollowMissile(x + MISSILE_OFFSET * std::cos(r),
                                                      y - MISSILE_OFFSET * std::sin(r), r));
        }
        // Also when this level fires no missile.
        missileCD = MISSILE_COOLDOWN;
    }
}

void PlayerShip::chargeSpecial() {
    if (specialCD != 0) return;
    specialCharge = SPECIAL_CHARGE;
    specialCD = SPECIAL_COOLDOWN;
}

void PlayerShip::shootSpecial() {
    std::list<Unit*>& bullets = Game::getIstance()->playerBullets;
    const float step = TWO_PI_F / static_cast<float>(NOVA_MISSILES);
    // The angles accumulate in float, as the ring has always been drawn.
    float a = 0.0f;
    for (int i = 0; i < NOVA_MISSILES; ++i) {
        bullets.push_back(new PlayerNovaMissile(x, y, a));
        a += step;
    }
}

void PlayerShip::setBuff(int id) {
    if (hasBuff(BUFF_INVULNERABLE)) return;
    // The id names the HUD's text: one outside the table would be read past its end.
    if (id < 0 || id >= BUFF_COUNT) return;
    buff = id;
    buffTimer = id == BUFF_INVULNERABLE ? INVULNERABLE_DURATION : BUFF_DURATION;
}

void PlayerShip::upgradeWeapon(float score) {
    if (weaponLv > MAX_WEAPON_LV - 1 || score < weapLv[weaponLv]) return;
    ++weaponLv;
    Game::getIstance()->particles.addStaticText(
        "Weapon upgraded to lv " + ol::ToString(weaponLv + 1) + "!", 300.0f, 350.0f,
        ol::Rgba::WHITE, TEXT_DURATION);
}

void PlayerShip::setWeaponLv(int level) {
    if (level < 0) level = 0;
    if (level > MAX_WEAPON_LV) level = MAX_WEAPON_LV;
    weaponLv = level;
}
