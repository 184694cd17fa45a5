// Power-ups: the bob, the buff drawn at random, the burst when one goes, and pick-up in the
// game's tick; the "x2" buff's side in the scoring.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Constants.h"
#include "Game.h"
#include "Particle.h"
#include "Powerups.h"
#include "Random.h"
#include "Utils.h"

namespace {

// Filters by dynamic type and keeps the box's order, so tests can index the result by order of
// appearance. The pointers are borrowed: clearing the particle box leaves them dangling, so
// collect them afresh after each clearAll.
template <typename Kind>
std::vector<const Kind*> particlesOf(const ParticleBox& box) {
    std::vector<const Kind*> out;
    for (const auto& p : box.getParticles()) {
        if (const auto* k = dynamic_cast<const Kind*>(p.get())) out.push_back(k);
    }
    return out;
}

// Draws taken by one power-up's burst: 150 rain sparkles of four draws each.
constexpr int BURST_DRAWS = 150 * 4;

// A script: first, then a burst's worth of neutral draws, then the rest likewise.
std::vector<int> withBursts(const std::vector<int>& buffDraws) {
    // For {19661} this gives 601 values: the buff draw, then the 600 that the same power-up's
    // burst takes when it is deleted. Two buffs give 1202, interleaved in that order.
    std::vector<int> out;
    for (const int d : buffDraws) {
        out.push_back(d);
        out.insert(out.end(), BURST_DRAWS, 16384);
    }
    return out;
}

// Fixture that pairs the shared game with a fixed screen size and scripted random numbers. Both
// helpers are members, so they exist before SetUp runs and outlast TearDown, whose deletions still
// draw for their bursts.
class PowerupTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = Game::createIstance(Game::Assets::None);
        game->initGame();
        // Particle counts in the tests are absolute, so the box has to start empty.
        game->particles.clearAll();
    }
    // Power-ups still listed would burst when the game is deleted at process exit, drawing from
    // a random source that may be gone by then; they go while the script still serves.
    void TearDown() override { clearUnitList(game->powerups); }
    PlayerShip& ship() { return game->player; }
    // Lets a running invulnerability end.
    void endInvulnerability() {
        while (ship().hasBuff(BUFF_INVULNERABLE)) ship().update();
    }

    ScopedScreenSize screen{1024, 768};
    // Repeats its one mid-range value without running out, which serves bursts of 600 draws. Tests
    // that need exact draws put a shorter-lived script in front of it.
    ScriptedRandom random{{16384}, true};
    Game* game = nullptr;
};

TEST_F(PowerupTest, TheBuffNamesFollowTheIds) {
    const std::vector<std::string> names(Powerup::buffNames, Powerup::buffNames + BUFF_COUNT);
    EXPECT_EQ(names, (std::vector<std::string>{"VAMPIRISM", "SPEED", "REGEN", "x2",
                                               "INVULNERABLE", "NONE"}));
    // Looks the name up through the constant, which ties BUFF_X2 to position 3 as well as checking
    // the list's order.
    EXPECT_EQ(Powerup::buffNames[BUFF_X2], "x2");
    EXPECT_EQ(Powerup::buffNames[BUFF_NONE], "NONE");
}

TEST_F(PowerupTest, IsBornAsAPickUp) {
    // Compared as a difference, because other units may already be alive.
    const int before = Unit::getNumIstances();
    auto p = std::make_unique<Powerup>(700, 800);
    EXPECT_EQ(Unit::getNumIstances(), before + 1);
    EXPECT_FALSE(p->isTargettable());
    EXPECT_FALSE(p->isDead());
    EXPECT_EQ(p->getScore(), 0.0f);
    const CollisionBox box = p->getCollisionBox();
    // The box reaches 22 to each side of the centre: 700 - 22 = 678 and 700 + 22 = 722.
    EXPECT_EQ(box.x1, 678.0f);
    EXPECT_EQ(box.y1, 778.0f);
    EXPECT_EQ(box.x2, 722.0f);
    EXPECT_EQ(box.y2, 822.0f);
    const ol::Rgba c = p->getColor();
    EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f);
    p.reset();
    EXPECT_EQ(Unit::getNumIstances(), before);
}

