// The projectiles: what each kind is at birth, how it moves, what it leaves behind, what it does
// on contact, and how the game's tick uses it up.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bullets.h"
#include "Constants.h"
#include "Game.h"
#include "Particle.h"
#include "Random.h"
#include "Utils.h"
#include "game_tick_units.h"

namespace {

// Filters by dynamic_cast and keeps the order of the box, which the trail tests rely on when they
// take sparkles[0] and sparkles[1]. The pointers are borrowed from the box, so a result must not
// be used after the box is cleared.
template <typename Kind>
std::vector<const Kind*> particlesOf(const ParticleBox& box) {
    std::vector<const Kind*> out;
    for (const auto& p : box.getParticles()) {
        if (const auto* k = dynamic_cast<const Kind*>(p.get())) out.push_back(k);
    }
    return out;
}

// Compares exactly, alpha included. A sparkle with the right red, green and blue but another alpha
// does not match.
bool sameColor(const ol::Rgba& a, const ol::Rgba& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The angle a sparkle flies along, from its velocity (cos a * s, -sin a * s).
float flightAngle(const Particle& p) { return std::atan2(-p.getVy(), p.getVx()); }

// Each test gets a fresh world and a fixed source of chance. The members are constructed before
// SetUp runs, so the world is already built under the scripted draws. A test that needs other
// draws puts its own ScriptedRandom in an inner scope.
class BulletTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = gt::freshWorld();
    }

    ScopedScreenSize screen{1024, 768};
    ScriptedRandom random{{16384}, true};
    Game* game = nullptr;
};

enum class Trace : int32_t { None, Photons, Sparkles };

// One row of expectations for a projectile class; the table-driven tests loop over all the rows,
// so a new row is checked by each of them.
struct Kind {
    const char* name;
    // Returns a raw pointer that the caller owns: the tests either wrap it in a unique_ptr or push
    // it on one of the game's bullet lists.
    std::function<Unit*(float, float, float)> make;
    // Half the side of the square collision box: 10 at (100, 200) means x from 90 to 110 and y
    // from 190 to 210.
    float half;
    float damage;
    // Also tells the enemy kinds from the player's when a test has to choose a bullet list.
    bool explodes;  // bursts on contact
    // Screen y grows downward, so the -2 of PlayerNovaMissile is a step up, off the line of its
    // heading.
    float stepX, stepY;  // first update from angle 0
    Trace trace;
    ol::Rgba color;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"PlayerBaseBullet", [](float x, float y, float a) { return new PlayerBaseBullet(x, y, a); },
         10, 10, false, 12, 0, Trace::Photons, ol::Rgba(0.7, 0.7, 0.7, 1.0)},
        {"CrossBullet", [](float x, float y, float a) { return new CrossBullet(x, y, a); }, 8, 10,
         true, 1.7f, 0, Trace::None, ol::Rgba(0.78, 0.04, 0.76, 1.0)},
        {"CrabBossBullet", [](float x, float y, float a) { return new CrabBossBullet(x, y, a); }, 5,
         20, true, 2.5f, 0, Trace::None, ol::Rgba(0.7, 0.7, 0.7, 1.0)},
        {"PlayerNovaMissile",
         [](float x, float y, float a) { return new PlayerNovaMissile(x, y, a); }, 5, 400, false,
         3, -2, Trace::Sparkles, ol::Rgba(0.3, 0.3, 0.5, 1.0)},
        {"PlayerFollowMissile",
         [](float x, float y, float a) { return new PlayerFollowMissile(x, y, a); }, 5, 250,
         false, 5, 0, Trace::Sparkles, ol::Rgba(0.9, 0.2, 0.2, 1.0)},
    };
    return all;
}

