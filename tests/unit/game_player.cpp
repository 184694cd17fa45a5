// The player's ship: weapons by level, cooldowns, the special weapon, steering, walls, the
// engine trail, buffs, death and respawn, and weapon upgrades.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Bullets.h"
#include "Constants.h"
#include "Game.h"
#include "Input.h"
#include "Particle.h"
#include "Player.h"
#include "Random.h"
#include "Utils.h"
#include "game_tick_units.h"

namespace {

// Picks the units of one kind in list order, which the tests rely on when they match bullet i with
// expected shot i. The pointers are borrowed and must not be used once the list has been cleared.
template <typename Kind>
std::vector<Kind*> unitsOf(const std::list<Unit*>& list) {
    std::vector<Kind*> out;
    for (Unit* u : list) {
        if (auto* k = dynamic_cast<Kind*>(u)) out.push_back(k);
    }
    return out;
}

// Does the same for particles; the box keeps ownership, so the results are good only until it is
// cleared or updated past their life.
template <typename Kind>
std::vector<const Kind*> particlesOf(const ParticleBox& box) {
    std::vector<const Kind*> out;
    for (const auto& p : box.getParticles()) {
        if (const auto* k = dynamic_cast<const Kind*>(p.get())) out.push_back(k);
    }
    return out;
}

// A copy of what a text particle shows, so it stays valid after the particle is gone.
struct TextSeen {
    std::string text;
    float x, y;
    // Tells a static text, placed on the screen, from a floating one, placed in the world.
    bool isStatic;
};

// Keeps the order of the box, so that tests can check which text was added first.
std::vector<TextSeen> textParticles(const ParticleBox& box) {
    std::vector<TextSeen> out;
    for (const auto& p : box.getParticles()) {
        if (const auto* f = dynamic_cast<const FloatTextParticle*>(p.get())) {
            out.push_back({f->getText(), f->getX(), f->getY(), false});
        }
        if (const auto* s = dynamic_cast<const StaticTextParticle*>(p.get())) {
            out.push_back({s->getText(), s->getX(), s->getY(), true});
        }
    }
    return out;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = Game::createIstance(Game::Assets::None);
        game->initGame();
        // Starts every test without particles, so that later counts show only what the test itself
        // caused.
        game->particles.clearAll();
        // With the camera at (0, 0) the ship's world position is also its screen position, from
        // which the aim is taken.
        game->setCameraXY(0, 0);
    }
    // Runs the ship's updates until every weapon timer has run out.
    void drainCooldowns() {
        // The special weapon has the longest cooldown, 1000 ticks, so running that out covers the
        // main weapon and the missiles as well.
        for (int i = 0; i < PlayerShip::SPECIAL_COOLDOWN + 1; ++i) ship().update();
        ASSERT_EQ(ship().getMainWeapCD(), 0);
        ASSERT_EQ(ship().getMissileCD(), 0);
        ASSERT_EQ(ship().getSpecialCD(), 0);
    }
    // Pointers taken earlier with unitsOf must not be used after this.
    void dropBullets() { clearUnitList(game->playerBullets); }
    // Fetches the ship through the game on every call, so the tests hold no reference of their own
    // across initGame.
    PlayerShip& ship() { return game->player; }

    ScopedScreenSize screen{1024, 768};
    // Every draw lands near the middle of its range. A test that needs particular values declares
    // its own script, which is used instead while it exists.
    ScriptedRandom random{{16384}, true};
    ScriptedInput input;
    Game* game = nullptr;
};

TEST_F(PlayerTest, StartsAsBuilt) {
    EXPECT_EQ(ship().getX(), 400.0f);
    EXPECT_EQ(ship().getY(), 300.0f);
    EXPECT_EQ(ship().getHp(), 1000.0f);
    EXPECT_EQ(ship().getMaxHp(), 1000.0f);
    EXPECT_EQ(ship().getAngle(), HALF_PI_F);
    EXPECT_EQ(ship().getBuff(), BUFF_NONE);
    EXPECT_EQ(ship().getBuffTimer(), 0);
    EXPECT_EQ(ship().getWeaponLv(), 0);
    EXPECT_TRUE(ship().isTargettable());
    const CollisionBox box = ship().getCollisionBox();
    // The box reaches 25 units from the centre on each side; the wall tests depend on this half
    // width.
    EXPECT_EQ(box.x1, 375.0f);
    EXPECT_EQ(box.y1, 275.0f);
    EXPECT_EQ(box.x2, 425.0f);
    EXPECT_EQ(box.y2, 325.0f);
    const ol::Rgba c = ship().getColor();
    // A sum of 4 stands for all four channels at 1, a white and opaque ship.
    EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f);
}

