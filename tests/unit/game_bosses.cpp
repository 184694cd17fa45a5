// The superball boss, and the bosses' arrival with the phase clock: the encounter that freezes
// the clock while a boss lives, volleys and their reversals, hit points, contact and score.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Bosses.h"
#include "Bullets.h"
#include "Game.h"
#include "Random.h"
#include "Utils.h"
#include "game_tick_units.h"

namespace {

template <class T>
std::vector<T*> ofKind(const std::list<Unit*>& list) {
    std::vector<T*> out;
    for (Unit* u : list) {
        if (auto* t = dynamic_cast<T*>(u)) out.push_back(t);
    }
    return out;
}

bool hasText(const ParticleBox& box, const std::string& text) {
    for (const std::string& t : gt::texts(box)) {
        if (t == text) return true;
    }
    return false;
}

// The angle of b seen from (x, y), in -pi..pi.
float angleFrom(float x, float y, const Unit& b) { return getLineAngle(x, y, b.getX(), b.getY()); }

float wrapAngle(float a) {
    while (a > PI_F) a -= TWO_PI_F;
    while (a <= -PI_F) a += TWO_PI_F;
    return a;
}

class Bosses : public ::testing::Test {
protected:
    void SetUp() override {
        game = gt::freshWorld();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) game->updateLogic();
    }
    // Ticks until the phase reaches the given one (a phase change comes with a game second).
    void runToPhase(int wanted) {
        for (int i = 0; i < 40000 && game->getPhase() < wanted; ++i) game->updateLogic();
        ASSERT_EQ(game->getPhase(), wanted);
    }
    SuperballBoss* addSuperball() {
        auto* boss = new SuperballBoss();
        game->ships.push_back(boss);
        return boss;
    }

    ScopedScreenSize screen{1024, 768};
    Game* game = nullptr;
};

TEST_F(Bosses, SuperballArrivesWithPhaseSevenAndHoldsTheClockUntilItDies) {
    // Every roll of the spawner fails with this draw.
    ScriptedRandom random{{RANDOM_DRAW_MAX}, true};
    runToPhase(7);
    ASSERT_EQ(game->getGameSeconds(), 160);
    ASSERT_EQ(game->ships.size(), 1u);
    SuperballBoss* const boss = ofKind<SuperballBoss>(game->ships).at(0);
    EXPECT_TRUE(game->isBossEncounter());
    EXPECT_TRUE(hasText(game->particles, "BOSS INCOMING!"));

    // Ten seconds of ticks: the clock stands, nothing spawns.
    const long rounds = game->getSpawnRounds();
    ticks(1000);
    EXPECT_EQ(game->getGameSeconds(), 160);
    EXPECT_EQ(game->getPhase(), 7);
    EXPECT_EQ(game->getSpawnRounds(), rounds);
    ASSERT_FALSE(boss->isDead());

    // Dead without a projectile: removed in the next tick, unscored, and the encounter ends.
    const float score = game->getScore();
    boss->modifyHp(-SuperballBoss::HIT_POINTS);
    ticks(1);
    EXPECT_TRUE(ofKind<SuperballBoss>(game->ships).empty());
    EXPECT_FALSE(game->isBossEncounter());
    EXPECT_EQ(game->getScore(), score);

    // The clock runs again: phase 8 begins five game seconds after the boss is gone.
    for (int i = 0; i < 600 && game->getGameSeconds() < 165; ++i) game->updateLogic();
    EXPECT_EQ(game->getGameSeconds(), 165);
    EXPECT_EQ(game->getPhase(), 8);
}

TEST_F(Bosses, SuperballVolleysEveryThirtyOneUpdatesAndReverses) {
    // The reversal delays: 800, then 1000, then 800.
    ScriptedRandom random{{0, RANDOM_DRAW_MAX, 0}};
    SuperballBoss* const boss = addSuperball();
    EXPECT_EQ(boss->getVolleyStep(), 0.15f);

    std::vector<int> volleyUpdates;
    std::vector<float> volleyAngles;
    std::vector<float> stepAfter;
    for (int update = 1; update <= 1803; ++update) {
        const size_t before = game->enemyBullets.size();
        boss->update();
        stepAfter.push_back(boss->getVolleyStep());
        const size_t added = game->enemyBullets.size() - before;
        if (added == 0) continue;
        ASSERT_EQ(added, 3u) << "update " << update;
        volleyUpdates.push_back(update);

        // Three cross bullets 2pi/3 apart, 64 units out from the boss along their own angle.
        auto it = std::prev(game->enemyBullets.end(), 3);
        const float first = angleFrom(boss->getX(), boss->getY(), **it);
        volleyAngles.push_back(first);
        for (int i = 0; i < 3; ++i, ++it) {
            const Unit& b = **it;
            ASSERT_NE(dynamic_cast<const CrossBullet*>(&b), nullptr);
            EXPECT_NEAR(getPointsDistance(boss->getX(), boss->getY(), b.getX(), b.getY()), 64.0f,
                        1e-3f);
            EXPECT_NEAR(wrapAngle(angleFrom(boss->getX(), boss->getY(), b) - first),
                        wrapAngle(static_cast<float>(i) * TWO_PI_F / 3.0f), 1e-4f)
                << "update " << update << " bullet " << i;
        }
    }

    // The first update puts the boss at (1064, 1000) and fires at once; then every 31 updates.
    ASSERT_GE(volleyUpdates.size(), 5u);
    for (size_t k = 0; k < volleyUpdates.size(); ++k) EXPECT_EQ(volleyUpdates[k], 1 + 31 * int(k));
    // The first update reverses the step already: 0, 0.15, 0, -0.15, -0.30 ...
    const std::vector<float> firstAngles = {0.0f, 0.15f, 0.0f, -0.15f, -0.30f};
    for (size_t k = 0; k < firstAngles.size(); ++k) {
        EXPECT_NEAR(volleyAngles[k], firstAngles[k], 1e-4f) << "volley " << k;
    }
    // The next reversal comes 801 updates after the first (delay 800), the one after 1001 later.
    for (int update = 1; update <= 1803; ++update) {
        const float want = update < 802 ? -0.15f : update < 1803 ? 0.15f : -0.15f;
        ASSERT_EQ(stepAfter[update - 1], want) << "update " << update;
    }
    EXPECT_EQ(boss->getReverseTimer(), 800);
    // The volley of update 807 is the first after the reversal: the angles climb again.
    ASSERT_EQ(volleyUpdates[26], 807);
    EXPECT_NEAR(wrapAngle(volleyAngles[26] - volleyAngles[25]), -0.15f, 1e-4f);
    EXPECT_NEAR(wrapAngle(volleyAngles[27] - volleyAngles[26]), 0.15f, 1e-4f);
}