TEST_F(BulletTest, EachKindIsBornWithItsBoxColourAndNoScore) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const int before = Unit::getNumIstances();
        // Held by a unique_ptr so that the reset below can destroy it inside the loop and the
        // instance count can be seen to return to its old value.
        std::unique_ptr<Unit> b(k.make(100, 200, 0));
        EXPECT_EQ(Unit::getNumIstances(), before + 1);
        EXPECT_EQ(b->getHp(), 1.0f);
        EXPECT_EQ(b->getMaxHp(), 1.0f);
        EXPECT_FALSE(b->isTargettable());
        EXPECT_EQ(b->getScore(), 0.0f);
        const CollisionBox box = b->getCollisionBox();
        EXPECT_EQ(box.x1, 100 - k.half);
        EXPECT_EQ(box.y1, 200 - k.half);
        EXPECT_EQ(box.x2, 100 + k.half);
        EXPECT_EQ(box.y2, 200 + k.half);
        EXPECT_TRUE(sameColor(b->getColor(), k.color));
        b.reset();
        EXPECT_EQ(Unit::getNumIstances(), before);
    }
}

TEST_F(BulletTest, ContactDealsTheKindsDamageAndTheEnemyKindsBurst) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        // The rows share one world, so what the previous kind left must go before particles are
        // counted.
        game->particles.clearAll();
        std::unique_ptr<Unit> b(k.make(300, 400, 0));
        // 1000 hit points outlast the strongest kind: PlayerNovaMissile takes 400 and leaves 600,
        // so no row ends at zero and hides the exact damage.
        gt::TestUnit target("T", 300, 400, 20, 1000);
        b->onCollide(target);
        EXPECT_EQ(target.getHp(), 1000 - k.damage);
        // The projectile takes nothing itself.
        EXPECT_EQ(b->getHp(), 1.0f);
        const auto sparkles = particlesOf<Sparkle>(game->particles);
        if (k.explodes) {
            ASSERT_EQ(sparkles.size(), 100u);
            EXPECT_EQ(sparkles.front()->getX(), 300.0f);
            EXPECT_EQ(sparkles.front()->getY(), 400.0f);
            // Setting alpha to 1 leaves only red, green and blue to compare, since every colour in
            // the table has alpha 1.
            EXPECT_TRUE(sameColor(sparkles.front()->getColor().WithAlpha(1), k.color));
        } else {
            EXPECT_EQ(game->particles.getCount(), 0);
        }
    }
}

TEST_F(BulletTest, DamageGoesThroughTheTargetsOwnRules) {
    // An invulnerable player's ship takes nothing from an enemy bullet.
    game->player.setBuff(BUFF_INVULNERABLE);
    // This kind deals 20 by the table, so an unchanged 1000 shows that the buff stopped the
    // damage.
    CrabBossBullet bullet(0, 0, 0);
    bullet.onCollide(game->player);
    EXPECT_EQ(game->player.getHp(), 1000.0f);
}

TEST_F(BulletTest, EachUpdateMovesThenLeavesTheKindsTrace) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        game->particles.clearAll();
        std::unique_ptr<Unit> b(k.make(500, 500, 0));
        // Updates the unit directly, not through a game tick, so the particles counted below come
        // from this one call.
        b->update();
        EXPECT_NEAR(b->getX(), 500 + k.stepX, 1e-4);
        EXPECT_NEAR(b->getY(), 500 + k.stepY, 1e-4);
        switch (k.trace) {
            case Trace::None:
                EXPECT_EQ(game->particles.getCount(), 0);
                break;
            case Trace::Photons: {
                const auto photons = particlesOf<Photon>(game->particles);
                EXPECT_EQ(photons.size(), 5u);
                // The total beside the count by type proves that nothing but photons was added.
                EXPECT_EQ(game->particles.getCount(), 5);
                for (const Photon* p : photons) {
                    // Radius in [5, 10], within half of it from the new position.
                    EXPECT_GE(p->getRadius(), 5.0f);
                    EXPECT_LE(p->getRadius(), 10.0f);
                    // A photon of radius 10 may therefore lie at most 5 from the bullet, measured
                    // after its move.
                    EXPECT_LE(std::fabs(p->getX() - b->getX()), p->getRadius() / 2 + 1e-4f);
                }
                break;
            }
            case Trace::Sparkles: {
                const auto sparkles = particlesOf<Sparkle>(game->particles);
                EXPECT_EQ(sparkles.size(), 5u);
                EXPECT_EQ(game->particles.getCount(), 5);
                for (const Sparkle* s : sparkles) {
                    EXPECT_EQ(s->getX(), b->getX());
                    EXPECT_EQ(s->getY(), b->getY());
                    EXPECT_TRUE(sameColor(s->getColor(), k.color));
                }
                break;
            }
        }
    }
}