// Checks each level twice: first what a single shot adds and which timers it sets, then how often
// a held trigger fires.
TEST_F(PlayerTest, WeaponLevelsGiveTheirShotsCooldownsAndVolleys) {
    struct Row {
        int level;
        // Counts the base bullets alone; missiles have their own column, and the total check
        // proves that nothing else was fired.
        int bullets;
        int cooldown;
        int missiles;
    };
    // Level 1 doubles the bullets but waits longer, 25 ticks against 22; level 2 keeps the four
    // bullets, shortens the wait to 20 and adds a missile.
    const Row rows[] = {{0, 2, 22, 0}, {1, 4, 25, 0}, {2, 4, 20, 1}, {3, 6, 20, 2}};
    input.setMouse(600, 300);
    for (const Row& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        drainCooldowns();
        // Comes after the draining, so the list is empty at the moment of the shot.
        dropBullets();
        ship().setWeaponLv(r.level);

        ship().shootBase();
        EXPECT_EQ(unitsOf<PlayerBaseBullet>(game->playerBullets).size(), std::size_t(r.bullets));
        EXPECT_EQ(unitsOf<PlayerFollowMissile>(game->playerBullets).size(),
                  std::size_t(r.missiles));
        EXPECT_EQ(game->playerBullets.size(), std::size_t(r.bullets + r.missiles));
        EXPECT_EQ(ship().getMainWeapCD(), r.cooldown);
        // Set also at the levels that fire no missile.
        EXPECT_EQ(ship().getMissileCD(), PlayerShip::MISSILE_COOLDOWN);

        // Held down, in the game's order (the ship's update, then the input): a shot every
        // `cooldown` ticks, the first in the first tick.
        drainCooldowns();
        std::vector<int> shots;
        // The end is included so that the third shot, at twice the cooldown, is seen.
        for (int t = 0; t <= 2 * r.cooldown; ++t) {
            // Emptied on every tick, so a bullet found below was fired in this very tick.
            dropBullets();
            // The order matters: a cooldown of 22 set in tick 0 reaches 0 in the update of tick
            // 22, and the shot follows in that same tick. Shooting before updating would move it
            // to tick 23.
            ship().update();
            ship().shootBase();
            if (!unitsOf<PlayerBaseBullet>(game->playerBullets).empty()) shots.push_back(t);
        }
        EXPECT_EQ(shots, (std::vector<int>{0, r.cooldown, 2 * r.cooldown}));
    }
}

TEST_F(PlayerTest, MissileVolleysComeEveryTwoHundredTicks) {
    // Level 2 is the lowest level that fires missiles.
    ship().setWeaponLv(2);
    std::vector<int> volleys;
    for (int t = 0; t <= 400; ++t) {
        dropBullets();
        ship().update();
        ship().shootBase();
        if (!unitsOf<PlayerFollowMissile>(game->playerBullets).empty()) volleys.push_back(t);
    }
    EXPECT_EQ(volleys, (std::vector<int>{0, 200, 400}));
}

