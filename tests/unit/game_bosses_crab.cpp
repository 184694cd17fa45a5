// The crab boss: its core, its four tentacles, which one may be hurt, the leash on the player's
// ship, the tentacles' fire, the end of the encounter, and deletion in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

#include "Bosses.h"
#include "Bullets.h"
#include "Game.h"
#include "Logger.h"
#include "Particle.h"
#include "Random.h"
#include "Utils.h"
#include "game_tick_units.h"

extern Logger myLog;

namespace {

// The draw that picks each slot of the core's choice.
constexpr int SLOT0 = 0;
constexpr int SLOT1 = 8192;
constexpr int SLOT2 = 16384;
constexpr int SLOT3 = 24576;

template <class T>
std::vector<T*> ofKind(const std::list<Unit*>& list) {
    std::vector<T*> out;
    for (Unit* u : list) {
        if (auto* t = dynamic_cast<T*>(u)) out.push_back(t);
    }
    return out;
}

class Crab : public ::testing::Test {
protected:
    void SetUp() override {
        game = gt::freshWorld();
    }
    CrabBoss* addCrab() {
        auto* core = new CrabBoss();
        game->ships.push_back(core);
        return core;
    }
    std::array<CrabBossTentacle*, 4> tentaclesOf(const CrabBoss& core) const {
        std::array<CrabBossTentacle*, 4> out{};
        for (int i = 0; i < 4; ++i) out[i] = core.getTentacle(i);
        return out;
    }
    // Deletes a unit of the ships list the way the game's walks do.
    void deleteShip(Unit* unit) {
        const auto it = std::find(game->ships.begin(), game->ships.end(), unit);
        ASSERT_NE(it, game->ships.end());
        deleteUnitAt(game->ships, it);
    }
    // Which slots are vulnerable, as a string such as "0100".
    static std::string vulnerable(const CrabBoss& core) {
        std::string out;
        for (int i = 0; i < 4; ++i) {
            const CrabBossTentacle* t = core.getTentacle(i);
            out += t == nullptr ? '-' : t->isImmune() ? '0' : '1';
        }
        return out;
    }
    std::vector<const FloatTextParticle*> floatingTexts() const {
        std::vector<const FloatTextParticle*> out;
        for (const auto& p : game->particles.getParticles()) {
            if (auto* f = dynamic_cast<const FloatTextParticle*>(p.get())) out.push_back(f);
        }
        return out;
    }

    ScopedScreenSize screen{1024, 768};
    Game* game = nullptr;
};

TEST_F(Crab, CoreBuildsFourTentaclesThatPrecedeIt) {
    const int units = Unit::getNumIstances();
    CrabBoss* const core = addCrab();
    EXPECT_EQ(Unit::getNumIstances(), units + 5);
    EXPECT_TRUE(game->isBossEncounter());

    // In ships: tentacles 0 to 3, then the core.
    ASSERT_EQ(game->ships.size(), 5u);
    EXPECT_EQ(game->ships.back(), core);
    const float where[4][2] = {{550, 750}, {1250, 750}, {1250, 1250}, {550, 1250}};
    int i = 0;
    for (auto it = game->ships.begin(); i < 4; ++it, ++i) {
        auto* t = dynamic_cast<CrabBossTentacle*>(*it);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t, core->getTentacle(i));
        EXPECT_EQ(t->getTentacleIndex(), i);
        EXPECT_EQ(t->getBoss(), core);
        EXPECT_EQ(t->getX(), where[i][0]);
        EXPECT_EQ(t->getY(), where[i][1]);
        // Just beyond the leash.
        const float d = getPointsDistance(900, 1000, t->getX(), t->getY());
        EXPECT_GT(d, 430.0f);
        EXPECT_LT(d, 430.2f);
        EXPECT_EQ(t->getHp(), 5000.0f);
        EXPECT_EQ(t->getMaxHp(), 5000.0f);
        EXPECT_EQ(t->getScore(), 1000.0f);
        EXPECT_TRUE(t->isTargettable());
        const CollisionBox box = t->getCollisionBox();
        EXPECT_EQ(box.x2 - box.x1, 128.0f);
        EXPECT_EQ(box.y2 - box.y1, 128.0f);
        EXPECT_EQ(t->getColor().r, 0.6f);
        EXPECT_EQ(t->getColor().g, 0.01f);
        EXPECT_EQ(t->getColor().b, 0.3f);
    }
    EXPECT_EQ(core->getNumTentacles(), 4);
    EXPECT_EQ(core->getTentacle(4), nullptr);
    EXPECT_EQ(core->getTentacle(-1), nullptr);

