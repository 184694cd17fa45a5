// The game object's life: its values before the first run, the reset of a run, the clearing of
// units, and its end at process exit, also after a failed load.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Game.h"
#include "Main.h"
#include "Random.h"
#include "TestSupport.h"
#include "Utils.h"
#include "game_tick_units.h"

namespace {

// The log's entries without their time tags; the creation line and the empty line after it
// are left out, the closing line is cut after its fixed words.
std::vector<std::string> logEntries() {
    std::vector<std::string> out;
    const std::vector<std::string> lines = olt::ReadLines("log.txt");
    // A log of two lines or fewer gives an empty list, so a comparison with the wanted entries
    // fails instead of reading past the end.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // With position 0 the search can match only at the start of the line. The date after these
        // words differs from run to run, so the entry is cut before it.
        if (l.rfind("Log successfully closed on ", 0) == 0) {
            out.push_back("Log successfully closed on ");
        } else if (l.size() >= 11 && l[0] == '[' && l[9] == ']') {
            // A time tag is "[", eight characters and "]", then one blank: the bracket at index 9
            // closes it and the text starts at 11. The size is tested first, so that both indexes
            // exist and substr(11) cannot throw; a line of just 11 characters gives an empty
            // entry.
            out.push_back(l.substr(11));
        } else {
            // A line with no tag, such as the empty one in exitLines, is kept whole.
            out.push_back(l);
        }
    }
    return out;
}

// The log lines of a load in which the first `loaded` sprites succeed and the next one fails. With
// 4 there are five lines: indexes 0 to 3 loaded, index 4 not, and nothing after it. With loaded
// equal to the number of names there is no failure line.
std::vector<std::string> spriteLines(const std::vector<std::string>& names, std::size_t loaded) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size() && i <= loaded; ++i) {
        out.push_back("Gfx\\" + names[i] +
                      (i < loaded ? " was loaded successfull!" : " couldn't be loaded ! Aborting..."));
    }
    return out;
}

// The order is part of what is checked. "BH.png" stands at index 4, the count the missing-sprite
// test passes to spriteLines: moving it here means changing that number too.
const std::vector<std::string> loadOrder = {
    "Asteroid.png", "Playership.png", "Mothership.png", "Child.png", "BH.png",
    "steelbox.png", "Healbot.png", "snake.png", "crosshair.png", "crossbullet.png",
    "superball.png", "tentacle.png", "powerup.png"};

// What the end of the process adds to the log, the same after a good run and after a failed load.
const std::vector<std::string> exitLines = {
    "Starting smartGameCleaner", "Unit istances left = 0", "Particles istances left = 0",
    "Closing game...", "", "Log successfully closed on "};

// Takes its first list by value, so the shared constants stay as they are and calls can be nested.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Fixes the screen size and every random draw for as long as a test runs, so that positions and
// counts come out the same each time.
class GameObject : public ::testing::Test {
protected:
    ScopedScreenSize screen{1024, 768};
    ScriptedRandom random{{16384}, true};
};

// No initGame() comes first: these are the values that creating the game gives by itself.
TEST_F(GameObject, StartsWithTheValuesOfANewRun) {
    Game* const game = Game::createIstance(Game::Assets::None);
    EXPECT_EQ(game->getCameraX(), 0.0f);
    EXPECT_EQ(game->getCameraY(), 0.0f);
    EXPECT_EQ(game->getShakeAmplitude(), 0);
    EXPECT_EQ(game->getShakesLeft(), 0);
    EXPECT_FALSE(game->isEnded());
    EXPECT_EQ(game->getScore(), 0.0f);
    EXPECT_EQ(game->getGameSeconds(), 0);
    EXPECT_EQ(game->getPhase(), 0);
    EXPECT_FALSE(game->isBossEncounter());
    EXPECT_EQ(game->getSweepX(), 2001);
    EXPECT_EQ(game->player.getX(), 400.0f);
    EXPECT_EQ(game->player.getY(), 300.0f);
    EXPECT_EQ(Game::getIstance(), game);
    EXPECT_FLOAT_EQ(Game::borderCol.b, 0.8f);
    EXPECT_FLOAT_EQ(Game::borderCol.a, 0.5f);
}

