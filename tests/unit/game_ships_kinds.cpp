// The particular rules of the mother and child ships, the black hole, the steel box, the heal bot
// and the snake segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Bullets.h"
#include "Constants.h"
#include "Game.h"
#include "Random.h"
#include "Ships.h"
#include "Utils.h"
#include "game_tick_units.h"

namespace {

// Steps ships through single updates, draws, collisions and deletions, and compares the resulting
// positions, timers, particles, shakes and score with worked numbers. The ships take no game
// argument: they reach the player, the unit lists, the particles and the score through the one
// Game that the fixture resets before each test. A ship held by the test itself moves only when
// the test calls it, while one put in the game's lists is driven by handleShips or handleBullets
// and belongs to that list. Some effects come with deletion, so several tests delete a ship just
// to see what it leaves behind.
class ShipKinds : public ::testing::Test {
protected:
    // Particles and shake are cleared after initGame so that the counts in a test start from zero
    // and can be compared exactly.
    void SetUp() override {
        game = Game::createIstance(Game::Assets::None);
        game->initGame();
        game->particles.clearAll();
        placePlayer(400.0f, 300.0f);
        game->setCameraShake(0, 0);
    }
    // The particles go last because deleting a ship can add some: a mother ship leaves 70.
    void TearDown() override {
        clearUnitList(game->ships);
        clearUnitList(game->enemyBullets);
        clearUnitList(game->playerBullets);
        game->particles.clearAll();
    }
    void placePlayer(float x, float y) {
        game->player.setX(x);
        game->player.setY(y);
        game->player.setVelocity(0.0f, 0.0f);
    }
    std::vector<std::string> texts() const { return gt::texts(game->particles); }