// The aim uses screen coordinates but the bullets start in world coordinates, and this test moves
// the camera so that confusing the two would show.
TEST_F(PlayerTest, BulletsFanOutFromTheMuzzleTowardThePointer) {
    // The aim is taken from the ship's screen position: camera (100, 50), ship at world
    // (500, 350), so on screen at (400, 300).
    game->setCameraXY(100, 50);
    ship().setX(500);
    ship().setY(350);
    struct Aim {
        int mouseX, mouseY;
    };
    for (const Aim aim : {Aim{400, 200}, Aim{700, 100}, Aim{150, 420}}) {
        SCOPED_TRACE(std::to_string(aim.mouseX) + ", " + std::to_string(aim.mouseY));
        drainCooldowns();
        dropBullets();
        ship().setWeaponLv(3);
        input.setMouse(aim.mouseX, aim.mouseY);
        ship().shootBase();

        // Both points are on the screen here: the ship at (400, 300) and the pointer.
        const float a = getLineAngle(400, 300, float(aim.mouseX), float(aim.mouseY));
        // The muzzle lies 32 units ahead of the ship in the world. With the pointer straight above
        // at (400, 200), it is at (500, 318).
        const float mx = 500 + 32 * std::cos(a);
        const float my = 350 - 32 * std::sin(a);
        struct Expected {
            float x, y, angle;
        };
        // The first two bullets fly in parallel, 10 units to either side of the aim line: for a
        // pointer straight above they start at x 510 and x 490.
        std::vector<Expected> expected = {
            {mx + 10 * std::sin(a), my + 10 * std::cos(a), a},
            {mx - 10 * std::sin(a), my - 10 * std::cos(a), a},
        };
        // The other four come in pairs turned by 22.5 and then 45 degrees, the smaller angle of
        // each pair first. This is the order in which they stand in the list.
        for (const float spread : {PI_F / 8, PI_F / 4}) {
            for (const float b : {a - spread, a + spread}) {
                expected.push_back({mx - 10 * std::sin(b), my - 10 * std::cos(b), b});
            }
        }
        const auto bullets = unitsOf<PlayerBaseBullet>(game->playerBullets);
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(bullets.size(), expected.size());
        for (std::size_t i = 0; i < bullets.size(); ++i) {
            SCOPED_TRACE("bullet " + std::to_string(i));
            EXPECT_NEAR(bullets[i]->getX(), expected[i].x, 1e-3);
            EXPECT_NEAR(bullets[i]->getY(), expected[i].y, 1e-3);
            // Its heading shows in its first step: 12 along its angle.
            bullets[i]->update();
            // Measured from the expected start, because the bullet itself has already moved.
            EXPECT_NEAR(bullets[i]->getX() - expected[i].x, 12 * std::cos(expected[i].angle), 1e-3);
            EXPECT_NEAR(bullets[i]->getY() - expected[i].y, -12 * std::sin(expected[i].angle), 1e-3);
        }
    }
}

// Draw 8192 is about a quarter turn, so the first missile starts above the ship near (400, 290).
// Draw 24576 is about three quarters and puts the second one below it, near (400, 310).
TEST_F(PlayerTest, MissilesLeaveAtRandomAnglesTenUnitsOut) {
    ship().setWeaponLv(3);
    ScriptedRandom draws({8192, 24576});
    ship().shootBase();
    // The six base bullets of this level take no draws; only the two missiles do.
    EXPECT_EQ(draws.consumed(), 2u);
    const auto missiles = unitsOf<PlayerFollowMissile>(game->playerBullets);
    ASSERT_EQ(missiles.size(), 2u);
    const int scripted[] = {8192, 24576};
    for (int i = 0; i < 2; ++i) {
        const float r = TWO_PI_F * (float(scripted[i]) / 32767.0f);
        EXPECT_NEAR(missiles[i]->getX(), 400 + 10 * std::cos(r), 1e-3);
        EXPECT_NEAR(missiles[i]->getY(), 300 - 10 * std::sin(r), 1e-3);
        EXPECT_NEAR(missiles[i]->getFacingAngle(), r, 1e-5);
    }
}