TEST_F(PowerupTest, BobsEightyUnitsAroundItsSpawnPointRisingFirst) {
    Powerup p(1000, 1000);
    p.setY(1234);  // the first update puts it back on its spawn point
    p.update();
    EXPECT_EQ(p.getX(), 1000.0f);
    EXPECT_EQ(p.getY(), 1000.0f);
    float lowestY = 1000;
    // A full bob takes 2 pi / 0.01, about 628 updates, so 700 cover a whole cycle. The peak comes
    // near k = 157, where y is about 1000 - 80 = 920.
    for (int k = 1; k <= 700; ++k) {
        p.update();
        EXPECT_NEAR(p.getY(), 1000 - 80 * std::sin(0.01 * k), 0.05) << k;
        EXPECT_EQ(p.getX(), 1000.0f);
        if (k == 1) {
            EXPECT_LT(p.getY(), 1000.0f);
        }
        // Smaller y is higher on the screen, so this tracks the top of the bob.
        lowestY = std::min(lowestY, p.getY());
    }
    EXPECT_NEAR(lowestY, 920.0f, 0.05);
}

TEST_F(PowerupTest, TheDrawPicksTheBuffAndItsNameRisesInRed) {
    struct Row {
        int draw;
        int buff;
    };
    // The draw is truncated: 0 to 4 over equal fifths, 5 only for the highest draw.
    const Row rows[] = {{0, 0},     {6553, 0},  {6554, 1},  {13107, 2}, {19660, 2},
                        {19661, 3}, {26213, 3}, {26214, 4}, {32766, 4}, {32767, 5}};
    for (const Row& r : rows) {
        SCOPED_TRACE("draw " + std::to_string(r.draw));
        // A row that drew buff 4 leaves the ship invulnerable, and that would make it refuse the
        // next row's buff.
        endInvulnerability();
        game->particles.clearAll();
        Powerup p(500, 600);
        {
            // The inner scope ends before p does: p's burst at the end of the iteration needs 600
            // draws, which this one-value script could not supply. As an example of the mapping,
            // 6553 * 5 / 32767 is just under 1 and gives 0, while 6554 gives 1.
            ScriptedRandom draw({r.draw});
            p.applyBuff();
            EXPECT_EQ(draw.remaining(), 0u);
        }
        EXPECT_EQ(ship().getBuff(), r.buff);
        EXPECT_EQ(ship().getBuffTimer(), r.buff == BUFF_INVULNERABLE ? 500 : 2000);
        const auto texts = particlesOf<FloatTextParticle>(game->particles);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->getText(), Powerup::buffNames[r.buff]);
        EXPECT_EQ(texts[0]->getX(), 500.0f);
        EXPECT_EQ(texts[0]->getY(), 600.0f);
        EXPECT_EQ(texts[0]->getFade(), 0.01f);
        EXPECT_NEAR(texts[0]->getVy(), -1.0f, 1e-6);  // rising at speed 1
        const ol::Rgba c = texts[0]->getColor();
        EXPECT_EQ(c.r, 1.0f);
        EXPECT_EQ(c.g, 0.0f);
        EXPECT_EQ(c.b, 0.0f);
    }
}

TEST_F(PowerupTest, WhileInvulnerableTheBuffIsLostButItsNameStillRises) {
    ship().setBuff(BUFF_INVULNERABLE);
    // Invulnerability starts at 500, so 100 updates leave 400. A timer still at 400 after the
    // pick-up shows that the refused buff did not restart it.
    for (int t = 0; t < 100; ++t) ship().update();
    Powerup p(500, 600);
    {
        ScriptedRandom draw({6554});
        p.applyBuff();
    }
    EXPECT_EQ(ship().getBuff(), BUFF_INVULNERABLE);
    EXPECT_EQ(ship().getBuffTimer(), 400);
    const auto texts = particlesOf<FloatTextParticle>(game->particles);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->getText(), "SPEED");
}

