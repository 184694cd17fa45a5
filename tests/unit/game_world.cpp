#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bitmap.h"
#include "Game.h"
#include "Input.h"
#include "Main.h"
#include "TestSupport.h"
#include "Utils.h"

namespace {

// Filled by both loaders and never emptied by them, so a test that checks it must clear it first.
std::vector<std::string> loaderPaths;

// Reports success without touching the bitmap, so a load can pass with no image file present.
bool acceptingLoader(ol::Bitmap&, const std::string& path) {
    loaderPaths.push_back(path);
    return true;
}

bool failingLoader(ol::Bitmap&, const std::string& path) {
    loaderPaths.push_back(path);
    return false;
}

// The log's entries without their time tags.
std::vector<std::string> LogEntries() {
    std::vector<std::string> entries;
    for (const std::string& line : olt::ReadLines("log.txt")) {
        // The tag is a bracketed eight-character field plus a separator, so "[12:34:56] text"
        // yields "text" from index 11. Lines of another shape, and tags with nothing after them,
        // are dropped, which is why the closing message is searched for in the raw file instead.
        if (line.size() > 11 && line[0] == '[' && line[9] == ']') entries.push_back(line.substr(11));
    }
    return entries;
}

// A Unit whose update, drawing and collision do nothing, so a test can put one in the world and
// watch only its lifetime.
class Rock : public Unit {
public:
    Rock() : Unit(1, 1) { hp = maxHp = 1; }
    void update() override {}
    void draw() const override {}
    void onCollide(Unit&) override {}
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override { return CollisionBox(x, y, x, y); }
    ol::Rgba getColor() const override { return ol::Rgba::WHITE; }
};

TEST(LoadAndLogBmp, ReadsFromGfxWithABackslashAndLogsSuccess) {
    myLog.open("log.txt");
    loaderPaths.clear();
    const ScopedSpriteLoader loader(acceptingLoader);
    ol::Bitmap bitmap;
    loadAndLogBmp(bitmap, "Playership.png");
    EXPECT_EQ(loaderPaths, std::vector<std::string>{"Gfx\\Playership.png"});
    EXPECT_EQ(LogEntries(), std::vector<std::string>{"Gfx\\Playership.png was loaded successfull!"});
}

TEST(LoadAndLogBmp, FailureLogsAndEndsTheProcessWithMinusOne) {
    const olt::ProcessResult r = olt::RunInChild([] {
        myLog.open("log.txt");
        const ScopedSpriteLoader loader(failingLoader);
        ol::Bitmap bitmap;
        loadAndLogBmp(bitmap, "Missing.png");
        // Reached only if the failed load returns; the extra entry would then break the exact
        // comparison of the log below.
        myLog.log("still running");
    });
    // An exit status keeps only the low eight bits, so -1 arrives as 255.
    EXPECT_EQ(r.exitStatus, 255);
    const std::vector<std::string> entries = LogEntries();
    // Has to stop the test here, since entries[0] is read next and an empty vector has none.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "Gfx\\Missing.png couldn't be loaded ! Aborting...");
    // Only the exit-time cleaner writes after it.
    EXPECT_EQ(entries, (std::vector<std::string>{entries[0], "Starting smartGameCleaner"}));
    // The process ended through exit(), so the log was closed properly.
    EXPECT_NE(olt::ReadFile("log.txt").find("Log successfully closed on "), std::string::npos);
}

TEST(GameWorld, BuildsWithoutFilesOrAScreen) {
    myLog.open("log.txt");
    loaderPaths.clear();
    const ScopedSpriteLoader loader(failingLoader);  // any sprite load would end the test
    Game* game = Game::createIstance(Game::Assets::None);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(Game::getIstance(), game);
    EXPECT_FALSE(game->assetsLoaded());
    EXPECT_TRUE(loaderPaths.empty());
    EXPECT_FALSE(game->hudText.IsValid());
    EXPECT_TRUE(game->ships.empty());
    EXPECT_EQ(game->particles.getCount(), 0);
    EXPECT_EQ(game->player.getX(), 400.0f);
    EXPECT_EQ(game->player.getY(), 300.0f);
    // The camera starts where translation changes nothing. Once it is at (-350, 20), its position
    // is subtracted: 50 - (-350) = 400 and 20 - 20 = 0.
    EXPECT_EQ(game->translateX(10), 10.0f);
    game->setCameraXY(-350, 20);
    EXPECT_EQ(game->translateX(50), 400.0f);
    EXPECT_EQ(game->translateY(20), 0.0f);
    EXPECT_EQ(LogEntries(), std::vector<std::string>{"Istancing game..."});
}

TEST(GameWorld, ExitDeletesTheGameAndItsUnits) {
    const olt::ProcessResult r = olt::RunInChild([] {
        myLog.open("log.txt");
        Game* game = Game::createIstance(Game::Assets::None);
        // The game takes over this heap object: nothing here deletes it, and a leak would show as
        // a non-zero unit count in the log.
        game->ships.push_back(new Rock());
        game->particles.addStaticText("text", 1, 1, ol::Rgba::WHITE, 10);
        // std::exit runs the registered exit handlers, which the cleanup depends on; _exit would
        // skip them and leave the log without its last four entries.
        std::exit(0);
    });
    EXPECT_EQ(r.exitStatus, 0);
    const std::vector<std::string> want{"Istancing game...", "Starting smartGameCleaner",
                                        "Unit istances left = 0", "Particles istances left = 0",
                                        "Closing game..."};
    EXPECT_EQ(LogEntries(), want);
}

TEST(GameWorld, ASpriteThatFailsEndsTheBuildAndTheHalfBuiltGameIsCleanedUp) {
    const olt::ProcessResult r = olt::RunInChild([] {
        myLog.open("log.txt");
        const ScopedSpriteLoader loader(failingLoader);
        // With no game built yet, this call builds one with its assets, so the first refused
        // sprite ends the process in the middle of construction.
        Game::getIstance();
    });
    EXPECT_EQ(r.exitStatus, 255);
    // Asteroid.png is the sole sprite named because loading stops at the first failure; the
    // cleaner must still cope with a game whose building never finished.
    const std::vector<std::string> want{"Istancing game...",
                                        "Gfx\\Asteroid.png couldn't be loaded ! Aborting...",
                                        "Starting smartGameCleaner", "Unit istances left = 0",
                                        "Particles istances left = 0", "Closing game..."};
    EXPECT_EQ(LogEntries(), want);
}

TEST(GameWorld, SpritesLoadInTheirOrderThenAMissingFontEndsTheProcess) {
    // Without a screen the font load is only queued, so the font is not valid.
    const olt::ProcessResult r = olt::RunInChild([] {
        myLog.open("log.txt");
        const ScopedSpriteLoader loader(acceptingLoader);
        Game::getIstance();
    });
    EXPECT_EQ(r.exitStatus, 255);
    // Expected in full: one opening entry, thirteen sprites and five closing lines, 19 in all.
    // Reordering, adding or removing a sprite load means changing this list too.
    std::vector<std::string> want{"Istancing game..."};
    for (const char* name : {"Asteroid.png", "Playership.png", "Mothership.png", "Child.png",
                             "BH.png", "steelbox.png", "Healbot.png", "snake.png", "crosshair.png",
                             "crossbullet.png", "superball.png", "tentacle.png", "powerup.png"}) {
        want.push_back(std::string("Gfx\\") + name + " was loaded successfull!");
    }
    for (const char* line : {"Fonts couldn't be loaded ! Aborting...", "Starting smartGameCleaner",
                             "Unit istances left = 0", "Particles istances left = 0",
                             "Closing game..."}) {
        want.push_back(line);
    }
    EXPECT_EQ(LogEntries(), want);
}

TEST(Input, ScriptedStateIsReadUntilItGoes) {
    // Kept from before the scripted input exists, so the last check can compare addresses and
    // prove that the same object is current again.
    const Input& allegro = currentInput();
    // Allegro's own state reads idle without a keyboard or mouse installed.
    EXPECT_FALSE(allegro.isKeyDown(82));
    EXPECT_EQ(allegro.getMouseButtons(), 0);
    {
        // Becomes the current input on construction and gives way at the closing brace, so it must
        // not outlive the scope that needs it.
        ScriptedInput input;
        EXPECT_EQ(&currentInput(), &input);
        input.press(82);
        input.press(1);
        input.setMouse(300, 200);
        input.setMouseButtons(3);
        EXPECT_TRUE(currentInput().isKeyDown(82));
        EXPECT_TRUE(currentInput().isKeyDown(1));
        EXPECT_FALSE(currentInput().isKeyDown(83));
        // Codes outside the keyboard's range, below and above, must read as not pressed rather
        // than index past the key table.
        EXPECT_FALSE(currentInput().isKeyDown(-1));
        EXPECT_FALSE(currentInput().isKeyDown(100000));
        EXPECT_EQ(currentInput().getMouseX(), 300);
        EXPECT_EQ(currentInput().getMouseY(), 200);
        EXPECT_EQ(currentInput().getMouseButtons(), 3);
        // Releasing one key leaves the others held: key 1 stays down until releaseAll.
        input.release(82);
        EXPECT_FALSE(currentInput().isKeyDown(82));
        input.releaseAll();
        EXPECT_FALSE(currentInput().isKeyDown(1));
    }
    EXPECT_EQ(&currentInput(), &allegro);
}

}  // namespace