TEST_F(PlayerTest, SteeringAcceleratesUpToTheLimitAndFrictionSlowsIt) {
    ship().slideRight();
    EXPECT_FLOAT_EQ(ship().getVx(), 0.3f);
    ship().slideLeft();
    EXPECT_FLOAT_EQ(ship().getVx(), 0.0f);
    ship().setBuff(BUFF_SPEED);
    ship().slideDown();
    // SPEED raises the push from 0.3 to 0.36.
    EXPECT_FLOAT_EQ(ship().getVy(), 0.36f);
    ship().slideUp();
    EXPECT_NEAR(ship().getVy(), 0.0f, 1e-7);

    // Held (the input comes after the update), with the ship kept away from the walls.
    struct Row {
        bool speedBuff;
        float lowest, highest;  // the step per tick once settled
    };
    // Friction takes 3 % per tick, so a steady push settles at push / 0.03. Without a buff that
    // would be 0.3 / 0.03 = 10, which the limit cuts to 8. With SPEED it is 0.36 / 0.03 = 12,
    // approached gradually and therefore given a small margin.
    for (const Row r : {Row{false, 8.0f, 8.0f}, Row{true, 11.95f, 12.05f}}) {
        SCOPED_TRACE(r.speedBuff ? "SPEED" : "plain");
        ship().setVelocity(0, 0);
        // A buff without effect on steering stands for "no SPEED".
        ship().setBuff(r.speedBuff ? BUFF_SPEED : BUFF_VAMPIRISM);
        float step = 0;
        for (int t = 0; t < 400; ++t) {
            // Put back before every update, so that 400 ticks of acceleration never reach a wall.
            ship().setX(1000);
            ship().update();
            // Read between the update and the next push, so it is the distance moved in this tick.
            step = ship().getX() - 1000;
            ship().slideRight();
        }
        EXPECT_GE(step, r.lowest);
        EXPECT_LE(step, r.highest);
    }
    ship().setBuff(BUFF_VAMPIRISM);

    // The limit holds on each axis on its own.
    ship().setX(1000);
    ship().setY(1000);
    // Each component is cut to 8 separately. Limiting the length of the vector would give about
    // 5.66 on each axis instead.
    ship().setVelocity(20, -20);
    ship().update();
    EXPECT_EQ(ship().getX(), 1008.0f);
    EXPECT_EQ(ship().getY(), 992.0f);

    // Released: 3 % less per tick, and 0 once below 0.001.
    ship().setVelocity(2.0f, 0.0011f);
    ship().update();
    EXPECT_EQ(ship().getVx(), 2.0f * 0.97f);
    // 0.0011 becomes 0.001067, which is still above the threshold and so is kept.
    EXPECT_EQ(ship().getVy(), 0.0011f * 0.97f);
    // The negative value shows that the threshold applies to the size of the speed, not its sign.
    ship().setVelocity(0.00099f, -0.00099f);
    ship().update();
    EXPECT_EQ(ship().getVx(), 0.0f);
    EXPECT_EQ(ship().getVy(), 0.0f);
}