TEST_F(PowerupTest, TheBuffGoesToTheGamesPlayerWhateverWasTouched) {
    Powerup p(500, 600);
    Powerup other(900, 900);
    {
        ScriptedRandom draw({13107});
        // The other party is a second power-up, not the ship, yet the buff still lands on the
        // game's player.
        p.onCollide(other);
    }
    EXPECT_EQ(ship().getBuff(), BUFF_REGEN);
}

TEST_F(PowerupTest, GoingItBurstsIntoARainOfWhiteSparkles) {
    auto p = std::make_unique<Powerup>(800, 900);
    // Moves it off its spawn point: the first update is phase 0, so the fiftieth gives 900 - 80
    // sin(0.49), about 862. A burst placed at the spawn height would miss the 25-unit check below.
    for (int i = 0; i < 50; ++i) p->update();
    // The position has to be read before reset, which destroys the power-up.
    const float x = p->getX();
    const float y = p->getY();
    p.reset();
    const auto rain = particlesOf<Sparkle>(game->particles);
    ASSERT_EQ(rain.size(), 150u);
    EXPECT_EQ(game->particles.getCount(), 150);
    for (const Sparkle* s : rain) {
        EXPECT_LE(std::fabs(s->getX() - x), 50.0f);
        EXPECT_LE(std::fabs(s->getY() - y), 25.0f);
        EXPECT_GT(s->getVy(), 0.0f);  // falling
        EXPECT_FALSE(s->getBounce());
        const ol::Rgba c = s->getColor();
        EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f);
    }

    // Also when its list is cleared.
    game->particles.clearAll();
    // The list owns these raw pointers, and clearUnitList deletes them, giving two bursts of 150.
    game->powerups.push_back(new Powerup(100, 100));
    game->powerups.push_back(new Powerup(200, 200));
    clearUnitList(game->powerups);
    EXPECT_EQ(game->particles.getCount(), 300);
}

// --- in the game's tick ---

TEST_F(PowerupTest, APowerUpTouchingTheShipIsTakenInTheSameTick) {
    ScriptedRandom draws(withBursts({19661}));
    // 40 apart is less than the 25 + 22 at which the boxes merely touch, so they overlap.
    game->powerups.push_back(new Powerup(ship().getX() + 40, ship().getY()));
    game->handlePowerups();
    EXPECT_TRUE(game->powerups.empty());
    EXPECT_EQ(ship().getBuff(), BUFF_X2);
    EXPECT_EQ(particlesOf<Sparkle>(game->particles).size(), 150u);
    EXPECT_EQ(particlesOf<FloatTextParticle>(game->particles).size(), 1u);
    EXPECT_EQ(draws.remaining(), 0u);
}

TEST_F(PowerupTest, APowerUpOutOfReachStays) {
    // Boxes that only touch do not collide: 25 + 22 apart.
    game->powerups.push_back(new Powerup(ship().getX() + 47, ship().getY()));
    game->handlePowerups();
    EXPECT_EQ(game->powerups.size(), 1u);
    EXPECT_EQ(ship().getBuff(), BUFF_NONE);
    // No particles at all means neither a burst nor a rising name.
    EXPECT_EQ(game->particles.getCount(), 0);
}