    // As a member it is built before SetUp and destroyed after TearDown, so it exists during the
    // setting up and the deletions too.
    ScriptedRandom random{{16384}, true};
    Game* game = nullptr;
};

// The cast gives null for a unit of another type, so each unit adds 0 or 1. Classes derived from T
// count as well.
template <typename T>
int countOf(const std::list<Unit*>& list) {
    int n = 0;
    for (const Unit* u : list) n += dynamic_cast<const T*>(u) != nullptr;
    return n;
}

// ---- mother ship ----------------------------------------------------------------------------

TEST_F(ShipKinds, MotherLaunchesAChildAtOnceThenEvery701Updates) {
    // Kept out of game->ships, so the count there covers launched children only, and these are
    // never updated.
    std::unique_ptr<MotherShip> mother(new MotherShip(1000.0f, 300.0f));
    std::vector<int> launchedAt;
    // 1403 is 1 + 2 * 701, so the loop stops exactly on the third launch and the timer is read
    // just after it was set back to 700.
    for (int update = 1; update <= 1403; ++update) {
        const int before = countOf<ChildShip>(game->ships);
        mother->update();
        if (countOf<ChildShip>(game->ships) != before) launchedAt.push_back(update);
    }
    EXPECT_EQ(launchedAt, (std::vector<int>{1, 702, 1403}));
    EXPECT_EQ(mother->getChildTimer(), 700);
}

TEST_F(ShipKinds, MotherChasesThePlayerAndItsChildCirclesTheLaunchPoint) {
    std::unique_ptr<MotherShip> mother(new MotherShip(1000.0f, 300.0f));
    mother->update();
    // 0.3 per tick straight at the player's ship (to the left).
    EXPECT_NEAR(mother->getX(), 999.7f, 1e-4);
    EXPECT_NEAR(mother->getY(), 300.0f, 1e-4);
    ASSERT_EQ(game->ships.size(), 1u);
    Unit* const child = game->ships.front();
    // The child has the mother's place after her 0.3 step, so within one update she moves first
    // and launches afterwards.
    EXPECT_EQ(child->getX(), mother->getX());
    EXPECT_EQ(child->getY(), mother->getY());
    // Its first step puts it on the orbit of radius 70, right of the launch point; it goes on
    // round that point wherever the mother goes.
    const float cx = mother->getX();
    const float cy = mother->getY();
    child->update();
    EXPECT_NEAR(child->getX(), cx + 70.0f, 1e-3);
    EXPECT_NEAR(child->getY(), cy, 1e-3);
    // At 0.3 per update the mother ends about 30 units from the launch point, far more than the
    // tolerance, so an orbit that followed her would fail here.
    for (int i = 0; i < 100; ++i) {
        mother->update();
        child->update();
        EXPECT_NEAR(getPointsDistance(cx, cy, child->getX(), child->getY()), 70.0f, 1e-2);
    }
}

TEST_F(ShipKinds, ALaunchedChildMovesAndFiresInTheTickOfItsBirth) {
    game->ships.push_back(new MotherShip(1000.0f, 300.0f));
    // The mother appends the child to the list while handleShips is walking it, and the same pass
    // still reaches the new last element. The child is therefore already on its orbit, at 999.7 +
    // 70, and has fired its first shot.
    game->handleShips();
    ASSERT_EQ(game->ships.size(), 2u);
    const Unit* const child = game->ships.back();
    EXPECT_NEAR(child->getX(), 999.7f + 70.0f, 1e-3);
    EXPECT_EQ(game->enemyBullets.size(), 1u);
}

TEST_F(ShipKinds, MotherDeathBurstsAndShakesTheCamera) {
    delete new MotherShip(1000.0f, 300.0f);
    EXPECT_EQ(game->particles.getCount(), 70);
    EXPECT_EQ(game->getShakeAmplitude(), 10);
    EXPECT_EQ(game->getShakesLeft(), 15);
}

// ---- child ship -----------------------------------------------------------------------------

TEST_F(ShipKinds, ChildFiresAtThePlayerAtOnceThenEvery1051Updates) {
    placePlayer(1070.0f, 600.0f);  // straight below the first point of the orbit
    // The arguments are the centre of the orbit and its radius, so the first update puts the child
    // at (1070, 300).
    std::unique_ptr<ChildShip> child(new ChildShip(1000.0f, 300.0f, 70.0f));
    child->update();
    ASSERT_EQ(game->enemyBullets.size(), 1u);
    auto* bullet = dynamic_cast<CrossBullet*>(game->enemyBullets.front());
    ASSERT_NE(bullet, nullptr);
    // Firing only places the bullet at the child's position; it does not move until its own
    // update.
    EXPECT_NEAR(bullet->getX(), 1070.0f, 1e-3);
    EXPECT_NEAR(bullet->getY(), 300.0f, 1e-3);
    bullet->update();
    // At 1.7 per tick, downward.
    EXPECT_NEAR(bullet->getX(), 1070.0f, 1e-3);
    EXPECT_NEAR(bullet->getY(), 301.7f, 1e-3);
    EXPECT_EQ(child->getShotTimer(), 1050);

    // The first shot was checked above, so the count goes on from update 2. Nothing removes
    // bullets here, so a change of size means a shot, and 2103 is 1 + 2 * 1051.
    std::vector<int> firedAt{1};
    for (int update = 2; update <= 2103; ++update) {
        const std::size_t before = game->enemyBullets.size();
        child->update();
        if (game->enemyBullets.size() != before) firedAt.push_back(update);
    }
    EXPECT_EQ(firedAt, (std::vector<int>{1, 1052, 2103}));
}

// ---- black hole -----------------------------------------------------------------------------

TEST_F(ShipKinds, BlackHolePullsThePlayerByDistance) {
    struct Case {
        float distance;
        float pull;
    };
    // The distances sit on both sides of each limit: beyond 1200 the pull is 0.4, from there down
    // to just above 600 it is 0.8, and at 600 or nearer it is 1.6. The limits 1200 and 600 belong
    // to the nearer, stronger band.
    for (const Case& c : {Case{1300, 0.4f}, Case{1200.5f, 0.4f}, Case{1200, 0.8f}, Case{601, 0.8f},
                          Case{600, 1.6f}, Case{100, 1.6f}}) {
        // The pull moves the player itself, so it must be put back for each case or the distance
        // would be off.
        placePlayer(300.0f, 1000.0f);
        BlackHoleShip hole(300.0f + c.distance, 1000.0f);
        hole.update();
        EXPECT_EQ(game->player.getX(), 300.0f + c.pull) << c.distance;
        EXPECT_EQ(game->player.getY(), 1000.0f) << c.distance;
    }
    // Upward toward a hole above; the ship's own velocity plays no part.
    placePlayer(300.0f, 1000.0f);
    game->player.setVelocity(5.0f, 5.0f);
    BlackHoleShip above(300.0f, 200.0f);
    above.update();
    EXPECT_NEAR(game->player.getX(), 300.0f, 1e-4);
    // The hole is 800 away, in the middle band: 1000 - 0.8.
    EXPECT_NEAR(game->player.getY(), 999.2f, 1e-4);
}

TEST_F(ShipKinds, TwoBlackHolesPullIndependently) {
    placePlayer(1000.0f, 1000.0f);
    game->ships.push_back(new BlackHoleShip(1500.0f, 1000.0f));  // 500 right: 1.6
    game->ships.push_back(new BlackHoleShip(1000.0f, 1900.0f));  // 900 below: 0.8
    for (Unit* hole : game->ships) hole->update();
    // The first hole has already moved the player 1.6 to the right when the second one pulls, so
    // that pull leans slightly left: 0.8 * 1.6 / 900, about 0.0014. Hence the wider tolerance on
    // x.
    EXPECT_NEAR(game->player.getX(), 1001.6f, 1e-2);
    EXPECT_NEAR(game->player.getY(), 1000.8f, 1e-4);
}

TEST_F(ShipKinds, BlackHoleOpacityPulsesBetweenPointThreeAndOne) {
    BlackHoleShip hole(1500.0f, 1500.0f);
    hole.update();
    // The first update already clamps to 1 and turns the step down.
    EXPECT_EQ(hole.getOpacity(), 1.0f);
    EXPECT_EQ(hole.getOpacityStep(), -0.02f);
    int turns = 0;
    float lowest = 1.0f;
    // 200 leaves room for rounding: if each pass took 36 updates the fifth turn would still come
    // at 180, while at 35 the sixth would need 210.
    for (int i = 0; i < 200; ++i) {
        const float step = hole.getOpacityStep();
        hole.update();
        EXPECT_GE(hole.getOpacity(), 0.3f);
        EXPECT_LE(hole.getOpacity(), 1.0f);
        lowest = std::min(lowest, hole.getOpacity());
        if (hole.getOpacityStep() != step) ++turns;
    }
    // Exact equality holds because the value is clamped; repeated steps of 0.02 alone need not
    // land on 0.3.
    EXPECT_EQ(lowest, 0.3f);
    // 35 updates from top to bottom: 200 updates turn 5 times.
    EXPECT_EQ(turns, 5);
}

// Compares all four channels, so particles of different effects can be counted apart in the one
// shared box.
int particlesIn(const ParticleBox& box, const ol::Rgba& color) {
    int n = 0;
    for (const auto& p : box.getParticles()) {
        const ol::Rgba& c = p->getColor();
        n += c.r == color.r && c.g == color.g && c.b == color.b && c.a == color.a;
    }
    return n;
}

TEST_F(ShipKinds, BlackHolesShareOneCadenceOfSparklesAndRingsWhileDrawn) {
    // Drawing without a screen: the sprites are empty and nothing reaches a display.
    BlackHoleShip a(1000.0f, 1000.0f);
    BlackHoleShip b(1500.0f, 1500.0f);
    // Any 30 consecutive draws, of one hole or of both in turn, hold 5 sparkles (one every 6th
    // draw) and 6 rings of 70 sparks (one every 5th).
    for (int i = 0; i < 15; ++i) a.draw();
    for (int i = 0; i < 15; ++i) b.draw();
    game->particles.clearAll();
    // 30 is a multiple of both 5 and 6, so the totals do not depend on where earlier draws left
    // the cadence. The equal 15 draws beforehand matter: with a counter per hole, both would be at
    // the same point and give 2 or 3 sparkles each, 4 or 6 together, never 5.
    for (int i = 0; i < 15; ++i) {
        a.draw();
        b.draw();
    }
    EXPECT_EQ(particlesIn(game->particles, BlackHoleShip::color), 5);
    EXPECT_EQ(particlesIn(game->particles, BlackHoleShip::magneticfieldColor), 6 * 70);
    // Updates emit nothing.
    game->particles.clearAll();
    for (int i = 0; i < 30; ++i) a.update();
    EXPECT_EQ(game->particles.getCount(), 0);
}

TEST_F(ShipKinds, HealBotSparklesInEveryDrawnFrame) {
    HealBotShip bot(1000.0f, 1000.0f);
    for (int i = 0; i < 7; ++i) bot.draw();
    EXPECT_EQ(particlesIn(game->particles, HealBotShip::color), 7);
}

TEST_F(ShipKinds, BlackHoleDiesWithoutEffects) {
    delete new BlackHoleShip(1000.0f, 1000.0f);
    EXPECT_EQ(game->particles.getCount(), 0);
    EXPECT_EQ(game->getShakesLeft(), 0);
}

// ---- steel box ------------------------------------------------------------------------------

TEST_F(ShipKinds, SteelBoxCruisesAtItsFirstHeadingWithoutReaiming) {
    placePlayer(400.0f, 1000.0f);
    SteelBoxShip box(1000.0f, 1000.0f);
    EXPECT_NEAR(box.getHeading(), PI_F, 1e-6);
    box.update();
    EXPECT_NEAR(box.getX(), 998.5f, 1e-4);
    // The player is now far above. A box that aimed again would turn upward, but x drops by
    // another 1.5 and y stays.
    placePlayer(1000.0f, 100.0f);
    box.update();
    EXPECT_NEAR(box.getX(), 997.0f, 1e-4);
    EXPECT_NEAR(box.getY(), 1000.0f, 1e-4);
}

TEST_F(ShipKinds, SteelBoxTakesNoDamageAndKnocksBackFromWhatItTouches) {
    SteelBoxShip box(1000.0f, 1000.0f);
    box.modifyHp(-1000.0f);
    EXPECT_FALSE(box.isDead());
    EXPECT_EQ(box.getHp(), 1.0f);

    gt::TestUnit shot("shot", 1000.0f, 1020.0f, 10.0f, 50.0f);  // just below
    box.onCollide(shot);
    // The touch costs the shot 9 of its 50 hit points.
    EXPECT_EQ(shot.getHp(), 41.0f);
    EXPECT_EQ(game->particles.getCount(), 100);
    EXPECT_NEAR(box.getHeading(), HALF_PI_F, 1e-6);  // straight up, away from the shot
    EXPECT_EQ(box.getPushSpeed(), 4.0f);
    box.update();
    // The step uses the full 4 and the push speed drops by 0.01 only afterwards.
    EXPECT_NEAR(box.getY(), 996.0f, 1e-4);
    EXPECT_NEAR(box.getPushSpeed(), 3.99f, 1e-6);

    // When the push is spent the box turns toward the player's ship once more.
    placePlayer(300.0f, 1000.0f);
    int updates = 1;
    // The limit of 1000 makes a push that never runs out fail the checks below instead of hanging
    // the test.
    while (box.getPushSpeed() > 0.0f && updates < 1000) {
        box.update();
        ++updates;
    }
    EXPECT_NEAR(updates, 400, 1);
    EXPECT_EQ(box.getPushSpeed(), 0.0f);
    // The sum is 0.01 * (400 * 401 / 2) = 802, which leaves the box near y = 198.
    EXPECT_NEAR(box.getY(), 1000.0f - 802.0f, 1.0f);  // 4 + 3.99 + ... + 0.01
    // Equal to the angle from the box's present position, so the new aim is taken after the last
    // pushed step.
    EXPECT_EQ(box.getHeading(), getLineAngle(box.getX(), box.getY(), 300.0f, 1000.0f));
    const float x = box.getX();
    box.update();
    EXPECT_LT(box.getX(), x);
}

TEST_F(ShipKinds, SteelBoxRammingThePlayerTakesNine) {
    placePlayer(1000.0f, 1000.0f);
    // A fresh ship: full health and no buff, so nothing but a kill can make it invulnerable.
    ASSERT_EQ(game->player.getHp(), PlayerShip::MAX_HP);
    ASSERT_EQ(game->player.getBuff(), BUFF_NONE);
    auto* box = new SteelBoxShip(1040.0f, 1000.0f);
    game->ships.push_back(box);
    game->handleShips();
    EXPECT_FALSE(game->player.hasBuff(BUFF_INVULNERABLE)) << "the ram killed the ship";
    EXPECT_EQ(game->player.getHp(), PlayerShip::MAX_HP - 9.0f);
    // Still the full 4, not 3.99: within a pass the box is updated before the collision is
    // handled.
    EXPECT_EQ(box->getPushSpeed(), 4.0f);
    EXPECT_NEAR(box->getHeading(), 0.0f, 1e-6);
}

TEST_F(ShipKinds, SteelBoxScoresItselfOnlyWhenDeletedDuringAKnockBack) {
    struct Case {
        bool knocked;
        bool doubled;
        float points;
    };
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 300}, Case{true, true, 600}}) {
        // Resets the score as well; otherwise the third case would read 900, the 300 before it
        // included.
        game->initGame();
        game->particles.clearAll();
        game->player.setBuff(c.doubled ? BUFF_X2 : BUFF_NONE);
        auto* box = new SteelBoxShip(1000.0f, 1000.0f);
        if (c.knocked) {
            gt::TestUnit shot("shot", 990.0f, 1000.0f);
            box->onCollide(shot);
        }
        // Drops the particles of the collision, so that those counted below come from the deletion
        // alone.
        game->particles.clearAll();
        delete box;
        EXPECT_EQ(game->getScore(), c.points);
        EXPECT_EQ(game->getShakeAmplitude(), 3);
        EXPECT_EQ(game->getShakesLeft(), 15);
        // No explosion; only the points rise from its position.
        if (c.knocked) {
            ASSERT_EQ(game->particles.getCount(), 1);
            EXPECT_EQ(texts(), std::vector<std::string>{c.doubled ? "600" : "300"});
            EXPECT_EQ(game->particles.getParticles().front()->getX(), 1000.0f);
        } else {
            EXPECT_EQ(game->particles.getCount(), 0);
        }
    }
    // The last case leaves the doubling on, so it is taken off again here.
    game->player.setBuff(BUFF_NONE);
}