// The ship's box reaches 25 from its centre, so the centre may go from 25 to 1975. From x 27 at
// speed -5 it would reach 22; it is put back at 25 with the speed reversed and then slowed to
// 4.85.
TEST_F(PlayerTest, WallsPutTheShipBackAndBounceItAway) {
    struct Row {
        const char* name;
        float x, y, vx, vy;
        float endX, endY, endVx, endVy;
    };
    // Kept as a float so that the expected products round just as the ship's do.
    const float f = 0.97f;
    const Row rows[] = {
        {"left", 27, 500, -5, 0, 25, 500, 5 * f, 0},
        {"right", 1973, 500, 5, 0, 1975, 500, -5 * f, 0},
        {"top", 500, 27, 0, -5, 500, 25, 0, 5 * f},
        {"bottom", 500, 1973, 0, 5, 500, 1975, 0, -5 * f},
        {"corner", 27, 1973, -5, 5, 25, 1975, 5 * f, -5 * f},
        // Edge exactly on the wall: no bounce.
        {"touching", 30, 500, -5, 0, 25, 500, -5 * f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ship().setX(r.x);
        ship().setY(r.y);
        ship().setVelocity(r.vx, r.vy);
        ship().update();
        EXPECT_EQ(ship().getX(), r.endX);
        EXPECT_EQ(ship().getY(), r.endY);
        EXPECT_EQ(ship().getVx(), r.endVx);
        EXPECT_EQ(ship().getVy(), r.endVy);
    }
}

TEST_F(PlayerTest, EngineTrailTurnsTheHeadingFromASpeedOfOne) {
    ship().setX(1000);
    ship().setY(1000);
    // After friction 0.97 is left: no trail, the heading stays.
    ship().setVelocity(1.0f, -1.0f);
    ship().update();
    // Both components are 0.97 here, a combined speed of about 1.37, and still no trail appears.
    // The threshold is therefore tested on each axis and not on the length.
    EXPECT_EQ(game->particles.getCount(), 0);
    EXPECT_EQ(ship().getAngle(), HALF_PI_F);

    struct Row {
        float vx, vy, angle;
    };
    // The heading is the direction of flight with y turned round, because the screen's y grows
    // downward: (0, 3) moves down and gives -90 degrees, (-2, -2) moves up and left and gives 135.
    // In the last row only vx gets past 1 after friction, which is enough to turn the ship.
    for (const Row r : {Row{2, 0, 0}, Row{0, 3, -HALF_PI_F}, Row{-2, -2, 3 * PI_F / 4},
                        Row{1.0f / 0.97f + 1e-4f, 0.5f, std::atan2(-0.5f * 0.97f, 1.0f)}}) {
        SCOPED_TRACE(std::to_string(r.vx) + ", " + std::to_string(r.vy));
        game->particles.clearAll();
        ship().setVelocity(r.vx, r.vy);
        ship().update();
        EXPECT_NEAR(ship().getAngle(), r.angle, 1e-4);
        const auto sparkles = particlesOf<Sparkle>(game->particles);
        ASSERT_EQ(sparkles.size(), 25u);
        // 32 units behind the ship.
        const float a = ship().getAngle();
        // Compared with the ship's position after its move, since the trail is laid from there.
        EXPECT_NEAR(sparkles.front()->getX(), ship().getX() - 32 * std::cos(a), 1e-3);
        EXPECT_NEAR(sparkles.front()->getY(), ship().getY() + 32 * std::sin(a), 1e-3);
        const ol::Rgba c = sparkles.front()->getColor();
        EXPECT_FLOAT_EQ(c.r, 0.8f);
        EXPECT_FLOAT_EQ(c.g, 0.3f);
        EXPECT_FLOAT_EQ(c.b, 0.2f);
    }
}

// Each row begins when the buff before it has run out, so all can share one ship.
TEST_F(PlayerTest, EveryBuffRunsForItsDurationThenEnds) {
    struct Row {
        int id;
        int duration;
    };
    // Invulnerability last: nothing replaces it while it runs.
    const Row rows[] = {{BUFF_VAMPIRISM, 2000}, {BUFF_SPEED, 2000}, {BUFF_REGEN, 2000},
                        {BUFF_X2, 2000},        {BUFF_NONE, 2000},  {BUFF_INVULNERABLE, 500}};
    for (const Row& r : rows) {
        SCOPED_TRACE("buff " + std::to_string(r.id));
        ship().setBuff(r.id);
        EXPECT_TRUE(ship().hasBuff(r.id));
        EXPECT_EQ(ship().getBuffTimer(), r.duration);
        // Runs one update fewer than the duration, so the buff must still be held; the next update
        // ends it.
        for (int t = 1; t < r.duration; ++t) ship().update();
        EXPECT_EQ(ship().getBuff(), r.id);
        ship().update();
        EXPECT_EQ(ship().getBuff(), BUFF_NONE);
        EXPECT_EQ(ship().getBuffTimer(), 0);
        // One more update with the timer already at 0 must not bring anything back.
        ship().update();
        EXPECT_EQ(ship().getBuff(), BUFF_NONE);
    }
}

TEST_F(PlayerTest, ANewBuffReplacesTheHeldOneExceptInvulnerability) {
    ship().setBuff(BUFF_REGEN);
    for (int t = 0; t < 100; ++t) ship().update();
    ship().setBuff(BUFF_X2);
    EXPECT_EQ(ship().getBuff(), BUFF_X2);
    // The new buff gets its full duration, not the 1900 ticks the old one had left.
    EXPECT_EQ(ship().getBuffTimer(), 2000);

    ship().setBuff(BUFF_INVULNERABLE);
    for (int t = 0; t < 100; ++t) ship().update();
    // Offers every id in the table, including invulnerability itself, which cannot be renewed
    // while it runs: after 100 ticks the timer shows 400, not 500.
    for (const int id : {0, 1, 2, 3, 4, 5}) ship().setBuff(id);
    EXPECT_EQ(ship().getBuff(), BUFF_INVULNERABLE);
    EXPECT_EQ(ship().getBuffTimer(), 400);
}

TEST_F(PlayerTest, BuffIdsOutsideTheTableAreIgnored) {
    ship().setBuff(BUFF_SPEED);
    // The valid ids run from 0 to 5, so -1 and 6 are the nearest ones outside. A refused id
    // changes neither the buff nor its timer.
    for (const int id : {-1, 6, 1000}) {
        ship().setBuff(id);
        EXPECT_EQ(ship().getBuff(), BUFF_SPEED) << id;
        EXPECT_EQ(ship().getBuffTimer(), 2000) << id;
    }
}

TEST_F(PlayerTest, RegenHealsEachTickUpToTheMaximum) {
    ship().modifyHp(-500);
    ship().setBuff(BUFF_REGEN);
    ship().update();
    // Regeneration adds 0.3 on each update.
    EXPECT_FLOAT_EQ(ship().getHp(), 500.3f);
    ship().modifyHp(1000);
    ship().modifyHp(-0.1f);
    ship().update();
    // From 999.9 another 0.3 would make 1000.2, so the heal has to stop at the maximum.
    EXPECT_EQ(ship().getHp(), 1000.0f);
}

TEST_F(PlayerTest, InvulnerabilityBlocksDamageAndHealing) {
    ship().modifyHp(-300);
    ship().setBuff(BUFF_INVULNERABLE);
    // The first value would kill an unprotected ship and the last would heal it; both must leave
    // 700.
    for (const float delta : {-5000.0f, -1.0f, 50.0f}) {
        ship().modifyHp(delta);
        EXPECT_EQ(ship().getHp(), 700.0f) << delta;
    }
    // An unchanged score and position prove that no death took place: a death costs points and
    // moves the ship to the corner.
    EXPECT_EQ(game->getScore(), 0.0f);
    EXPECT_EQ(ship().getX(), 400.0f);
}

TEST_F(PlayerTest, ContactCostsTheOtherUnitATenthOfAHitPoint) {
    gt::TestUnit other("E", 0, 0, 5, 10);
    ship().onCollide(other);
    EXPECT_FLOAT_EQ(other.getHp(), 9.9f);
    // The call hurts only the unit passed in, not the ship it is called on.
    EXPECT_EQ(ship().getHp(), 1000.0f);
}

// Kills the ship with an exact hit, with one far beyond its hit points, and while it holds X2,
// then checks what a death resets and what it leaves alone.
TEST_F(PlayerTest, DeathPaysThePenaltyAndRespawnsInvulnerableInTheCorner) {
    struct Row {
        int buff;
        float hit;
        float penalty;
    };
    for (const Row r : {Row{BUFF_NONE, -1000, -5000}, Row{BUFF_SPEED, -5000, -5000},
                        Row{BUFF_X2, -1000, -10000}}) {
        SCOPED_TRACE("buff " + std::to_string(r.buff));
        game->initGame();
        game->particles.clearAll();
        for (int t = 0; t < 600; ++t) ship().update();  // any invulnerability is over
        ship().setX(1200);
        ship().setY(900);
        ship().setVelocity(3, -2);
        ship().setWeaponLv(2);
        input.setMouse(500, 500);
        ship().shootBase();
        // Gives the ship a running charge and cooldowns, so that the test can see them survive the
        // death.
        ship().chargeSpecial();
        // No update runs between these readings and the death, so the values must match exactly
        // afterwards.
        const int mainCD = ship().getMainWeapCD();
        const int specialCharge = ship().getSpecialCharge();
        const float angle = ship().getAngle();
        // Skipped for BUFF_NONE, because setting that would start a timer of its own.
        if (r.buff != BUFF_NONE) ship().setBuff(r.buff);

        // Brings the ship to its last hit point, which it must survive; the next hit then kills
        // it.
        ship().modifyHp(-999);
        EXPECT_EQ(ship().getHp(), 1.0f);
        ship().modifyHp(r.hit);

        // The excess of a hit is dropped: -5000 on one remaining hit point still ends at a full
        // 1000.
        EXPECT_EQ(ship().getHp(), 1000.0f);
        EXPECT_EQ(ship().getX(), 50.0f);
        EXPECT_EQ(ship().getY(), 50.0f);
        EXPECT_EQ(ship().getBuff(), BUFF_INVULNERABLE);
        EXPECT_EQ(ship().getBuffTimer(), 500);
        // X2 doubles the loss to 10000. The penalty is thus taken while the old buff still counts,
        // before invulnerability replaces it.
        EXPECT_EQ(game->getScore(), r.penalty);
        // Nothing else of the ship changes.
        EXPECT_EQ(ship().getVx(), 3.0f);
        EXPECT_EQ(ship().getVy(), -2.0f);
        EXPECT_EQ(ship().getAngle(), angle);
        EXPECT_EQ(ship().getWeaponLv(), 2);
        EXPECT_EQ(ship().getMainWeapCD(), mainCD);
        EXPECT_EQ(ship().getSpecialCharge(), specialCharge);

        const auto texts = textParticles(game->particles);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].text, "You die!");
        EXPECT_TRUE(texts[0].isStatic);
        EXPECT_EQ(texts[0].x, 450.0f);
        EXPECT_EQ(texts[0].y, 250.0f);
        // The ship's own text names the basic penalty even when X2 doubles what is taken.
        EXPECT_EQ(texts[1].text, "-5000");
        EXPECT_TRUE(texts[1].isStatic);
        EXPECT_EQ(texts[1].y, 270.0f);
        // The game's own score text, at world (0, 0), shows what was really taken.
        EXPECT_EQ(texts[2].text, r.penalty == -5000 ? "-5000" : "-10000");
        EXPECT_FALSE(texts[2].isStatic);
        EXPECT_EQ(texts[2].x, 0.0f);
        EXPECT_EQ(texts[2].y, 0.0f);
    }
}