TEST_F(BulletTest, StraightKindsFlyAlongTheirAngle) {
    struct Row {
        float angle;
        float dx, dy;  // one unit along the angle, on the y-down screen
    };
    const Row rows[] = {{HALF_PI_F, 0, -1},
                        {PI_F, -1, 0},
                        {-HALF_PI_F, 0, 1},
                        {PI_F / 4, std::sqrt(0.5f), -std::sqrt(0.5f)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.angle);
        PlayerBaseBullet base(1000, 1000, r.angle);
        CrossBullet cross(1000, 1000, r.angle);
        CrabBossBullet crab(1000, 1000, r.angle);
        // Ten steps of 12, 1.7 and 2.5 give the distances 120, 17 and 25 below. The tolerance
        // covers the rounding that builds up over the additions.
        for (int i = 0; i < 10; ++i) {
            base.update();
            cross.update();
            crab.update();
        }
        EXPECT_NEAR(base.getX(), 1000 + 120 * r.dx, 1e-3);
        EXPECT_NEAR(base.getY(), 1000 + 120 * r.dy, 1e-3);
        EXPECT_NEAR(cross.getX(), 1000 + 17 * r.dx, 1e-3);
        EXPECT_NEAR(cross.getY(), 1000 + 17 * r.dy, 1e-3);
        EXPECT_NEAR(crab.getX(), 1000 + 25 * r.dx, 1e-3);
        EXPECT_NEAR(crab.getY(), 1000 + 25 * r.dy, 1e-3);
    }
}

TEST_F(BulletTest, TheCrossSpinsATenthOfARadianPerUpdate) {
    CrossBullet cross(1000, 1000, 1.0f);
    EXPECT_EQ(cross.getSpinAngle(), 0.0f);
    // Summed step by step in float, as 30 * 0.1f could round differently and the comparison below
    // is exact.
    float expected = 0.0f;
    for (int i = 0; i < 30; ++i) {
        cross.update();
        expected += 0.1f;
    }
    EXPECT_EQ(cross.getSpinAngle(), expected);
}

TEST_F(BulletTest, TheNovaTrailTurnsWithTheSwayPhaseNotTheHeading) {
    // The lowest and highest draws put the sparkles at the edges of the spray.
    for (const float heading : {0.0f, 2.0f, -1.0f}) {
        SCOPED_TRACE(heading);
        game->particles.clearAll();
        PlayerNovaMissile nova(1000, 1000, heading);
        // Created after the missile, so the script starts with the draws of the update. It
        // alternates the two extremes.
        ScriptedRandom draws({0, 32767}, true);
        nova.update();
        const auto sparkles = particlesOf<Sparkle>(game->particles);
        ASSERT_EQ(sparkles.size(), 5u);
        // The heading is absent from the expected angles: for all three headings the first two
        // sparkles fly at about -0.765 and 0.805, a quarter of PI either side of 0.02.
        EXPECT_NEAR(flightAngle(*sparkles[0]), 0.02f - PI_F / 4, 1e-5);
        EXPECT_NEAR(flightAngle(*sparkles[1]), 0.02f + PI_F / 4, 1e-5);
    }
}