TEST_F(GameObject, NewRunClearsBeforeItResetsTheScore) {
    myLog.open("log.txt");
    Game* const game = Game::createIstance(Game::Assets::None);
    game->initGame();
    game->addToScore(30000, 0, 0);
    game->addToScore(1, 0, 0);
    ASSERT_EQ(game->player.getWeaponLv(), 2);
    game->setCameraShake(5, 3);
    game->player.setX(1234);
    game->player.modifyHp(-100);
    game->player.setBuff(BUFF_SPEED);
    game->particles.addExplosion(10, 10, ol::Rgba::WHITE);
    // A unit that scores from its destructor, like a steel box being knocked back.
    float scoreInClear = -1;
    // The hook runs inside the unit's destructor, and scoreInClear keeps its -1 if it never does.
    // It holds references to locals of this test, so the box must be deleted before the test ends;
    // the second initGame() does that.
    gt::add(game->ships, "box", 1000, 1000)->onDelete = [&](gt::TestUnit& self) {
        game->addToScore(500, self.getX(), self.getY());
        scoreInClear = game->getScore();
    };
    gt::add(game->powerups, "pu", 1200, 1000);
    // Ten updates and a boss encounter take the run away from its starting values, so that the
    // checks after the reset have something to find.
    for (int i = 0; i < 10; ++i) game->updateLogic();
    game->startBossEncounter();

    game->initGame();

    // 30000 + 1 + 500: the old score was still there when the box died. The 0 below then shows
    // that the reset came after the clearing; in the other order the new run would start with 500
    // points.
    EXPECT_EQ(scoreInClear, 30501.0f);
    EXPECT_EQ(game->getScore(), 0.0f);
    EXPECT_EQ(game->player.getWeaponLv(), 0);
    EXPECT_TRUE(game->ships.empty());
    EXPECT_TRUE(game->powerups.empty());
    EXPECT_EQ(game->particles.getCount(), 0);
    EXPECT_EQ(game->stars.getCount(), 200);
    EXPECT_EQ(game->getCameraX(), 0.0f);
    EXPECT_EQ(game->getShakesLeft(), 0);
    EXPECT_EQ(game->getGameSeconds(), 0);
    EXPECT_FALSE(game->isBossEncounter());
    EXPECT_EQ(game->getSweepX(), 2001);
    // The ship carries over, but for its weapon level.
    EXPECT_EQ(game->player.getX(), 1234.0f);
    EXPECT_EQ(game->player.getHp(), 900.0f);
    EXPECT_TRUE(game->player.hasBuff(BUFF_SPEED));

    // One group of three lines for each initGame(). The second group also counts 0 units, so the
    // box and the power-up are gone before the count is written.
    const std::vector<std::string> want = {
        "Istancing game...",       "Entering game...",        "Unit istances left = 0",
        "Particles istances left = 0", "Entering game...",   "Unit istances left = 0",
        "Particles istances left = 0"};
    EXPECT_EQ(logEntries(), want);
}

TEST_F(GameObject, UnitCountLineCountsUnitsOutsideTheLists) {
    myLog.open("log.txt");
    Game* const game = Game::createIstance(Game::Assets::None);
    // It lives on the stack and in none of the game's lists, so no clearing can delete it, yet it
    // is counted.
    gt::TestUnit loose("loose", 0, 0);
    game->initGame();
    // Entries 0 and 1 are the creation of the game and the start of the run. at() throws when the
    // log is too short, which fails the test.
    EXPECT_EQ(logEntries().at(2), "Unit istances left = 1");
}

TEST_F(GameObject, ClearingTakesUnitsAppendedToListsAlreadyCleared) {
    Game* const game = Game::createIstance(Game::Assets::None);
    // Deleting the power-up puts a new unit into the ships, so one pass over the lists may not be
    // enough.
    gt::add(game->powerups, "pu", 1000, 1000)->onDelete = [game](gt::TestUnit&) {
        gt::add(game->ships, "late", 10, 10);
    };
    game->clearAll();
    EXPECT_TRUE(game->ships.empty());
    EXPECT_TRUE(game->powerups.empty());
    // One unit still counts with the lists empty; a late unit that was dropped without being
    // deleted would make it 2.
    EXPECT_EQ(Unit::getNumIstances(), 1);
}