    // The core: one hit point that nothing takes, a point for a box, never a target.
    EXPECT_EQ(core->getX(), 900.0f);
    EXPECT_EQ(core->getY(), 1000.0f);
    EXPECT_EQ(core->getHp(), 1.0f);
    core->modifyHp(-1000.0f);
    EXPECT_EQ(core->getHp(), 1.0f);
    EXPECT_FALSE(core->isTargettable());
    EXPECT_EQ(core->getScore(), 7500.0f);
    const CollisionBox box = core->getCollisionBox();
    EXPECT_EQ(box.x1, 900.0f);
    EXPECT_EQ(box.x2, 900.0f);
    EXPECT_EQ(box.y1, 1000.0f);
    EXPECT_EQ(box.y2, 1000.0f);
    EXPECT_TRUE(core->isInsideBattlefield());
    EXPECT_EQ(core->getColor().r, 0.1f);
    EXPECT_EQ(core->getColor().g, 0.08f);
    EXPECT_EQ(core->getColor().b, 0.3f);
    // Touching it does nothing on either side.
    const float playerHp = game->player.getHp();
    core->onCollide(game->player);
    game->player.onCollide(*core);
    EXPECT_EQ(game->player.getHp(), playerHp);
    EXPECT_EQ(core->getHp(), 1.0f);
    EXPECT_EQ(game->particles.getCount(), 0);
}

TEST_F(Crab, OneTentacleIsVulnerableTheOthersAnswerImmune) {
    ScriptedRandom random{{SLOT1}};
    CrabBoss* const core = addCrab();
    core->update();
    EXPECT_EQ(vulnerable(*core), "0100");

    // A change of either sign on an immune tentacle changes nothing and shows "IMMUNE" in red
    // at (x - 30, y); the vulnerable one takes it.
    const auto t = tentaclesOf(*core);
    for (CrabBossTentacle* tentacle : t) tentacle->modifyHp(-100.0f);
    t[0]->modifyHp(+50.0f);
    EXPECT_EQ(t[0]->getHp(), 5000.0f);
    EXPECT_EQ(t[1]->getHp(), 4900.0f);
    EXPECT_EQ(t[2]->getHp(), 5000.0f);
    EXPECT_EQ(t[3]->getHp(), 5000.0f);
    const auto texts = floatingTexts();
    ASSERT_EQ(texts.size(), 4u);
    const CrabBossTentacle* const at[4] = {t[0], t[2], t[3], t[0]};
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i]->getText(), "IMMUNE");
        EXPECT_FLOAT_EQ(texts[i]->getX(), at[i]->getX() - 30.0f);
        EXPECT_FLOAT_EQ(texts[i]->getY(), at[i]->getY());
        EXPECT_EQ(texts[i]->getColor().r, 1.0f);
        EXPECT_EQ(texts[i]->getColor().g, 0.0f);
        EXPECT_EQ(texts[i]->getFade(), 0.01f);
    }
    // The vulnerable tentacle's hit points keep to 0..max.
    t[1]->modifyHp(+1000.0f);
    EXPECT_EQ(t[1]->getHp(), 5000.0f);
    t[1]->modifyHp(-9000.0f);
    EXPECT_EQ(t[1]->getHp(), 0.0f);
    EXPECT_TRUE(t[1]->isDead());
}

