#include <gtest/gtest.h>

#include <thread>

#include "GameDriving.h"
#include "TestSupport.h"

using e2e::Count;
using olt::GameProcess;

TEST(GameStartup, StartsAndQuitsWithEsc) {
    olt::WriteFile("layer.log", "stale line from an earlier run\n");
    GameProcess game;
    ASSERT_TRUE(GameProcess::WaitForLog("entering main")) << olt::ReadFile("log.txt");
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(e2e::QuitFromTheTitle(game));
    const int status = game.Wait();
    EXPECT_EQ(status, 0);

    const auto layer = olt::ReadLines("layer.log");
    ASSERT_FALSE(layer.empty());
    EXPECT_EQ(layer.front(), "Graphics layer started up succesfully");
    EXPECT_NE(olt::ReadFile("layer.log").find("Screen set up succesfully\n\n"), std::string::npos);

    const std::string log = olt::ReadFile("log.txt");
    EXPECT_EQ(log.rfind("Log created on ", 0), 0u);
    const auto entering = log.find("] entering main\n");
    const auto exiting = log.find("] exiting main\n");
    ASSERT_NE(entering, std::string::npos);
    ASSERT_NE(exiting, std::string::npos);
    EXPECT_LT(entering, exiting);
    // The game log closes last of all, after every other static object.
    const auto closing = log.find("\nLog successfully closed on ");
    ASSERT_NE(closing, std::string::npos);
    EXPECT_EQ(log.find('\n', closing + 1), log.size() - 1) << "nothing may follow the closing line";
}

TEST(GameStartup, NoDisplayFailsClearly) {
    const olt::ProcessResult r = olt::RunProcess({"env", "-u", "DISPLAY", olt::BinDir() + "/shooter"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0) << "the program must not crash without a display";
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.output.find("Couldn't open the 1024 x 768 OpenGL screen"), std::string::npos) << r.output;
    const std::string log = olt::ReadFile("log.txt");
    EXPECT_NE(log.find("Couldn't open the 1024 x 768 OpenGL screen"), std::string::npos) << log;
    EXPECT_NE(log.find("Log successfully closed on "), std::string::npos);
}

TEST(GameStartup, PlaysAGameAndReturnsToTheTitle) {
    GameProcess game;
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(e2e::StartARun()) << olt::ReadFile("log.txt");
    // Steer and fire a little so the game runs real ticks.
    GameProcess::MoveMouse(700, 300);
    GameProcess::HoldKey("Right", std::chrono::milliseconds(400));
    GameProcess::HoldButton(1, std::chrono::milliseconds(300));
    // Esc opens the quit dialog, which holds the run until it is answered.
    ASSERT_TRUE(e2e::OpenQuitDialog()) << olt::ReadFile("log.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(game.Running());
    EXPECT_EQ(Count(olt::ReadFile("log.txt"), "] entering splash\n"), 1u) << "the run must wait for an answer";
    // Y ends the run: back at the title, not out of the program.
    ASSERT_TRUE(e2e::AnswerYes()) << olt::ReadFile("log.txt");
    ASSERT_TRUE(game.Running());
    ASSERT_TRUE(e2e::QuitFromTheTitle(game));  // leaves the title
    EXPECT_EQ(game.Wait(), 0);
    const std::string log = olt::ReadFile("log.txt");
    EXPECT_EQ(log.find("] Entering HSForm\n"), std::string::npos) << "a score this low is no top score";
    for (const char* line : {"] Entering game...\n", "] exiting main\n", "] destroying splash...\n", "] Starting smartGameCleaner\n",
                             "] Unit istances left = 0\n", "] Particles istances left = 0\n",
                             "] Closing game...\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}
