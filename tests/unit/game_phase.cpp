// The phase clock: game seconds, phase changes with their sweep, texts and clearing, the bosses
// that stop the clock, the T key's overshoot and the tick counter that outlives a game.
#include <gtest/gtest.h>

#include <allegro.h>

#include <map>
#include <string>
#include <vector>

#include "Game.h"
#include "Input.h"
#include "Random.h"
#include "Utils.h"
#include "game_tick_units.h"

// Lets a test place the sweep, which it otherwise only reads. It stands outside the unnamed
// namespace, where the same name would be a different type.
struct GameTestAccess {
    static void setSweepX(Game& game, int value) { game.sweepX = value; }
};

namespace {

// The encounter lasts exactly as long as this object: the constructor starts it and the destructor
// ends it. The clock therefore resumes when the game destroys the dead boss, not when kill() is
// called.
class TestBoss final : public gt::TestUnit {
public:
    explicit TestBoss(std::string name_) : TestUnit(std::move(name_), 1000, 1000, 20, 100) {
        Game::getIstance()->startBossEncounter();
    }
    ~TestBoss() override { Game::getIstance()->endBossEncounter(); }
};

// Does not own the boss and is not reset when it dies, so it may be used only while the encounter
// is running.
TestBoss* lastBoss = nullptr;
Unit* makeFirstBoss() { return lastBoss = new TestBoss("boss1"); }
Unit* makeSecondBoss() { return lastBoss = new TestBoss("boss2"); }

class Phases : public ::testing::Test {
protected:
    void SetUp() override {
        game = Game::createIstance(Game::Assets::None);
        // The makers let the game's own clock create bosses that a test can recognise by name and
        // kill at will.
        Game::setBossMakers(makeFirstBoss, makeSecondBoss);
        game->initGame();
    }
    // The makers are set through a static function and do not belong to one game, so they are
    // taken back before the next test.
    void TearDown() override { Game::setBossMakers(nullptr, nullptr); }