TEST_F(ShipKinds, SteelBoxKnockedOutOfTheBattlefieldByAShotScores300) {
    ScopedScreenSize screen(1024, 768);
    placePlayer(1000.0f, 1000.0f);
    auto* box = new SteelBoxShip(1960.0f, 1000.0f);
    game->ships.push_back(box);
    // The shot comes from the left and is used up by the box.
    gt::TestUnit* shot = gt::add(game->playerBullets, "shot", 1935.0f, 1000.0f, 10.0f, 1.0f);
    shot->damage = 10.0f;
    // The shot has 1 hit point and loses 9, so this call removes it and the pointer must not be
    // used afterwards. The box ignores the damage of 10 and only takes the push.
    game->handleBullets();
    EXPECT_TRUE(game->playerBullets.empty());
    EXPECT_EQ(box->getPushSpeed(), 4.0f);
    EXPECT_EQ(game->getScore(), 0.0f);
    // The push carries the box right by 4, 3.99 and 3.98, to 1964, 1967.99 and 1971.97. It is
    // removed while the push still lasts, and that is why it scores.
    for (int i = 0; i < 3 && !game->ships.empty(); ++i) game->handleShips();
    EXPECT_TRUE(game->ships.empty());
    EXPECT_EQ(game->getScore(), 300.0f);
}