TEST_F(PowerupTest, OneSpawnedOnTheSideEdgeGoesAtOnceWithoutABuff) {
    // Reaching the edge is enough to be removed: 22 - 22 = 0 on the left and 1978 + 22 = 2000 on
    // the right. At 23 the box starts at 1, so that one stays.
    game->powerups.push_back(new Powerup(22, 1000));
    game->powerups.push_back(new Powerup(1978, 1000));
    game->powerups.push_back(new Powerup(23, 1000));
    game->handlePowerups();
    ASSERT_EQ(game->powerups.size(), 1u);
    EXPECT_EQ(game->powerups.front()->getX(), 23.0f);
    EXPECT_EQ(ship().getBuff(), BUFF_NONE);
    // Two bursts of 150 but no rising name: removal at the edge is not a pick-up.
    EXPECT_EQ(particlesOf<Sparkle>(game->particles).size(), 300u);
    EXPECT_TRUE(particlesOf<FloatTextParticle>(game->particles).empty());
}

TEST_F(PowerupTest, OneNearTheTopGoesWhenItsBobReachesTheEdge) {
    game->powerups.push_back(new Powerup(1000, 100));
    int ticks = 0;
    // The cap of 700 ticks, more than one full bob, keeps the loop finite if the power-up is not
    // removed. Since the first update is phase 0, k = 135 falls around tick 136.
    while (!game->powerups.empty() && ticks < 700) {
        game->handlePowerups();
        ++ticks;
    }
    // Its box reaches y = 0 when 80 sin(0.01 k) >= 78, near k = 135.
    EXPECT_GE(ticks, 130);
    EXPECT_LE(ticks, 140);
    EXPECT_EQ(ship().getBuff(), BUFF_NONE);
}

TEST_F(PowerupTest, TwoTakenInOneTickApplyInListOrder) {
    struct Row {
        int first, second;
        int buff;
        const char* texts[2];
    };
    const Row rows[] = {
        {6554, 13107, BUFF_REGEN, {"SPEED", "REGEN"}},
        // Nothing replaces the invulnerability.
        {26214, 6554, BUFF_INVULNERABLE, {"INVULNERABLE", "SPEED"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.texts[0]);
        endInvulnerability();
        game->particles.clearAll();
        // The script expects the first power-up to be deleted, burst included, before the second
        // draws its buff. Otherwise the second would draw 16384, which maps to REGEN, and the
        // second row's "SPEED" would not appear.
        ScriptedRandom draws(withBursts({r.first, r.second}));
        // Both overlap the ship, one on each side, so list order and not distance decides which
        // applies first.
        game->powerups.push_back(new Powerup(ship().getX() - 10, ship().getY()));
        game->powerups.push_back(new Powerup(ship().getX() + 10, ship().getY()));
        game->handlePowerups();
        EXPECT_TRUE(game->powerups.empty());
        EXPECT_EQ(ship().getBuff(), r.buff);
        const auto texts = particlesOf<FloatTextParticle>(game->particles);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0]->getText(), r.texts[0]);
        EXPECT_EQ(texts[1]->getText(), r.texts[1]);
        EXPECT_EQ(draws.remaining(), 0u);
    }
}

TEST_F(PowerupTest, DoubleScoreDoublesGainsAndPenalties) {
    struct Row {
        int buff;
        float points;
        float gained;
        const char* text;
    };
    const Row rows[] = {{BUFF_NONE, 100, 100, "100"},
                        {BUFF_X2, 100, 200, "200"},
                        {BUFF_X2, -5000, -10000, "-10000"},
                        {BUFF_SPEED, 100, 100, "100"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        game->particles.clearAll();
        ship().setBuff(r.buff);
        // The score carries over from row to row, so the gain is measured as a difference.
        const float before = game->getScore();
        game->addToScore(r.points, 10, 20);
        EXPECT_EQ(game->getScore() - before, r.gained);
        const auto texts = particlesOf<FloatTextParticle>(game->particles);
        ASSERT_FALSE(texts.empty());
        // The text shows the amount after doubling: -5000 under x2 reads "-10000".
        EXPECT_EQ(texts[0]->getText(), r.text);
    }
}

}  // namespace