// A call raises the level by one at most, even if the score is past several thresholds: 30000
// needs two calls to reach level 2, and a third changes nothing because the next threshold is
// higher.
TEST_F(PlayerTest, WeaponLevelRisesOneThresholdPerCallAndIsNeverLost) {
    struct Row {
        float score;
        int level;
        const char* text;  // null: no upgrade
    };
    const Row rows[] = {
        {4999, 0, nullptr},
        {30000, 1, "Weapon upgraded to lv 2!"},
        {30000, 2, "Weapon upgraded to lv 3!"},
        {30000, 2, nullptr},
        {1e7f, 3, "Weapon upgraded to lv 4!"},
        {1e7f, 3, nullptr},
        {-1e7f, 3, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.score) + " to level " + std::to_string(r.level));
        game->particles.clearAll();
        ship().upgradeWeapon(r.score);
        EXPECT_EQ(ship().getWeaponLv(), r.level);
        const auto texts = textParticles(game->particles);
        if (r.text == nullptr) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].text, r.text);
            EXPECT_TRUE(texts[0].isStatic);
            EXPECT_EQ(texts[0].x, 300.0f);
            EXPECT_EQ(texts[0].y, 350.0f);
        }
    }
}

TEST_F(PlayerTest, TheGamesScoringRaisesTheLevel) {
    game->addToScore(5000, 10, 10);
    // A score of exactly 5000 is enough, while the table above shows that 4999 is not.
    EXPECT_EQ(ship().getWeaponLv(), 1);
    game->addToScore(-100000, 10, 10);
    EXPECT_EQ(ship().getWeaponLv(), 1);
}