TEST_F(ShipKinds, SteelBoxDriftingOutWhileCruisingGivesNothing) {
    placePlayer(3000.0f, 1000.0f);  // it aims right, out of the battlefield
    // Must be created after the player is placed, since the heading is fixed at construction. At
    // 1.5 per pass it reaches at most 1973.5 in five passes.
    game->ships.push_back(new SteelBoxShip(1966.0f, 1000.0f));
    for (int i = 0; i < 5 && !game->ships.empty(); ++i) game->handleShips();
    EXPECT_TRUE(game->ships.empty());
    EXPECT_EQ(game->getScore(), 0.0f);
    EXPECT_EQ(game->getShakesLeft(), 15);
}

TEST_F(ShipKinds, SteelBoxClearedDuringAKnockBackScores) {
    auto* box = new SteelBoxShip(1000.0f, 1000.0f);
    game->ships.push_back(box);
    gt::TestUnit shot("shot", 990.0f, 1000.0f);
    box->onCollide(shot);
    // Clearing deletes the box in mid-push, and the points stay because the score is not reset
    // after that.
    game->clearAll();
    EXPECT_EQ(game->getScore(), 300.0f);
}

// ---- heal bot -------------------------------------------------------------------------------

TEST_F(ShipKinds, HealBotHealsTheFirstHurtShipInRangeAtMostEvery51Updates) {
    // The order in the list decides who is healed. Before "a" come ships that must be passed over:
    // one too far away, one at full health, another heal bot, and one at exactly 600, which is
    // already out of range. "a" at 400 then wins over "b", although "b" is nearer at 300.
    auto* far = gt::add(game->ships, "far", 1000.0f + 700.0f, 1000.0f, 10, 100);
    far->modifyHp(-50);
    auto* bot = new HealBotShip(1000.0f, 1000.0f);
    game->ships.push_back(bot);
    gt::add(game->ships, "full", 1100.0f, 1000.0f, 10, 100);
    auto* otherBot = new HealBotShip(1000.0f, 1200.0f);
    otherBot->modifyHp(-100);
    game->ships.push_back(otherBot);
    auto* edge = gt::add(game->ships, "edge", 1000.0f + 600.0f, 1000.0f, 10, 100);
    edge->modifyHp(-50);
    auto* a = gt::add(game->ships, "a", 1000.0f, 1400.0f, 10, 100);
    a->modifyHp(-90);
    auto* b = gt::add(game->ships, "b", 1300.0f, 1000.0f, 10, 100);
    b->modifyHp(-10);

    bot->update();
    EXPECT_EQ(a->getHp(), 100.0f);  // 1000 clamped to the maximum
    EXPECT_EQ(b->getHp(), 90.0f);
    EXPECT_EQ(far->getHp(), 50.0f);
    EXPECT_EQ(edge->getHp(), 50.0f);
    EXPECT_EQ(otherBot->getHp(), 700.0f);
    EXPECT_EQ(bot->getHealCooldown(), 50.0f);
    ASSERT_EQ(texts(), std::vector<std::string>{"heal"});
    const Particle& text = *game->particles.getParticles().front();
    // The text stands 30 to the left of the healed ship, not at the bot.
    EXPECT_EQ(text.getX(), 970.0f);
    EXPECT_EQ(text.getY(), 1400.0f);
    EXPECT_EQ(text.getColor().g, ol::Rgba::GREEN.g);
    EXPECT_EQ(text.getColor().r, ol::Rgba::GREEN.r);

    // These are updates 2 to 51, which run the cooldown from 50 down to 0 without healing. The
    // next update heals "b", since "a" is full by now.
    for (int i = 0; i < 50; ++i) bot->update();
    EXPECT_EQ(b->getHp(), 90.0f);
    bot->update();  // the 52nd
    EXPECT_EQ(b->getHp(), 100.0f);
}