// The core's draw over the slots: one draw spread evenly over 0..3, drawn again while it
// names an empty slot.
TEST_F(Crab, SlotDrawTable) {
    struct Case {
        std::vector<int> removed;
        std::vector<int> draws;
        bool cycle;
        const char* want;
        size_t consumed;
    };
    const std::vector<Case> cases = {
        {{}, {SLOT0}, false, "1000", 1},
        {{}, {SLOT1 - 1}, false, "1000", 1},
        {{}, {SLOT1}, false, "0100", 1},
        {{}, {SLOT2}, false, "0010", 1},
        {{}, {SLOT3 - 1}, false, "0010", 1},
        {{}, {SLOT3}, false, "0001", 1},
        {{}, {RANDOM_DRAW_MAX}, false, "0001", 1},
        {{2}, {SLOT2, SLOT1}, false, "01-0", 2},
        {{0, 1, 2}, {SLOT0, SLOT1, SLOT2, SLOT3}, false, "---1", 4},
        {{3}, {RANDOM_DRAW_MAX, RANDOM_DRAW_MAX, SLOT0}, false, "100-", 3},
        // A source that only ever names an empty slot cannot hang the game: after 64 draws
        // the first present slot from there is taken.
        {{0}, {SLOT0}, true, "-100", 64},
        {{3, 0}, {SLOT3}, true, "-10-", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        CrabBoss* const core = addCrab();
        for (int slot : c.removed) deleteShip(core->getTentacle(slot));
        {
            ScriptedRandom random{c.draws, c.cycle};
            core->update();
            EXPECT_EQ(vulnerable(*core), c.want);
            EXPECT_EQ(random.consumed(), c.consumed);
        }
        clearUnitList(game->ships);
        EXPECT_FALSE(game->isBossEncounter());
    }
}

TEST_F(Crab, SwitchActsInTheFirstUpdateThenEveryFiveHundredAndOne) {
    ScriptedRandom random{{SLOT0, SLOT1, SLOT2}};
    CrabBoss* const core = addCrab();
    std::vector<std::pair<int, std::string>> changes;
    std::string last = "0000";
    for (int update = 1; update <= 1003; ++update) {
        // The vulnerable tentacle goes: no other becomes vulnerable until the next switch.
        if (update == 100) deleteShip(core->getTentacle(0));
        core->update();
        const std::string now = vulnerable(*core);
        if (now != last) changes.emplace_back(update, now);
        last = now;
    }
    const std::vector<std::pair<int, std::string>> want = {
        {1, "1000"}, {100, "-000"}, {502, "-100"}, {1003, "-010"}};
    EXPECT_EQ(changes, want);
    EXPECT_EQ(core->getSwitchTimer(), 500);
    EXPECT_EQ(random.consumed(), 3u);
}

TEST_F(Crab, LeashPutsAStrayPlayerOnTheCore) {
    struct Case {
        float x, y;
        bool moved;
    };
    const Case cases[] = {
        {900, 1431, true}, {900, 1430, false}, {470, 1000, false}, {469, 1000, true},
        {1300, 1300, true}, {1200, 1300, false}, {400, 300, true},
    };
    ScriptedRandom random{{SLOT0}, true};
    CrabBoss* const core = addCrab();
    for (const Case& c : cases) {
        game->player.setX(c.x);
        game->player.setY(c.y);
        core->update();
        EXPECT_EQ(game->player.getX(), c.moved ? 900.0f : c.x) << c.x << ", " << c.y;
        EXPECT_EQ(game->player.getY(), c.moved ? 1000.0f : c.y) << c.x << ", " << c.y;
    }
}

TEST_F(Crab, TentacleFiresPairsAtThePlayerAtRandomIntervals) {
    // Shot delays: 300, then 1500.
    ScriptedRandom random{{0, RANDOM_DRAW_MAX, 0}};
    CrabBoss* const core = addCrab();
    CrabBossTentacle* const t = core->getTentacle(0);  // at (550, 750)
    game->player.setX(550.0f);
    game->player.setY(300.0f);  // straight up the screen

    std::vector<int> shots;
    for (int update = 1; update <= 1803; ++update) {
        const size_t before = game->enemyBullets.size();
        t->update();
        const size_t added = game->enemyBullets.size() - before;
        if (added == 0) continue;
        ASSERT_EQ(added, 2u);
        shots.push_back(update);
        if (update > 1) continue;
        EXPECT_FLOAT_EQ(t->getAimAngle(), HALF_PI_F);
        // Side by side, 20 apart across the line of fire, 64 out toward the player.
        const Unit* a = *std::prev(game->enemyBullets.end(), 2);
        const Unit* b = game->enemyBullets.back();
        ASSERT_NE(dynamic_cast<const CrabBossBullet*>(a), nullptr);
        ASSERT_NE(dynamic_cast<const CrabBossBullet*>(b), nullptr);
        EXPECT_NEAR(a->getX(), 560.0f, 1e-3f);
        EXPECT_NEAR(b->getX(), 540.0f, 1e-3f);
        EXPECT_NEAR(a->getY(), 686.0f, 1e-3f);
        EXPECT_NEAR(b->getY(), 686.0f, 1e-3f);
    }
    EXPECT_EQ(shots, (std::vector<int>{1, 302, 1803}));
    EXPECT_EQ(random.consumed(), 3u);

    // The aim follows the player's ship every update.
    game->player.setX(1000.0f);
    game->player.setY(750.0f);
    t->update();
    EXPECT_FLOAT_EQ(t->getAimAngle(), 0.0f);
}

// In the game's tick: a shot at an immune tentacle is used up for nothing; the vulnerable one
// is hurt; the contact of the player's ship with an immune tentacle answers "IMMUNE".
TEST_F(Crab, ProjectilesAgainstImmuneAndVulnerableTentacles) {
    ScriptedRandom random{{SLOT2}, true};
    CrabBoss* const core = addCrab();
    game->updateLogic();
    ASSERT_EQ(vulnerable(*core), "0010");
    // The ship strayed beyond 430 units and was put on the core.
    EXPECT_EQ(game->player.getX(), 900.0f);
    EXPECT_EQ(game->player.getY(), 1000.0f);
    game->particles.clearAll();

    const auto t = tentaclesOf(*core);
    gt::TestUnit* atImmune = gt::add(game->playerBullets, "atImmune", 550, 750, 5, 3);
    atImmune->damage = 100.0f;
    gt::TestUnit* atVulnerable = gt::add(game->playerBullets, "atVulnerable", 1250, 1250, 5, 3);
    atVulnerable->damage = 100.0f;
    game->updateLogic();

    EXPECT_EQ(t[0]->getHp(), 5000.0f);
    EXPECT_EQ(t[2]->getHp(), 4900.0f);
    // Both shots were used up by the tentacles' contact (3 hit points each).
    EXPECT_EQ(gt::countNamed("delete atImmune"), 1);
    EXPECT_EQ(gt::countNamed("delete atVulnerable"), 1);
    EXPECT_TRUE(game->playerBullets.empty());
    int immune = 0;
    for (const FloatTextParticle* f : floatingTexts()) immune += f->getText() == "IMMUNE" ? 1 : 0;
    EXPECT_EQ(immune, 1);
    EXPECT_EQ(game->getScore(), 0.0f);
    EXPECT_FALSE(gt::hasFault()) << gt::faults();
}

// All four tentacles shot down: 4000 points, none for the core, and the encounter ends in the
// tick after the last one falls.
TEST_F(Crab, ShootingEveryTentacleEndsTheEncounter) {
    ScriptedRandom random{{SLOT0}, true};
    CrabBoss* const core = addCrab();
    game->updateLogic();
    for (int i = 0; i < 4; ++i) core->getTentacle(i)->setImmune(false);
    const float where[4][2] = {{550, 750}, {1250, 750}, {1250, 1250}, {550, 1250}};
    for (const auto& w : where) gt::add(game->playerBullets, "shot", w[0], w[1], 5, 3)->damage = 5000;

    game->updateLogic();
    EXPECT_EQ(game->getScore(), 4000.0f);
    ASSERT_EQ(game->ships.size(), 1u);
    EXPECT_EQ(game->ships.front(), core);
    EXPECT_EQ(core->getNumTentacles(), 0);
    EXPECT_TRUE(game->isBossEncounter());
    EXPECT_FALSE(core->isDead());

    game->updateLogic();
    EXPECT_TRUE(game->ships.empty());
    EXPECT_FALSE(game->isBossEncounter());
    EXPECT_EQ(game->getScore(), 4000.0f);
    EXPECT_FALSE(gt::hasFault()) << gt::faults();
}

TEST_F(Crab, ArrivesWithPhaseElevenAndHoldsTheClock) {
    // Every roll of the spawner fails with this draw (it also picks slot 3).
    ScriptedRandom random{{RANDOM_DRAW_MAX}, true};
    for (int i = 0; i < 40000 && game->getPhase() < 11; ++i) {
        game->updateLogic();
        // The first boss is taken away as soon as it comes.
        for (SuperballBoss* s : ofKind<SuperballBoss>(game->ships)) s->modifyHp(-20000.0f);
    }
    ASSERT_EQ(game->getPhase(), 11);
    ASSERT_EQ(game->getGameSeconds(), 300);
    EXPECT_TRUE(game->isBossEncounter());
    ASSERT_EQ(game->ships.size(), 5u);
    const std::vector<CrabBoss*> cores = ofKind<CrabBoss>(game->ships);
    ASSERT_EQ(cores.size(), 1u);
    EXPECT_EQ(game->ships.back(), cores[0]);
    EXPECT_EQ(ofKind<CrabBossTentacle>(game->ships).size(), 4u);

    game->updateLogic();
    game->updateLogic();
    for (int i = 0; i < 1000; ++i) game->updateLogic();
    EXPECT_EQ(game->getGameSeconds(), 300);
    EXPECT_EQ(game->getPhase(), 11);

    // The tentacles go (as a phase change or a wipe would take them): the core dies in its
    // next update and the clock runs again, phase 12 five seconds later.
    for (CrabBossTentacle* t : ofKind<CrabBossTentacle>(game->ships)) deleteShip(t);
    EXPECT_TRUE(game->isBossEncounter());
    game->updateLogic();
    EXPECT_FALSE(game->isBossEncounter());
    EXPECT_TRUE(ofKind<CrabBoss>(game->ships).empty());
    for (int i = 0; i < 600 && game->getGameSeconds() < 305; ++i) game->updateLogic();
    EXPECT_EQ(game->getPhase(), 12);
}

// The vulnerable tentacle bursts in every drawn frame, in its colour at its centre; the others
// and the core add nothing. (Without a screen the sprite blits reach no OpenGL context and draw
// nothing.)
TEST_F(Crab, VulnerableTentacleBurstsInEveryDrawnFrame) {
    ScriptedRandom random{{SLOT3}, true};
    CrabBoss* const core = addCrab();
    for (int i = 0; i < 4; ++i) core->getTentacle(i)->draw();
    EXPECT_EQ(game->particles.getCount(), 0) << "none is vulnerable before the core's update";
    core->update();
    for (int frame = 0; frame < 2; ++frame) {
        for (int i = 0; i < 4; ++i) core->getTentacle(i)->draw();
        core->draw();
    }
    ASSERT_EQ(game->particles.getCount(), 200);
    for (const auto& p : game->particles.getParticles()) {
        EXPECT_NEAR(p->getX(), 550.0f, 3.01f);
        EXPECT_NEAR(p->getY(), 1250.0f, 3.01f);
        EXPECT_EQ(p->getColor().r, 0.6f);
    }
}

// Deleting the core and its tentacles in each of the 120 orders: slots are cleared while the
// core lives, a tentacle that outlives its core touches nothing freed, and the encounter ends
// with the core. AddressSanitizer checks every access.
TEST_F(Crab, DeletionInEveryOrder) {
    const int units = Unit::getNumIstances();
    std::array<int, 5> order = {0, 1, 2, 3, 4};  // 4 is the core
    int orders = 0;
    do {
        SCOPED_TRACE(::testing::PrintToString(order));
        CrabBoss* const core = addCrab();
        std::array<Unit*, 5> parts{};
        for (int i = 0; i < 4; ++i) parts[i] = core->getTentacle(i);
        parts[4] = core;
        bool coreAlive = true;
        std::array<bool, 4> gone{};
        for (int k : order) {
            deleteShip(parts[k]);
            if (k == 4) {
                coreAlive = false;
                EXPECT_FALSE(game->isBossEncounter());
                continue;
            }
            gone[k] = true;
            EXPECT_EQ(game->isBossEncounter(), coreAlive);
            if (!coreAlive) continue;
            int left = 0;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(core->getTentacle(i) == nullptr, gone[i]);
                left += gone[i] ? 0 : 1;
            }
            EXPECT_EQ(core->getNumTentacles(), left);
        }
        EXPECT_TRUE(game->ships.empty());
        EXPECT_EQ(Unit::getNumIstances(), units);
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 120);
}

