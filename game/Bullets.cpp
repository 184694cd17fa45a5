/*
 * Moves, draws and collides five projectile types. Each constructor sets one hit point and
 * installs the movement object that later steers the unit. An update advances the position through
 * that movement first and only then emits particles, so effects start from the new place.
 * Colliding sends negative damage to the other unit, and the collision box is rebuilt from the
 * current position when asked for. Particles, sprites and the ship list are reached through the
 * single shared game object.
 */
#include "Bullets.h"

#include "Circle.h"
#include "Game.h"
#include "Settings.h"

// Built from double constants narrowed to float.
const ol::Rgba PlayerBaseBullet::color(0.7, 0.7, 0.7, 1.0);
const ol::Rgba CrossBullet::color(0.78, 0.04, 0.76, 1.0);
const ol::Rgba CrabBossBullet::color(0.7, 0.7, 0.7, 1.0);
const ol::Rgba PlayerNovaMissile::color(0.3, 0.3, 0.5, 1.0);
const ol::Rgba PlayerFollowMissile::color(0.9, 0.2, 0.2, 1.0);

namespace {

constexpr int PHOTONS = 5;
constexpr float PHOTON_SIZE = 5.0f;
constexpr int TRAIL_SPARKLES = 5;
constexpr float QUARTER_PI_F = PI_F / 4.0f;

// half is half the side, so a cross bullet at (100, 50) with half 8 gives the box from (92, 42) to
// (108, 58). The box stays aligned to the axes whatever the heading or spin.
inline CollisionBox squareBox(float x, float y, float half) {
    return CollisionBox(x - half, y - half, x + half, y + half);
}

// Sparkles spraying within a quarter turn either side of the angle f.
void addTrail(float x, float y, float f, const ol::Rgba& color) {
    ParticleBox& particles = Game::getIstance()->particles;
    for (int i = 0; i < TRAIL_SPARKLES; ++i) {
        particles.addSparkleTrail(x, y, f - QUARTER_PI_F, f + QUARTER_PI_F, 1.0f, color);
    }
}

}  // namespace

// --- PlayerBaseBullet ---

PlayerBaseBullet::PlayerBaseBullet(float x_, float y_, float angle) : Unit(x_, y_) {
    hp = maxHp = 1.0f;
    movement.reset(new LineMov(angle, SPEED));
}

PlayerBaseBullet::~PlayerBaseBullet() = default;

void PlayerBaseBullet::update() {
    movement->updatePos(x, y);
    ParticleBox& particles = Game::getIstance()->particles;
    for (int i = 0; i < PHOTONS; ++i) particles.addPhoton(x, y, PHOTON_SIZE);
}

void PlayerBaseBullet::draw() const {}

// The sign matters: modifyHp adds a change, so damage goes in as -10. The bullet's own hit points
// are not touched here.
void PlayerBaseBullet::onCollide(Unit& other) { other.modifyHp(-DAMAGE); }

CollisionBox PlayerBaseBullet::getCollisionBox() const { return squareBox(x, y, HALF_SIZE); }

// --- CrossBullet ---

CrossBullet::CrossBullet(float x_, float y_, float angle) : Unit(x_, y_) {
    hp = maxHp = 1.0f;
    movement.reset(new LineMov(angle, SPEED));
}

CrossBullet::~CrossBullet() = default;

void CrossBullet::update() {
    movement->updatePos(x, y);
    // Grows by 0.1 per update, 10 per second at 100 ticks, and is not wrapped. It affects the
    // drawing only.
    spinAngle += SPIN_STEP;
}

void CrossBullet::draw() const {
    const Game* const game = Game::getIstance();
    game->sprites.crossbullet.BlitRotated(game->translateX(x), game->translateY(y), spinAngle,
                                          1.0f);
}

void CrossBullet::onCollide(Unit& other) {
    other.modifyHp(-DAMAGE);
    // The burst is placed at the bullet's position, not at the centre of what it hit.
    Game::getIstance()->particles.addExplosion(x, y, getColor());
}

CollisionBox CrossBullet::getCollisionBox() const { return squareBox(x, y, HALF_SIZE); }

// --- CrabBossBullet ---

CrabBossBullet::CrabBossBullet(float x_, float y_, float angle) : Unit(x_, y_) {
    hp = maxHp = 1.0f;
    movement.reset(new LineMov(angle, SPEED));
}

CrabBossBullet::~CrabBossBullet() = default;

void CrabBossBullet::update() { movement->updatePos(x, y); }

void CrabBossBullet::draw() const {
    const Game* const game = Game::getIstance();
    // Radius and HALF_SIZE are both 5, so the collision square just encloses the drawn circle;
    // change them together.
    ol::Circle(ol::Vec2D(game->translateX(x), game->translateY(y)), RADIUS, 1.0f,
               ol::Settings::GetCircleAccuracy())
        .Draw(color);
}

void CrabBossBullet::onCollide(Unit& other) {
    other.modifyHp(-DAMAGE);
    Game::getIstance()->particles.addExplosion(x, y, getColor());
}

CollisionBox CrabBossBullet::getCollisionBox() const { return squareBox(x, y, HALF_SIZE); }

// --- PlayerNovaMissile ---

PlayerNovaMissile::PlayerNovaMissile(float x_, float y_, float angle) : Unit(x_, y_) {
    hp = maxHp = 1.0f;
    movement.reset(new SinMov(angle, 3.0f, 0.02f, 2.0f, 0.0f));
}

PlayerNovaMissile::~PlayerNovaMissile() = default;

void PlayerNovaMissile::update() {
    movement->updatePos(x, y);
    // The sway phase, not the heading: the spray turns slowly whatever the direction of flight.
    addTrail(x, y, movement->getFacingAngle(), color);
}

void PlayerNovaMissile::draw() const {}

void PlayerNovaMissile::onCollide(Unit& other) { other.modifyHp(-DAMAGE); }

CollisionBox PlayerNovaMissile::getCollisionBox() const { return squareBox(x, y, HALF_SIZE); }

// --- PlayerFollowMissile ---

PlayerFollowMissile::PlayerFollowMissile(float x_, float y_, float angle) : Unit(x_, y_) {
    hp = maxHp = 1.0f;
    movement.reset(new LineMov(angle, SPEED));
}

PlayerFollowMissile::~PlayerFollowMissile() = default;

void PlayerFollowMissile::update() {
    movement->updatePos(x, y);
    // The move above comes first, so updates 1 to 50 count the delay down to 0 and update 51 still
    // flies straight before switching: 51 steps of 5, or 255 units.
    if (homingDelay > 0) {
        --homingDelay;
    } else if (!homing) {
        // From now on it chases the nearest enemy ship, starting from its straight heading. A
        // fresh chase carrying the last heading on at the same speed would steer exactly like
        // this one, so it is made once rather than every tick.
        const float f = movement->getFacingAngle();
        // The heading is read beforehand because reset destroys the straight movement that holds
        // it.
        movement.reset(new FollowNearestMov(HOMING_SPEED, f, &Game::getIstance()->ships));
        homing = true;
    }
    addTrail(x, y, movement->getFacingAngle(), color);
}

void PlayerFollowMissile::draw() const {}

void PlayerFollowMissile::onCollide(Unit& other) { other.modifyHp(-DAMAGE); }

CollisionBox PlayerFollowMissile::getCollisionBox() const { return squareBox(x, y, HALF_SIZE); }

// Answers from whichever movement is installed, straight or chasing.
float PlayerFollowMissile::getFacingAngle() const { return movement->getFacingAngle(); }