TEST_F(ShipKinds, HealBotWithNobodyToHealTriesAgainNextUpdate) {
    auto* bot = new HealBotShip(1000.0f, 1000.0f);
    game->ships.push_back(bot);
    bot->modifyHp(-100);  // it never heals itself
    auto* u = gt::add(game->ships, "u", 1100.0f, 1000.0f, 10, 100);
    bot->update();
    // The cooldown starts only after a heal, so a fruitless search costs no waiting and the ship
    // hurt below is healed on the very next update.
    EXPECT_EQ(bot->getHealCooldown(), 0.0f);
    EXPECT_EQ(bot->getHp(), 700.0f);
    u->modifyHp(-1);
    bot->update();
    EXPECT_EQ(u->getHp(), 100.0f);
    EXPECT_EQ(bot->getHealCooldown(), 50.0f);
}

// ---- snake ----------------------------------------------------------------------------------

TEST_F(ShipKinds, SnakeSegmentSwimsLeftSwayingSideways) {
    SnakeShip segment(1000.0f, 1000.0f, 1.5f, 0.0f);
    segment.update();
    // Heading pi, phase 0: 1.5 to the left, and the sideways push of -5 * cos 0 along
    // (sin pi, cos pi) = (0, -1): 5 downward.
    EXPECT_NEAR(segment.getX(), 998.5f, 1e-4);
    EXPECT_NEAR(segment.getY(), 1005.0f, 1e-4);
    EXPECT_NEAR(segment.getSwayPhase(), 0.1f, 1e-6);
    // Over a full turn of the phase the pushes cancel.
    for (int i = 1; i < 63; ++i) segment.update();
    EXPECT_NEAR(segment.getX(), 1000.0f - 63 * 1.5f, 1e-2);
    // The turn does not close exactly, and the pushes leave about 0.84 over, so the tolerance has
    // to be this wide.
    EXPECT_NEAR(segment.getY(), 1000.0f, 1.0f);
}

TEST_F(ShipKinds, SnakeIsDrawnWithinAQuarterTurnOfUpright) {
    struct Case {
        float phase, angle;
    };
    // Phases are first brought into one turn, so -PI_F / 4 gives 7 * PI_F / 4. In the half turn
    // around PI_F the angle is PI_F minus the phase, for example 5 * PI_F / 4 gives -PI_F / 4;
    // elsewhere the phase is used as it is.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{PI_F / 4, PI_F / 4}, Case{3 * PI_F / 4, PI_F / 4},
                          Case{PI_F, 0.0f}, Case{-PI_F, 0.0f}, Case{5 * PI_F / 4, -PI_F / 4},
                          Case{7 * PI_F / 4, 7 * PI_F / 4}, Case{-PI_F / 4, 7 * PI_F / 4},
                          Case{4 * PI_F + 0.5f, 0.5f}}) {
        EXPECT_NEAR(SnakeShip::drawAngle(c.phase), c.angle, 1e-5) << c.phase;
    }
}

}  // namespace
