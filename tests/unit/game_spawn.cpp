// The spawner: each phase's rolls in order with their chances, the random points (y drawn
// before x), the power-up roll, the snake builder, the closing texts and the wrong-phase exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Constants.h"
#include "Game.h"
#include "Main.h"
#include "Particle.h"
#include "Powerups.h"
#include "Random.h"
#include "Ships.h"
#include "TestSupport.h"
#include "Utils.h"
#include "game_tick_units.h"

// Stays at global scope under a name that the replay test defines too. If both tests are linked
// into one program, C++ requires the two definitions to be identical, so change them together.
struct GameTestAccess {
    static void setPhase(Game& game, int phase) { game.phase = phase; }
};

namespace {

// The highest draw that still wins a roll of p percent, and the lowest that loses it: the roll
// wins when p / 100 is strictly above draw / 32767.
int yes(float percent) { return static_cast<int>(std::floor(percent / 100.0f * 32767.0f - 1e-3f)); }
// For 4 percent the product is 1310.68, so yes(4) is 1310 and no(4) is 1311. For 100 percent it is
// exactly 32767; the small subtraction takes floor down to 32766, since a draw equal to the chance
// loses, and no(100) becomes 32767.
int no(float percent) { return yes(percent) + 1; }

// Draws for a random point: y first, then x.
constexpr int Y = 16384;
// Differs from Y so that a point drawn in the wrong order comes out with its coordinates swapped
// and fails the comparison.
constexpr int X = 8192;
// A draw that only sets an asteroid's drift or a snake's speed.
constexpr int H = 100;

// Two decimals hide the last bits of float rounding, so positions can be compared as text.
std::string at(float x, float y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f,%.2f", x, y);
    return text;
}

// Comes to "500.02,1000.03": 2000 * 8192 / 32767 is about 500.015, and 2000 * 16384 / 32767 about
// 1000.031.
const std::string POINT = at(2000.0f * (X / 32767.0f), 2000.0f * (Y / 32767.0f));

// Gives a unit's kind and place as one word. A class that none of the casts matches stays "?",
// which no expected list contains, so an unforeseen kind fails the test.
std::string describe(const Unit* unit) {
    std::string kind = "?";
    if (const auto* a = dynamic_cast<const AsteroidShip*>(unit)) {
        kind = "asteroid" + std::to_string(a->getSize());
    } else if (dynamic_cast<const MotherShip*>(unit)) {
        kind = "mother";
    } else if (dynamic_cast<const BlackHoleShip*>(unit)) {
        kind = "blackhole";
    } else if (dynamic_cast<const SteelBoxShip*>(unit)) {
        kind = "steelbox";
    } else if (dynamic_cast<const HealBotShip*>(unit)) {
        kind = "healbot";
    } else if (dynamic_cast<const SnakeShip*>(unit)) {
        kind = "snake";
    } else if (dynamic_cast<const Powerup*>(unit)) {
        kind = "powerup";
    }
    return kind + "@" + at(unit->getX(), unit->getY());
}

// Keeps the order of the list, so comparing the result also checks the order in which units were
// added.
std::vector<std::string> describe(const std::list<Unit*>& list) {
    std::vector<std::string> out;
    for (const Unit* u : list) out.push_back(describe(u));
    return out;
}

class Spawn : public ::testing::Test {
protected:
    void SetUp() override {
        game = Game::createIstance(Game::Assets::None);
        game->initGame();
        game->particles.clearAll();
        game->player.setX(400.0f);
        game->player.setY(300.0f);
    }
    // Runs before the fixture's members are destroyed, so the units are deleted while the fallback
    // random source still exists.
    void TearDown() override {
        clearUnitList(game->ships);
        clearUnitList(game->powerups);
        game->particles.clearAll();
    }