TEST_F(BulletTest, TheFollowMissileFliesStraightThenHomesOnTheNearestTarget) {
    const float start = 0.3f;
    PlayerFollowMissile missile(1000, 1000, start);
    // The nearer of two targettable ships, off the straight line.
    gt::add(game->ships, "far", 1300, 1600);
    gt::add(game->ships, "near", 1000, 1400);
    EXPECT_EQ(missile.getHomingDelay(), 50);

    // The delay of 50 runs out first, yet the 51st update still flies straight at 5, giving 255
    // units in all. The missile ends near (1243.6, 924.6), about 534 from "near" and 678 from
    // "far".
    for (int i = 1; i <= 51; ++i) missile.update();
    EXPECT_EQ(missile.getHomingDelay(), 0);
    EXPECT_TRUE(missile.isHoming());
    EXPECT_NEAR(missile.getX(), 1000 + 51 * 5 * std::cos(start), 1e-2);
    EXPECT_NEAR(missile.getY(), 1000 - 51 * 5 * std::sin(start), 1e-2);
    EXPECT_NEAR(missile.getFacingAngle(), start, 1e-6);

    // The 52nd update steers at 4 toward the nearest.
    const float x = missile.getX();
    const float y = missile.getY();
    // Taken before the update, because the missile steers from where it stands and then moves.
    const float toward = getLineAngle(x, y, 1000, 1400);
    missile.update();
    EXPECT_NEAR(missile.getFacingAngle(), toward, 1e-5);
    EXPECT_NEAR(getPointsDistance(x, y, missile.getX(), missile.getY()), 4.0f, 1e-3);
    EXPECT_NEAR(missile.getX(), x + 4 * std::cos(toward), 1e-3);
    EXPECT_NEAR(missile.getY(), y - 4 * std::sin(toward), 1e-3);

    // With no target it keeps its last heading at 4.
    clearUnitList(game->ships);
    // Measures each step on its own, so a drift in heading or speed would show in the update where
    // it happens.
    for (int i = 0; i < 5; ++i) {
        const float px = missile.getX();
        const float py = missile.getY();
        missile.update();
        EXPECT_NEAR(missile.getX() - px, 4 * std::cos(toward), 1e-3);
        EXPECT_NEAR(missile.getY() - py, -4 * std::sin(toward), 1e-3);
    }
}

TEST_F(BulletTest, TheFollowMissileTrailSpraysAroundItsHeading) {
    PlayerFollowMissile missile(1000, 1000, 1.0f);
    ScriptedRandom draws({0, 32767}, true);
    missile.update();
    const auto sparkles = particlesOf<Sparkle>(game->particles);
    ASSERT_EQ(sparkles.size(), 5u);
    // Unlike the nova's, this spray is centred on the heading: 1.0 less and plus a quarter of PI,
    // about 0.215 and 1.785.
    EXPECT_NEAR(flightAngle(*sparkles[0]), 1.0f - PI_F / 4, 1e-5);
    EXPECT_NEAR(flightAngle(*sparkles[1]), 1.0f + PI_F / 4, 1e-5);
}

// --- in the game's tick ---

TEST_F(BulletTest, APlayerBulletIsUsedUpByItsHitAndDamagesEveryShipItOverlaps) {
    // Ships that take ENEMY_SHIPS_VS_PLAYER_DMG from what touches them, as enemy ships do.
    gt::TestUnit* a = gt::add(game->ships, "A", 1012, 1000, 10, 100);
    gt::TestUnit* b = gt::add(game->ships, "B", 1012, 1005, 10, 100);
    gt::TestUnit* c = gt::add(game->ships, "C", 1200, 1000, 10, 100);
    for (gt::TestUnit* s : {a, b, c}) s->damage = ENEMY_SHIPS_VS_PLAYER_DMG;
    // The list takes over the bullet, which the tick removes once it is used up.
    game->playerBullets.push_back(new PlayerBaseBullet(1000, 1000, 0));

    // The bullet overlaps A and B both before and after its step of 12. C, nearly 200 away, is out
    // of reach.
    game->handleBullets();

    EXPECT_EQ(a->getHp(), 90.0f);
    EXPECT_EQ(b->getHp(), 90.0f);
    EXPECT_EQ(c->getHp(), 100.0f);
    EXPECT_TRUE(game->playerBullets.empty());
    // Used up by a hit: no burst, only its photons.
    EXPECT_TRUE(particlesOf<Sparkle>(game->particles).empty());
}