// A tentacle left without its core goes on with the game's rules and is deleted cleanly later.
TEST_F(Crab, TentacleOutlivingItsCore) {
    ScriptedRandom random{{SLOT1}, true};
    CrabBoss* const core = addCrab();
    core->update();
    CrabBossTentacle* const t1 = core->getTentacle(1);
    deleteShip(core);
    EXPECT_EQ(t1->getBoss(), nullptr);
    EXPECT_FALSE(game->isBossEncounter());
    for (int i = 0; i < 10; ++i) game->updateLogic();
    t1->modifyHp(-10.0f);
    EXPECT_EQ(t1->getHp(), 4990.0f);
    // The debug wipe deletes what is left.
    game->particles.clearAll();
    game->clearAll();
    EXPECT_TRUE(game->ships.empty());
}

// The process exit deletes the game with a boss still in it (every path that deletes a unit
// runs its rules): the tentacles go first, then the core, with nothing freed touched.
TEST_F(Crab, ExitWithTheBossAlive) {
    const olt::ProcessResult result = olt::RunInChild([this] {
        myLog.open("log.txt");
        ScriptedRandom random{{SLOT2}, true};
        addCrab();
        for (int i = 0; i < 50; ++i) game->updateLogic();
        game->ships.push_back(new SuperballBoss());
        setRandomSource(nullptr);
        std::exit(0);
    });
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(result.signal, 0) << result.output;
    EXPECT_EQ(result.output.find("Sanitizer"), std::string::npos) << result.output;
    const std::string log = olt::ReadFile("log.txt");
    EXPECT_NE(log.find("Closing game..."), std::string::npos) << log;
}

}  // namespace