    // Serves the draws made outside a test's own script. As a member it exists before SetUp calls
    // initGame; the single value is repeated, so it does not run out.
    ScriptedRandom random{{16384}, true};
    Game* game = nullptr;
};

// The ten words expected for one snake, in list order: x runs from 1900 down to 1540 in steps of
// 40.
std::vector<std::string> snake(float y) {
    std::vector<std::string> out;
    for (int i = 0; i < 10; ++i) out.push_back("snake@" + at(1900.0f - 40.0f * i, y));
    return out;
}

// Takes the left side by value and appends to that copy. Phase 10 needs it to put the snake's ten
// segments ahead of the single ships.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Spawn, EachPhaseRollsItsArrivalsInOrder) {
    // A snake draws only its y, because its head starts at x 1900; the one draw after that is its
    // speed.
    const float snakeY = 2000.0f * (Y / 32767.0f);
    struct Case {
        int phase;
        std::vector<int> draws;
        std::vector<std::string> ships;
        bool powerup;
    };
    const std::string p = POINT;
    // Each row lists the draws in the order spawn must take them, ending with the 4 percent
    // power-up roll. In the first phase 3 row, yes(30) wins the black hole, Y and X place it, the
    // second yes(30) wins the asteroid, Y and X place that, H sets its drift, and no(4) refuses
    // the power-up.
    const std::vector<Case> cases = {
        {0, {no(4)}, {}, false},
        {0, {yes(4), Y, X}, {}, true},
        {1, {yes(80), Y, X, H, no(4)}, {"asteroid64@" + p}, false},
        {1, {no(80), no(4)}, {}, false},
        {2, {yes(45), Y, X, no(4)}, {"mother@" + p}, false},
        {2, {no(45), yes(4), Y, X}, {}, true},
        {3, {yes(30), Y, X, yes(30), Y, X, H, no(4)}, {"blackhole@" + p, "asteroid64@" + p}, false},
        {3, {no(30), yes(30), Y, X, H, no(4)}, {"asteroid64@" + p}, false},
        {4, {yes(100), Y, X, yes(10), Y, X, no(4)}, {"steelbox@" + p, "steelbox@" + p}, false},
        // Even the certain roll fails on the highest draw.
        {4, {no(100), no(10), no(4)}, {}, false},
        {5, {yes(80), Y, X, no(30), no(4)}, {"steelbox@" + p}, false},
        {5, {no(80), yes(30), Y, X, no(4)}, {"blackhole@" + p}, false},
        {6,
         {yes(60), Y, X, yes(5), Y, X, yes(15), Y, X, H, yes(10), Y, X, no(4)},
         {"steelbox@" + p, "blackhole@" + p, "asteroid64@" + p, "mother@" + p},
         false},
        {6, {no(60), no(5), no(15), no(10), no(4)}, {}, false},
        {7, {yes(4), Y, X}, {}, true},
        {8, {yes(20), Y, X, yes(20), Y, X, no(4)}, {"mother@" + p, "healbot@" + p}, false},
        {8, {no(20), yes(20), Y, X, no(4)}, {"healbot@" + p}, false},
        {9, {yes(30), Y, H, no(4)}, snake(snakeY), false},
        {9, {no(30), no(4)}, {}, false},
        {10,
         {yes(10), Y, H, yes(10), Y, X, H, yes(10), Y, X, yes(10), Y, X, yes(20), Y, X, yes(5), Y, X,
          no(4)},
         snake(snakeY) + std::vector<std::string>{"asteroid64@" + p, "mother@" + p, "healbot@" + p,
                                                  "steelbox@" + p, "blackhole@" + p},
         false},
        {10, {no(10), no(10), no(10), no(10), no(20), no(5), yes(4), Y, X}, {}, true},
        {11, {no(4)}, {}, false},
        {12, {no(4)}, {}, false},
        {12, {yes(4), Y, X}, {}, true},
    };
    for (const Case& c : cases) {
        // Phase and first draw together tell the rows apart, since rows of one phase begin with
        // different draws.
        SCOPED_TRACE("phase " + std::to_string(c.phase) + ", first draw " +
                     std::to_string(c.draws.front()));
        // The same game serves all rows. Five of them win a power-up, so without emptying the
        // lists the limit of four would refuse the last one.
        clearUnitList(game->ships);
        clearUnitList(game->powerups);
        GameTestAccess::setPhase(*game, c.phase);
        {
            // The block keeps the script to the spawn call alone; units are deleted outside it and
            // cannot use up its draws.
            ScriptedRandom script(c.draws);
            game->spawn();
            // Nothing left over means that no expected roll or coordinate was skipped.
            EXPECT_EQ(script.remaining(), 0u);
        }
        EXPECT_EQ(describe(game->ships), c.ships);
        EXPECT_EQ(describe(game->powerups),
                  c.powerup ? std::vector<std::string>{"powerup@" + p} : std::vector<std::string>{});
    }
}

TEST_F(Spawn, AtMostFourPowerupsButTheRollIsAlwaysMade) {
    GameTestAccess::setPhase(*game, 0);
    for (int i = 0; i < 4; ++i) {
        ScriptedRandom script({yes(4), Y, X});
        game->spawn();
        EXPECT_EQ(script.remaining(), 0u);
    }
    ASSERT_EQ(game->powerups.size(), 4u);
    // One winning draw and no coordinates: with four power-ups present the roll still uses its
    // draw, but no point may be drawn after it.
    ScriptedRandom script({yes(4)});
    game->spawn();
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(game->powerups.size(), 4u);
}

TEST_F(Spawn, LastPhaseShowsItsClosingTextsEverySecond) {
    GameTestAccess::setPhase(*game, 12);
    for (int second = 0; second < 2; ++second) {
        // A lost power-up roll is the only draw here, so the texts themselves must use no
        // randomness.
        ScriptedRandom script({no(4)});
        game->spawn();
    }
    EXPECT_EQ(gt::texts(game->particles),
              (std::vector<std::string>{"CONGRATULATIONS!", "Press esc to exit", "CONGRATULATIONS!",
                                        "Press esc to exit"}));
    const auto& particles = game->particles.getParticles();
    // The first text stands at 400, 300, where SetUp put the player's ship, and the second 20 to
    // the left and 50 below.
    auto it = particles.begin();
    EXPECT_EQ((*it)->getX(), 400.0f);
    EXPECT_EQ((*it)->getY(), 300.0f);
    ++it;
    EXPECT_EQ((*it)->getX(), 380.0f);
    EXPECT_EQ((*it)->getY(), 350.0f);
    // 700 ticks each.
    EXPECT_FLOAT_EQ((*it)->getFade(), 1.0f / 700.0f);
    EXPECT_TRUE(game->ships.empty());
}