TEST_F(PlayerTest, WeaponLevelIsKeptWithinTheTables) {
    input.setMouse(600, 300);
    struct Row {
        int set, level, bullets;
    };
    // Levels outside 0 to 3 are brought to the nearest end, 7 to 3 and -2 to 0. The bullet count
    // proves that the level in use is the corrected one.
    for (const Row r : {Row{7, 3, 6}, Row{-2, 0, 2}, Row{4, 3, 6}}) {
        drainCooldowns();
        dropBullets();
        ship().setWeaponLv(r.set);
        EXPECT_EQ(ship().getWeaponLv(), r.level) << r.set;
        ship().shootBase();
        EXPECT_EQ(unitsOf<PlayerBaseBullet>(game->playerBullets).size(), std::size_t(r.bullets));
        // Even an enormous score must not lift the ship beyond the last level.
        ship().upgradeWeapon(1e9f);
        EXPECT_LE(ship().getWeaponLv(), 3);
    }
}

TEST_F(PlayerTest, TheSpecialWeaponChargesThenReleasesANovaRing) {
    ship().setX(800);
    ship().setY(700);
    ship().chargeSpecial();
    EXPECT_EQ(ship().getSpecialCharge(), 40);
    EXPECT_EQ(ship().getSpecialCD(), 1000);

    // Holding the button changes nothing while charging.
    for (int t = 1; t < 39; ++t) {
        ship().update();
        ship().chargeSpecial();
    }
    EXPECT_TRUE(game->playerBullets.empty());
    EXPECT_EQ(ship().getSpecialCharge(), 2);
    // The ring is released as the charge drops from 2 to 1, not when it reaches 0.
    ship().update();  // 39 ticks after the charge began
    const auto novas = unitsOf<PlayerNovaMissile>(game->playerBullets);
    ASSERT_EQ(novas.size(), 40u);
    EXPECT_EQ(game->playerBullets.size(), 40u);
    float angle = 0.0f;
    // Forty missiles share the full circle, 9 degrees apart.
    const float step = TWO_PI_F / 40.0f;
    for (std::size_t i = 0; i < novas.size(); ++i) {
        SCOPED_TRACE("nova " + std::to_string(i));
        EXPECT_EQ(novas[i]->getX(), 800.0f);
        EXPECT_EQ(novas[i]->getY(), 700.0f);
        // The first sway step: 3 along the heading, 2 to its left.
        novas[i]->update();
        // For the missile at angle 0 this gives +3 in x and -2 in y: forward to the right and,
        // since its left is upward, 2 up the screen.
        EXPECT_NEAR(novas[i]->getX() - 800, 3 * std::cos(angle) - 2 * std::sin(angle), 1e-3);
        EXPECT_NEAR(novas[i]->getY() - 700, -(3 * std::sin(angle) + 2 * std::cos(angle)), 1e-3);
        angle += step;
    }
    ship().update();
    EXPECT_EQ(ship().getSpecialCharge(), 0);
    // The last step of the charge, from 1 to 0, must not release a second ring.
    EXPECT_EQ(game->playerBullets.size(), 40u);
}