TEST_F(BulletTest, AKillByAProjectileScores) {
    gt::TestUnit* ship = gt::add(game->ships, "S", 1012, 1000, 10, 300);
    ship->score = 100;
    ship->damage = ENEMY_SHIPS_VS_PLAYER_DMG;
    game->playerBullets.push_back(new PlayerFollowMissile(1000, 1000, 0));
    game->handleBullets();
    // 300 less 250 leaves the ship alive, so no score is due yet.
    EXPECT_EQ(ship->getHp(), 50.0f);
    EXPECT_EQ(game->getScore(), 0.0f);
    EXPECT_TRUE(game->playerBullets.empty());
    // The second missile starts at the ship's own x and its 250 exceeds the 50 left. After this
    // tick the ship is off the list, so only the list and the score are read, not the pointer.
    game->playerBullets.push_back(new PlayerFollowMissile(ship->getX(), 1000, 0));
    game->handleBullets();
    EXPECT_TRUE(game->ships.empty());
    EXPECT_EQ(game->getScore(), 100.0f);
}

TEST_F(BulletTest, VampirismHealsThePlayerFivePerHit) {
    // Leaves room for the healing to show: 900 plus 5 for each of the two ships the single bullet
    // hits makes 910.
    game->player.modifyHp(-100);
    game->player.setBuff(BUFF_VAMPIRISM);
    gt::add(game->ships, "A", 1012, 1000, 10, 100);
    gt::add(game->ships, "B", 1012, 1005, 10, 100);
    game->playerBullets.push_back(new PlayerBaseBullet(1000, 1000, 0));
    game->handleBullets();
    EXPECT_EQ(game->player.getHp(), 910.0f);
}

TEST_F(BulletTest, AProjectileLeavingTheBattlefieldBurstsInItsColour) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        game->particles.clearAll();
        // One step from the right edge.
        Unit* b = k.make(2000 - k.half - 0.5f, 1000, 0);
        const bool enemy = k.explodes;
        (enemy ? game->enemyBullets : game->playerBullets).push_back(b);
        // The box starts half a unit inside the edge, less than the shortest step. CrossBullet,
        // for example, goes from 1991.5 to 1993.2 and its right side from 1999.5 to 2001.2.
        game->handleBullets();
        EXPECT_TRUE(game->playerBullets.empty());
        EXPECT_TRUE(game->enemyBullets.empty());
        const auto sparkles = particlesOf<Sparkle>(game->particles);
        int burst = 0;
        for (const Sparkle* s : sparkles) {
            // The missiles' trail sparkles share the kind's colour, so the length of 2 is what
            // singles out the burst.
            if (sameColor(s->getColor(), k.color) && s->getLength() == 2.0f) ++burst;
        }
        EXPECT_EQ(burst, 100);
    }
}

TEST_F(BulletTest, AnEnemyBulletHitsThePlayerInEveryTickOfContact) {
    // Its own float steps: 1 less 0.1 per tick of contact, until it is dead.
    float hp = 1.0f;
    int lifeTicks = 0;
    // Counts the ticks with the same float arithmetic, because rounding decides whether ten steps
    // of 0.1 reach zero or another is needed.
    while (hp > 0.0f) {
        hp -= 0.1f;
        if (hp < 0.0f) hp = 0.0f;
        ++lifeTicks;
    }
    // Crossing the player's ship slowly, from its centre.
    game->enemyBullets.push_back(new CrossBullet(game->player.getX(), game->player.getY(), 0));
    int ticks = 0;
    // The cap of 100 ends the test with a failure instead of a hang if the bullet is never used
    // up.
    while (!game->enemyBullets.empty() && ticks < 100) {
        game->particles.clearAll();
        game->handleBullets();
        ++ticks;
        // 10 hit points and a burst of 100 sparkles at the bullet, each tick.
        EXPECT_EQ(game->player.getHp(), 1000.0f - 10.0f * ticks);
        // Holds in the last tick too: a bullet that dies of contact adds no second burst.
        EXPECT_EQ(particlesOf<Sparkle>(game->particles).size(), 100u);
    }
    EXPECT_EQ(ticks, lifeTicks);
}

}  // namespace
