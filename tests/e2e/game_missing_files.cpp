// A game whose sprite or HUD font is missing ends at start-up with its log lines and exit
// status 255; with every file present it is built. The game binary is copied into a scratch
// folder beside its own "Gfx" and "Fonts" (the game reads them from the executable's folder).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameDriving.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> loadOrder = {
    "Asteroid.png", "Playership.png", "Mothership.png", "Child.png", "BH.png",
    "steelbox.png", "Healbot.png", "snake.png", "crosshair.png", "crossbullet.png",
    "superball.png", "tentacle.png", "powerup.png"};

// The title screen loads its images before the game object is built.
const std::vector<std::string> titleImages = {"vo.png", "rt.png", "el.png", "ix.png"};

// The log's entries without time tags, from the first one after the creation line.
std::vector<std::string> logEntries(const std::string& file) {
    std::vector<std::string> out;
    const std::vector<std::string> lines = olt::ReadLines(file);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.rfind("Log successfully closed on ", 0) == 0) out.push_back("Log successfully closed on ");
        else if (l.size() >= 11 && l[0] == '[' && l[9] == ']') out.push_back(l.substr(11));
        else out.push_back(l);
    }
    return out;
}

class GameMissingFiles : public ::testing::Test {
protected:
    // Lays out the program with its data folders, leaving out one sprite or the HUD font.
    void Prepare(const std::string& missingSprite, bool withHudFont) {
        // A folder of its own, so the tests may also share one process.
        const fs::path here = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directory(here);
        fs::current_path(here);
        fs::copy_file(fs::path(olt::BinDir()) / "shooter", here / "program");
        fs::permissions(here / "program", fs::perms::owner_all);
        fs::create_directory(here / "Gfx");
        fs::create_directory(here / "Fonts");
        for (const std::string& name : titleImages) {
            fs::copy_file(fs::path(olt::BinDir()) / "Gfx" / name, here / "Gfx" / name);
        }
        for (const std::string& name : loadOrder) {
            if (name != missingSprite) fs::copy_file(fs::path(olt::BinDir()) / "Gfx" / name, here / "Gfx" / name);
        }
        if (withHudFont) {
            fs::copy_file(fs::path(olt::BinDir()) / "Fonts" / "uranium.ttf", here / "Fonts" / "uranium.ttf");
        }
    }
    olt::ProcessResult Run() {
        return olt::RunProcess({"./program"}, e2e::kPatience);
    }
    static std::vector<std::string> SpriteLines(std::size_t loaded) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < loadOrder.size() && i <= loaded; ++i) {
            out.push_back("Gfx\\" + loadOrder[i] +
                          (i < loaded ? " was loaded successfull!" : " couldn't be loaded ! Aborting..."));
        }
        return out;
    }
    // From the start of main to the game object's first line.
    static std::vector<std::string> OpeningLines() {
        std::vector<std::string> out = {"entering main"};
        for (const std::string& name : titleImages) out.push_back("Gfx\\" + name + " was loaded successfull!");
        out.push_back("Cannot find score.dat. Building default data...");
        out.push_back("Istancing game...");
        return out;
    }
    static std::vector<std::string> ExitLines() {
        return {"Starting smartGameCleaner", "Unit istances left = 0", "Particles istances left = 0",
                "Closing game...", "", "Log successfully closed on "};
    }
};

TEST_F(GameMissingFiles, MissingSpriteEndsWithStatus255) {
    Prepare("steelbox.png", true);
    const olt::ProcessResult r = Run();
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 255) << r.output;
    std::vector<std::string> want = OpeningLines();
    for (const std::string& l : SpriteLines(5)) want.push_back(l);
    for (const std::string& l : ExitLines()) want.push_back(l);
    EXPECT_EQ(logEntries("log.txt"), want);
}

TEST_F(GameMissingFiles, MissingHudFontEndsWithStatus255) {
    Prepare("", false);
    const olt::ProcessResult r = Run();
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 255) << r.output;
    std::vector<std::string> want = OpeningLines();
    for (const std::string& l : SpriteLines(loadOrder.size())) want.push_back(l);
    want.push_back("Fonts couldn't be loaded ! Aborting...");
    for (const std::string& l : ExitLines()) want.push_back(l);
    EXPECT_EQ(logEntries("log.txt"), want);
}

TEST_F(GameMissingFiles, WithEveryFileTheGameIsBuilt) {
    Prepare("", true);
    olt::GameProcess game("./program");
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(olt::GameProcess::WaitForLog("Istancing game..."));
    ASSERT_TRUE(e2e::QuitFromTheTitle(game));
    EXPECT_EQ(game.Wait(), 0);
    std::vector<std::string> want = OpeningLines();
    for (const std::string& l : SpriteLines(loadOrder.size())) want.push_back(l);
    for (const char* l : {"entering splash", "exiting splash", "exiting main", "destroying splash..."}) {
        want.push_back(l);
    }
    for (const std::string& l : ExitLines()) want.push_back(l);
    EXPECT_EQ(logEntries("log.txt"), want);
}

}  // namespace