    // A game second is 100 of these ticks.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) game->updateLogic();
    }
    // The announcements among the text particles (spawner texts are not this clock's).
    std::vector<std::string> announcements() const {
        std::vector<std::string> out;
        for (const std::string& t : gt::texts(game->particles)) {
            // rfind with position 0 looks only at the start of the string, so this is a test for a
            // prefix.
            if (t.rfind("PHASE", 0) == 0 || t.rfind("BOSS", 0) == 0) out.push_back(t);
        }
        return out;
    }
    static int countNamed(const std::list<Unit*>& list, const std::string& prefix) {
        int n = 0;
        for (const Unit* u : list) n += gt::nameOf(*u).rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    // The screen size and the scripted draws are members, so both are in force before SetUp
    // creates the game.
    ScopedScreenSize screen{1024, 768};
    // Every roll of a spawner fails with this draw.
    ScriptedRandom random{{RANDOM_DRAW_MAX}, true};
    Game* game = nullptr;
};

// Runs 340 blocks of one second and notes what each one shows. Two bosses freeze three blocks
// each, which leaves 334 counted seconds.
TEST_F(Phases, ClockTable) {
    // These two must outlive every phase change, which clears the ships and enemy bullets only.
    // They are looked for again after each counted second.
    gt::add(game->playerBullets, "keep", 1500, 500, 4, 1000);
    gt::add(game->powerups, "keepPU", 1800, 1800, 4, 1000);

    std::map<int, std::string> events;
    int frozenBlocks = 0;
    for (int block = 0; block < 340; ++block) {
        // Fresh bait for the clearing: if the block ends with a phase change, both the ship and
        // the bullet must be gone.
        gt::add(game->ships, "m" + std::to_string(block), 1000, 1000);
        gt::add(game->enemyBullets, "e" + std::to_string(block), 1000, 1500);
        // Parks the sweep past the battlefield's edge at 2000, so a 0 at the end of the block
        // means the sweep began in this second.
        GameTestAccess::setSweepX(*game, 2001);
        // Removes old texts, so that the announcements found later were made in this block.
        game->particles.clearAll();
        const int secondsBefore = game->getGameSeconds();
        const int phaseBefore = game->getPhase();
        const long roundsBefore = game->getSpawnRounds();
        const bool bossBefore = game->isBossEncounter();

        ticks(100);

        // Both flags are needed. The block in which a boss arrives and the block in which it dies
        // each count a full second, so they take the normal path below.
        if (bossBefore && game->isBossEncounter()) {
            // Frozen: the second is lost, nothing spawns, the phase stands.
            EXPECT_EQ(game->getGameSeconds(), secondsBefore);
            EXPECT_EQ(game->getSpawnRounds(), roundsBefore);
            EXPECT_EQ(game->getPhase(), phaseBefore);
            EXPECT_EQ(game->getSweepX(), 2001);
            // Kills the boss after its third frozen block; the next block then counts normally.
            if (++frozenBlocks % 3 == 0) lastBoss->kill();  // dies in the next tick
            continue;
        }
        const int second = game->getGameSeconds();
        ASSERT_EQ(second, secondsBefore + 1) << "block " << block;
        EXPECT_EQ(game->getSpawnRounds(), roundsBefore + 1) << "second " << second;
        ASSERT_EQ(countNamed(game->playerBullets, "keep"), 1);
        ASSERT_EQ(countNamed(game->powerups, "keepPU"), 1);

        // The parts are joined in a fixed order, and the table of expected events must follow it.
        std::string e;
        if (game->getSweepX() == 0) e += "sweep;";
        if (game->getPhase() != phaseBefore) e += "phase " + std::to_string(game->getPhase()) + ";";
        if (countNamed(game->ships, "m") == 0 && game->enemyBullets.empty()) e += "cleared;";
        for (const std::string& t : announcements()) e += t + ";";
        // The boss joins the ships after the clearing, so it is the last in the list.
        if (game->isBossEncounter()) e += gt::nameOf(*game->ships.back()) + ";";
        if (!e.empty()) events[second] = e;
    }

    const std::string change = "cleared;";
    // Each sweep begins one second before its phase change. Seconds that show nothing are left out
    // of the map, so an unexpected event fails the comparison too. The last change, at 305, has no
    // text.
    const std::map<int, std::string> want = {
        {2, "sweep;"},     {3, "phase 1;" + change + "PHASE 1;"},
        {29, "sweep;"},    {30, "phase 2;" + change + "PHASE 2;"},
        {59, "sweep;"},    {60, "phase 3;" + change + "PHASE 3;"},
        {89, "sweep;"},    {90, "phase 4;" + change + "PHASE 4;"},
        {119, "sweep;"},   {120, "phase 5;" + change + "PHASE 5;"},
        {139, "sweep;"},   {140, "phase 6;" + change + "PHASE 6;"},
        {159, "sweep;"},   {160, "phase 7;" + change + "PHASE 7;BOSS INCOMING!;boss1;"},
        {164, "sweep;"},   {165, "phase 8;" + change + "PHASE 8;"},
        {199, "sweep;"},   {200, "phase 9;" + change + "PHASE 9;"},
        {249, "sweep;"},   {250, "phase 10;" + change + "PHASE 10;"},
        {299, "sweep;"},   {300, "phase 11;" + change + "PHASE 11;BOSS INCOMING!;boss2;"},
        {304, "sweep;"},   {305, "phase 12;" + change},
    };
    EXPECT_EQ(events, want);
    EXPECT_EQ(frozenBlocks, 6);
    EXPECT_EQ(game->getPhase(), 12);
    EXPECT_EQ(game->getGameSeconds(), 334);
}

TEST_F(Phases, TextsStandAtTheirScreenPositions) {
    ticks(300);
    ASSERT_EQ(game->getPhase(), 1);
    // Proves that this phase change brings one text and nothing else.
    ASSERT_EQ(game->particles.getCount(), 1);
    const auto* text = dynamic_cast<const StaticTextParticle*>(game->particles.getParticles().front().get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getText(), "PHASE 1");
    EXPECT_EQ(text->getX(), 450.0f);
    EXPECT_EQ(text->getY(), 200.0f);
    EXPECT_FLOAT_EQ(text->getFade(), 1.0f / 700.0f);
    EXPECT_EQ(text->getColor().g, 1.0f);
}

TEST_F(Phases, BossTextStandsBelowThePhaseText) {
    // Stops on the very tick that begins the encounter, while the texts are new.
    ticks(100 * 160);
    ASSERT_EQ(game->getPhase(), 7);
    std::vector<std::pair<float, float>> where;
    for (const auto& p : game->particles.getParticles()) {
        if (const auto* t = dynamic_cast<const StaticTextParticle*>(p.get())) {
            if (t->getText() == "BOSS INCOMING!") where.emplace_back(t->getX(), t->getY());
        }
    }
    // Comparing the whole list also proves that the text appears only once.
    EXPECT_EQ(where, (std::vector<std::pair<float, float>>{{370.0f, 250.0f}}));
}

// Each input poll with T held moves the clock on by one second, and the next clock second adds one
// more. The phase changes only when the clock lands exactly on its end second: two polls lead to 3
// and change it, three lead to 4 and miss it.
TEST_F(Phases, TKeyStepsTheClockAndCanSkipAPhaseForGood) {
    // Each row: ticks with T held before the first clock second, then what that second shows.
    struct Row {
        int heldTicks;
        int second;
        bool sweep;
        int phase;
    };
    const Row rows[] = {
        {0, 1, false, 0},
        {1, 2, true, 0},   // lands on the second before the end: the sweep starts
        {2, 3, false, 1},  // lands on the end second: a change without a sweep
        {3, 4, false, 0},  // steps past it: the phase never changes in this game
        {150, 151, false, 0},
    };
    ScriptedInput input;
    for (const Row& row : rows) {
        game->initGame();
        GameTestAccess::setSweepX(*game, 2001);
        input.press(KEY_T);
        for (int i = 0; i < row.heldTicks; ++i) game->getInput();
        input.release(KEY_T);
        // The tick counter carries over from one row's game to the next, so the first second may
        // take fewer than 100 ticks. Waiting for a spawn round finds it in any case.
        const long rounds = game->getSpawnRounds();
        while (game->getSpawnRounds() == rounds) game->updateLogic();
        EXPECT_EQ(game->getGameSeconds(), row.second) << "held " << row.heldTicks;
        EXPECT_EQ(game->getSweepX() == 0, row.sweep) << "held " << row.heldTicks;
        EXPECT_EQ(game->getPhase(), row.phase) << "held " << row.heldTicks;
    }
    // The last game was stepped past second 3: a long run never leaves phase 0.
    ticks(100 * 200);
    EXPECT_EQ(game->getPhase(), 0);
    // The last row ended at second 151, and 200 more follow. No boss stops the clock, because
    // phase 7 is never reached.
    EXPECT_EQ(game->getGameSeconds(), 351);
}

TEST_F(Phases, TickCounterCarriesIntoTheNextGame) {
    // Gives one full second and leaves 50 ticks on the counter; initGame sets the seconds back to
    // 0 but not those ticks.
    ticks(150);
    EXPECT_EQ(game->getGameSeconds(), 1);
    game->initGame();
    EXPECT_EQ(game->getGameSeconds(), 0);
    ticks(49);
    EXPECT_EQ(game->getGameSeconds(), 0);
    ticks(1);  // the first second of this game came after 50 ticks
    EXPECT_EQ(game->getGameSeconds(), 1);
    ticks(100);
    EXPECT_EQ(game->getGameSeconds(), 2);
}

TEST_F(Phases, EncounterStopsTheClockUntilItEnds) {
    ticks(150);
    // Started by hand without a boss, which shows that the encounter flag alone stops the clock.
    game->startBossEncounter();
    const long rounds = game->getSpawnRounds();
    ticks(1000);
    EXPECT_EQ(game->getGameSeconds(), 1);
    EXPECT_EQ(game->getSpawnRounds(), rounds);
    game->endBossEncounter();
    // The counter stood at 50 before the encounter, and 1000 ticks are whole hundreds, so the next
    // second is 50 ticks away.
    ticks(49);
    EXPECT_EQ(game->getGameSeconds(), 1);
    ticks(1);
    EXPECT_EQ(game->getGameSeconds(), 2);
    EXPECT_EQ(game->getSpawnRounds(), rounds + 1);
}

}  // namespace