TEST_F(GameObject, ProcessExitDeletesTheGameWhileItsMembersExist) {
    // A child process is needed because std::exit ends the whole process. It shares the working
    // folder, so the parent can read its files afterwards.
    const olt::ProcessResult r = olt::RunInChild([] {
        myLog.open("log.txt");
        Game* const game = Game::createIstance(Game::Assets::None);
        game->initGame();
        gt::add(game->ships, "last", 1000, 1000)->onDelete = [game](gt::TestUnit& self) {
            // A destructor run by the exit-time clean-up meets the dying game, not a new one.
            Game* const seen = Game::getIstance();
            seen->particles.addExplosion(self.getX(), self.getY(), ol::Rgba::WHITE);
            // The child's memory is lost to the parent, so the result goes through a file. The
            // temporary stream closes at the end of this statement, before the process is gone.
            std::ofstream("seen.txt") << (seen == game ? "same" : "other") << ' '
                                      << seen->particles.getCount();
        };
        std::exit(0);
    });
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    // The same game, and the 100 particles of one explosion.
    EXPECT_EQ(olt::ReadFile("seen.txt"), "same 100");
    // The exit lines count no particles although the destructor has just made 100: they must be
    // cleared after the units.
    EXPECT_EQ(logEntries(),
              concat({"Istancing game...", "Entering game...", "Unit istances left = 0",
                      "Particles istances left = 0"},
                     exitLines));
}

// Stands in for the sprite loader and asks for the game from inside its own construction.
bool askForTheGame(ol::Bitmap&, const std::string&) {
    Game::getIstance();
    return true;
}

TEST_F(GameObject, NoSecondGameWhileTheFirstIsBuilt) {
    const olt::ProcessResult r = olt::RunInChild([] {
        ScopedSpriteLoader loader(askForTheGame);
        // Builds the game with its assets, which calls the loader; the loader asks again before
        // this call has returned. If that were let through, exit(0) would end the child with no
        // signal.
        Game::getIstance();
        std::exit(0);
    });
    EXPECT_EQ(r.signal, SIGABRT) << r.output;
    EXPECT_NE(r.output.find("a second game asked for while the game is being built"),
              std::string::npos)
        << r.output;
}

bool allButBlackHole(ol::Bitmap&, const std::string& path) { return path != "Gfx\\BH.png"; }

TEST_F(GameObject, MissingSpriteEndsTheProcessAfterItsLogLines) {
    const olt::ProcessResult r = olt::RunInChild([] {
        myLog.open("log.txt");
        ScopedSpriteLoader loader(allButBlackHole);
        Game::getIstance();
        std::exit(0);
    });
    // An exit code of -1 also shows as 255, as only its low eight bits are kept. The exit(0) in
    // the child must not be reached.
    EXPECT_EQ(r.exitStatus, 255) << r.output;
    // Four sprites load, the fifth fails, none is tried after it, and the clean-up still writes
    // its lines.
    EXPECT_EQ(logEntries(), concat(concat({"Istancing game..."}, spriteLines(loadOrder, 4)), exitLines));
}

bool everySprite(ol::Bitmap&, const std::string&) { return true; }

TEST_F(GameObject, FontThatDoesNotLoadEndsTheProcessAfterTheSprites) {
    // Without a screen the font's load is only queued, so the font is not valid.
    const olt::ProcessResult r = olt::RunInChild([] {
        myLog.open("log.txt");
        ScopedSpriteLoader loader(everySprite);
        Game::getIstance();
        std::exit(0);
    });
    EXPECT_EQ(r.exitStatus, 255) << r.output;
    // All 13 load, so the list holds no failure line and the font's line comes next.
    std::vector<std::string> sprites = spriteLines(loadOrder, loadOrder.size());
    EXPECT_EQ(logEntries(),
              concat(concat(concat({"Istancing game..."}, sprites), {"Fonts couldn't be loaded ! Aborting..."}),
                     exitLines));
}

}  // namespace