TEST_F(Bosses, SuperballStartsOnItsOrbit) {
    ScriptedRandom random{{0}};
    SuperballBoss* const boss = addSuperball();
    EXPECT_EQ(boss->getX(), 1000.0f);
    EXPECT_EQ(boss->getY(), 1000.0f);
    boss->update();
    EXPECT_FLOAT_EQ(boss->getX(), 1064.0f);
    EXPECT_FLOAT_EQ(boss->getY(), 1000.0f);
    // Counter-clockwise on screen: the next step goes up.
    boss->update();
    EXPECT_LT(boss->getY(), 1000.0f);
    EXPECT_NEAR(getPointsDistance(1000.0f, 1000.0f, boss->getX(), boss->getY()), 64.0f, 1e-3f);
}

TEST_F(Bosses, SuperballHitPointsContactAndScore) {
    ScriptedRandom random{{16384}, true};
    SuperballBoss* const boss = addSuperball();
    EXPECT_EQ(boss->getHp(), 10000.0f);
    EXPECT_EQ(boss->getMaxHp(), 10000.0f);
    EXPECT_EQ(boss->getScore(), 5000.0f);
    EXPECT_TRUE(boss->isTargettable());
    EXPECT_TRUE(boss->canBeHealed());
    const CollisionBox box = boss->getCollisionBox();
    EXPECT_EQ(box.x1, 936.0f);
    EXPECT_EQ(box.y1, 936.0f);
    EXPECT_EQ(box.x2, 1064.0f);
    EXPECT_EQ(box.y2, 1064.0f);
    const ol::Rgba c = boss->getColor();
    EXPECT_EQ(c.r, 0.8f);
    EXPECT_EQ(c.g, 0.04f);
    EXPECT_EQ(c.b, 0.7f);
    EXPECT_EQ(c.a, 1.0f);

    // Damage takes hit points (clamped by the base rule).
    boss->modifyHp(-250.0f);
    EXPECT_EQ(boss->getHp(), 9750.0f);
    boss->modifyHp(1000.0f);
    EXPECT_EQ(boss->getHp(), 10000.0f);

    // The common contact rule: 3 from what it touches, and a burst in its colour at its centre.
    const float playerHp = game->player.getHp();
    boss->onCollide(game->player);
    EXPECT_FLOAT_EQ(game->player.getHp(), playerHp - 3.0f);
    ASSERT_GT(game->particles.getCount(), 0);
    for (const auto& p : game->particles.getParticles()) {
        EXPECT_EQ(p->getColor().r, 0.8f);
        EXPECT_NEAR(p->getX(), 1000.0f, 3.01f);
    }

    // A player projectile that kills it scores 5000 and ends the encounter.
    game->particles.clearAll();
    gt::TestUnit* shot = gt::add(game->playerBullets, "shot", 1064, 1000, 5, 1);
    shot->damage = 20000.0f;
    game->updateLogic();
    EXPECT_TRUE(ofKind<SuperballBoss>(game->ships).empty());
    EXPECT_EQ(game->getScore(), 5000.0f);
    EXPECT_TRUE(hasText(game->particles, "5000"));
    EXPECT_FALSE(game->isBossEncounter());
}

// Every path that deletes the boss ends its encounter.
TEST_F(Bosses, SuperballDeletedAnyWayEndsTheEncounter) {
    ScriptedRandom random{{16384}, true};
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"clear the ships", [&] { clearUnitList(game->ships); }},
        {"debug wipe", [&] {
             game->particles.clearAll();
             game->clearAll();
         }},
        {"new run", [&] { game->initGame(); }},
        {"left behind by a walk", [&] { deleteUnitAt(game->ships, game->ships.begin()); }},
    };
    const int units = Unit::getNumIstances();
    for (const auto& way : ways) {
        addSuperball();
        ASSERT_TRUE(game->isBossEncounter()) << way.first;
        way.second();
        EXPECT_FALSE(game->isBossEncounter()) << way.first;
        EXPECT_TRUE(game->ships.empty()) << way.first;
        EXPECT_EQ(Unit::getNumIstances(), units) << way.first;
    }
}

}  // namespace
