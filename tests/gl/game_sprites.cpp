/*
 * Loads sprites through loadAndLogBmp and Game::getIstance, and judges the outcome by the bitmaps'
 * validity and the messages left in log.txt. Each test opens the log after the screen is set up
 * and before loading starts, because the messages it compares are written during loading. A failed
 * load ends the process, so that case runs in a child and the parent reads the log afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bitmap.h"
#include "Game.h"
#include "Main.h"
#include "Setup.h"
#include "TestSupport.h"
#include "Utils.h"

namespace {

std::vector<std::string> LogEntries() {
    std::vector<std::string> entries;
    for (const std::string& line : olt::ReadLines("log.txt")) {
        // The prefix is '[', eight characters, ']' at index 9 and one separator, so the message
        // starts at index 11. Lines of another shape, or with nothing after the prefix, are
        // skipped.
        if (line.size() > 11 && line[0] == '[' && line[9] == ']') entries.push_back(line.substr(11));
    }
    return entries;
}

void SetUpScreen() {
    ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
}

TEST(Sprites, BackslashPathLoadsOnLinux) {
    SetUpScreen();
    myLog.open("log.txt");
    ol::Bitmap sprite;
    loadAndLogBmp(sprite, "Playership.png");
    EXPECT_TRUE(sprite.IsValid());
    EXPECT_GT(sprite.Width(), 0);
    EXPECT_EQ(LogEntries(), std::vector<std::string>{"Gfx\\Playership.png was loaded successfull!"});
}

TEST(Sprites, MissingSpriteEndsTheProcessWith255AfterItsLogLine) {
    // The whole set-up happens in the child, which owns its display connection.
    const olt::ProcessResult r = olt::RunInChild([] {
        ol::Setup::SetupProgram(true, true, true);
        ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0);
        myLog.open("log.txt");
        ol::Bitmap sprite;
        loadAndLogBmp(sprite, "NoSuchSprite.png");
        // Reached only if loadAndLogBmp returns; the loop at the end of the test looks for this
        // text.
        myLog.log("still running");
    });
    EXPECT_EQ(r.exitStatus, 255);
    const std::vector<std::string> entries = LogEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "Gfx\\NoSuchSprite.png couldn't be loaded ! Aborting...");
    for (const std::string& e : entries) EXPECT_NE(e, "still running");
}

TEST(Sprites, TheGameLoadsItsThirteenSpritesAndItsFont) {
    SetUpScreen();
    myLog.open("log.txt");
    Game* game = Game::getIstance();
    ASSERT_TRUE(game->assetsLoaded());
    for (const ol::Bitmap* b :
         {&game->sprites.asteroid, &game->sprites.playership, &game->sprites.mothership,
          &game->sprites.child, &game->sprites.blackHole, &game->sprites.steelbox,
          &game->sprites.healbot, &game->sprites.snake, &game->sprites.crossbullet,
          &game->sprites.crosshair, &game->sprites.superball, &game->sprites.tentacle,
          &game->sprites.powerup}) {
        EXPECT_TRUE(b->IsValid());
    }
    EXPECT_TRUE(game->hudText.IsValid());
    std::vector<std::string> want{"Istancing game..."};
    // The vector comparison also enforces this load order: crosshair comes before crossbullet,
    // unlike in the list above. The font adds no entry, so only IsValid covers it.
    for (const char* name : {"Asteroid.png", "Playership.png", "Mothership.png", "Child.png",
                             "BH.png", "steelbox.png", "Healbot.png", "snake.png", "crosshair.png",
                             "crossbullet.png", "superball.png", "tentacle.png", "powerup.png"}) {
        want.push_back(std::string("Gfx\\") + name + " was loaded successfull!");
    }
    EXPECT_EQ(LogEntries(), want);
}

}  // namespace