TEST_F(PlayerTest, TheSpecialCooldownRunsAThousandTicksFromTheCharge) {
    ship().chargeSpecial();
    for (int t = 0; t < 500; ++t) ship().update();
    // The ring released during those 500 updates is not part of this test.
    dropBullets();
    ship().chargeSpecial();  // 500 ticks later: nothing
    EXPECT_EQ(ship().getSpecialCD(), 500);
    EXPECT_EQ(ship().getSpecialCharge(), 0);
    // This leaves a cooldown of 1, where a charge is still refused; the next update brings it to 0
    // and the charge is accepted.
    for (int t = 0; t < 499; ++t) ship().update();
    ship().chargeSpecial();
    EXPECT_EQ(ship().getSpecialCharge(), 0);
    ship().update();
    ship().chargeSpecial();
    EXPECT_EQ(ship().getSpecialCharge(), 40);
    EXPECT_EQ(ship().getSpecialCD(), 1000);
}

// The sparkles are added by draw() and not by update(), so their number follows the frames drawn:
// two frames give four.
TEST_F(PlayerTest, DrawingAChargingShipAddsTwoImplosionSparklesPerFrame) {
    ship().draw();
    EXPECT_EQ(game->particles.getCount(), 0);
    ship().chargeSpecial();
    ship().draw();
    ship().draw();
    const auto sparkles = particlesOf<Sparkle>(game->particles);
    ASSERT_EQ(sparkles.size(), 4u);
    for (const Sparkle* s : sparkles) {
        const float d = getPointsDistance(s->getX(), s->getY(), 400, 300);
        // Sparkles start between 100 and 150 units from the ship; the extra 0.1 allows for float
        // rounding.
        EXPECT_GE(d, 99.9f);
        EXPECT_LE(d, 150.1f);
        EXPECT_FLOAT_EQ(s->getColor().b, PlayerNovaMissile::color.b);
    }
}

TEST_F(PlayerTest, TheInputHandlingChargesBeforeItShoots) {
    input.setMouse(600, 300);
    // 3 sets the bits of both the left and the right button.
    input.setMouseButtons(3);
    game->getInput();
    // The full 1000 shows that the charge began in this call, with no update after it.
    EXPECT_EQ(ship().getSpecialCD(), 1000);
    EXPECT_EQ(unitsOf<PlayerBaseBullet>(game->playerBullets).size(), 2u);
    // A whole tick: the bullets fly and the nova comes 39 ticks after the charge.
    for (int t = 0; t < 39; ++t) {
        game->updateLogic();
        game->getInput();
    }
    EXPECT_EQ(unitsOf<PlayerNovaMissile>(game->playerBullets).size(), 40u);
}

}  // namespace