TEST_F(Spawn, SnakeIsTenSegmentsFortyApartWithOffsetPhasesAndOneSpeed) {
    {
        // One draw for ten segments, so they must share a speed.
        ScriptedRandom script({32767});  // speed 2
        game->addSnake(1900.0f, 700.0f);
        EXPECT_EQ(script.remaining(), 0u);
    }
    ASSERT_EQ(game->ships.size(), 10u);
    int i = 0;
    for (Unit* unit : game->ships) {
        auto* segment = dynamic_cast<SnakeShip*>(unit);
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->getX(), 1900.0f - 40.0f * i);
        EXPECT_EQ(segment->getY(), 700.0f);
        // Steps of a fifth of pi spread the ten segments over one full turn: the first is at -pi
        // and the last at 0.8 pi.
        EXPECT_NEAR(segment->getSwayPhase(), -PI_F + i * PI_F / 5.0f, 1e-5) << i;
        segment->update();
        // One update takes each segment left by the shared speed of 2; the tolerance allows for
        // float rounding near 1900.
        EXPECT_NEAR(segment->getX(), 1900.0f - 40.0f * i - 2.0f, 1e-4) << i;
        ++i;
    }
}

TEST_F(Spawn, AnotherPhaseIsLoggedAndEndsTheProcessWithCodeOne) {
    // The values just outside the valid range of 0 to 12.
    for (const int phase : {13, -1}) {
        // Removes what an earlier pass or test wrote, so only this child's message can satisfy the
        // search.
        std::remove("log.txt");
        // spawn ends the process here, so it runs in a child and the test reads the exit code and
        // the log afterwards.
        const olt::ProcessResult r = olt::RunInChild([&] {
            myLog.open("log.txt");
            GameTestAccess::setPhase(*Game::getIstance(), phase);
            // No draw at all: not even the power-up roll is made.
            ScriptedRandom script({});
            Game::getIstance()->spawn();
        });
        EXPECT_EQ(r.exitStatus, 1) << phase << "\n" << r.output;
        const std::string log = olt::ReadFile("log.txt");
        // The newline in the search text fixes the end of the number, so a longer number with the
        // same beginning would not match.
        EXPECT_NE(log.find("wrong phase!  = " + std::to_string(phase) + "\n"), std::string::npos)
            << log;
    }
}

}  // namespace

namespace {

// A plain linear congruential source: varied draws for a long run.
class Lcg final : public RandomSource {
public:
    // Unsigned arithmetic wraps at 32 bits by definition. Bits 16 to 30 are returned, giving 0 to
    // 32767, because the low bits of such a generator repeat quickly. From the seed 12345 the
    // first draw is 21468.
    int draw() override {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }

private:
    unsigned state = 12345u;
};

TEST_F(Spawn, AWholeGameOfSpawnsRunsThroughEveryPhase) {
    ScopedScreenSize screen(1024, 768);
    Lcg lcg;
    // The replaced source is kept and put back at the end, because lcg is a local object.
    RandomSource* const previous = setRandomSource(&lcg);
    int mostShips = 0;
    // 310 game seconds: every phase, the last one included.
    for (int tick = 0; tick < 310 * TICKS_PER_SEC && game->getPhase() < 12; ++tick) {
        // Keep the player's ship alive and roaming, so that contacts happen.
        game->player.setX(1000.0f + 600.0f * std::sin(tick * 0.003f));
        game->player.setY(1000.0f + 600.0f * std::cos(tick * 0.002f));
        game->player.modifyHp(1000.0f);
        game->updateLogic();
        // A boss stops the clock until it goes: wipe it away with everything else.
        if (game->isBossEncounter()) game->clearAll();
        mostShips = std::max(mostShips, static_cast<int>(game->ships.size()));
        const int listed = static_cast<int>(game->ships.size() + game->playerBullets.size() +
                                            game->enemyBullets.size() + game->powerups.size());
        // The extra one is the player's ship, a Unit that stands in none of the four lists.
        // Checking each tick shows the first moment at which a unit is lost or left undeleted.
        ASSERT_EQ(Unit::getNumIstances(), listed + 1) << "tick " << tick;
    }
    EXPECT_EQ(game->getPhase(), 12);
    // More than ten means that ships beyond a single snake were present at once.
    EXPECT_GT(mostShips, 10);
    game->clearAll();
    EXPECT_EQ(Unit::getNumIstances(), 1);
    setRandomSource(previous);
}

}  // namespace
