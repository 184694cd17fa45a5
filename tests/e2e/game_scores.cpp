// The high-score table end to end: a run that beats the fifth entry shows the name-entry form,
// whose name, clicked with the mouse, lands in "score.dat"; a missing or unreadable table is
// rebuilt with the default entries when the title opens.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

using olt::GameProcess;

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool LogHas(const std::string& what, std::size_t times = 1) {
    return Count(olt::ReadFile("log.txt"), what) >= times;
}

// Clicks the form's button for the letter ('<' and '!' included): its box is the 40 x 40
// pixels above its print position.
void ClickLetter(char letter) {
    const int i = letter == '<' ? 26 : (letter == '!' ? 27 : letter - 'a');
    GameProcess::MoveMouse(240 + 60 * (i % 10) + 20, 300 + 60 * (i / 10) - 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    GameProcess::HoldButton(1, std::chrono::milliseconds(300));
    // Long enough up for the form to see the release between two clicks.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// From the title: plays a run without firing and quits it through the dialog (Esc, then Y).
void PlayAndQuitARun() {
    ASSERT_TRUE(GameProcess::PressUntil("Return", [] { return LogHas("] Entering game...\n"); }))
        << olt::ReadFile("log.txt");
    GameProcess::MoveMouse(900, 700);
    GameProcess::HoldKey("Left", std::chrono::milliseconds(300));
    // Y answers the dialog that Esc opened; when Y does nothing for a while, the dialog never
    // opened (a press too short for a busy machine) and Esc is pressed again.
    const auto runEnded = [] { return LogHas("] Entering HSForm\n") || LogHas("] entering splash\n", 2); };
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
        GameProcess::HoldKey("Escape");
        ended = GameProcess::PressUntil("y", runEnded, std::chrono::seconds(4));
    }
    ASSERT_TRUE(ended) << olt::ReadFile("log.txt");
}

}  // namespace

TEST(GameScores, TopScoreIsEnteredWithTheMouseAndStored) {
    // A table of negative scores: the run's score of 0 beats its fifth entry.
    olt::WriteFile("score.dat", "p -10\nq -20\nr -30\ns -40\nt -50\n");
    GameProcess game;
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(GameProcess::WaitForLog("entering splash"));
    PlayAndQuitARun();
    ASSERT_TRUE(GameProcess::WaitForLog("Entering HSForm")) << olt::ReadFile("log.txt");
    // "!" on an empty name does nothing; "<" takes back the last letter.
    for (const char letter : std::string("!gox<o!")) ClickLetter(letter);
    ASSERT_TRUE(GameProcess::WaitForLog("destroying HSForm...")) << olt::ReadFile("log.txt");
    ASSERT_TRUE(olt::WaitFor([] { return LogHas("] entering splash\n", 2); }));
    EXPECT_EQ(olt::ReadFile("score.dat"), "goo 0\np -10\nq -20\nr -30\ns -40\n");
    GameProcess::PressUntil("Escape", [&] { return !game.Running(); });
    EXPECT_EQ(game.Wait(), 0);
}

TEST(GameScores, LowScoreLeavesTheTableAlone) {
    const std::string table = "ace 9000\nbob 8000\ncid 7000\ndee 6000\neve 5000\n";
    olt::WriteFile("score.dat", table);
    GameProcess game;
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(GameProcess::WaitForLog("entering splash"));
    PlayAndQuitARun();
    ASSERT_TRUE(olt::WaitFor([] { return LogHas("] entering splash\n", 2); }));
    EXPECT_FALSE(LogHas("Entering HSForm"));
    EXPECT_EQ(olt::ReadFile("score.dat"), table);
    GameProcess::PressUntil("Escape", [&] { return !game.Running(); });
    EXPECT_EQ(game.Wait(), 0);
}

TEST(GameScores, MissingOrUnreadableTableIsRebuilt) {
    std::string defaults;
    for (int i = 0; i < 5; ++i) defaults += "DRALUN 1000\n";
    struct Case {
        const char* what;
        const char* content;  // null: no file
    } cases[] = {{"missing", nullptr}, {"unreadable", "\x01\x02\x03 garbage\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("log.txt");
        std::remove("score.dat");
        if (c.content != nullptr) olt::WriteFile("score.dat", c.content);
        GameProcess game;
        ASSERT_TRUE(game.WaitForWindow());
        ASSERT_TRUE(GameProcess::WaitForLog("entering splash"));
        EXPECT_TRUE(LogHas("] Cannot find score.dat. Building default data...\n")) << olt::ReadFile("log.txt");
        EXPECT_EQ(olt::ReadFile("score.dat"), defaults);
        GameProcess::PressUntil("Escape", [&] { return !game.Running(); });
        EXPECT_EQ(game.Wait(), 0);
    }
}
