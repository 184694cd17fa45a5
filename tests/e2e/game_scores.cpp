// The high-score table end to end: a run that beats the fifth entry shows the name-entry form,
// whose name, clicked with the mouse, lands in "score.dat"; a missing or unreadable table is
// rebuilt with the default entries when the title opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "GameDriving.h"
#include "Screen.h"
#include "TestSupport.h"

using e2e::LogHas;
using olt::Box;
using olt::GameProcess;
using olt::ScreenArea;

namespace {

// The name-entry form: letter i prints at (240 + 60 (i % 10), 300 + 60 (i / 10)) and answers to
// the 40 x 40 box above that point; the name typed so far prints in white at (270 + 50 k, 500).
struct Button {
    int x, y;
};

Button ButtonFor(char letter) {
    const int i = letter == '<' ? 26 : (letter == '!' ? 27 : letter - 'a');
    return {240 + 60 * (i % 10), 300 + 60 * (i / 10)};
}

// The pointer clicks a button at its box's top right corner: the 40 x 40 crosshair drawn around
// the pointer then leaves the left part and the foot of the letter uncovered.
Button Pointer(Button b) { return {b.x + 38, b.y - 38}; }

// Over the form, the pointer moves on until its crosshair shows where it was sent.
void PointAt(Button b) {
    const Button at = Pointer(b);
    ASSERT_TRUE(e2e::PointAt(at.x, at.y));
}

// Away from every button and from the name.
void PointAway() { ASSERT_TRUE(e2e::PointAt(100, 700)); }

const Box kForm{200, 160, 720, 360};  // the heading, the buttons and the name

int NameShown(const ScreenArea& s) {
    int n = 0;
    while (n < 10 && s.AnyWhite(Box{270 + 50 * n, 462, 44, 46}, 200)) ++n;
    return n;
}

// How bright the uncovered part of a button's letter is (red and green: the grid is blue).
long Glow(const ScreenArea& s, Button b) {
    return s.RedGreen(Box{b.x - 2, b.y - 40, 20, 48}) + s.RedGreen(Box{b.x + 18, b.y - 16, 24, 24});
}

// A button is at full brightness while the form's ticks see the pointer over it, and fades
// tick by tick once they see it gone. After the button is let go, the pointer is taken away
// until the button has faded: the tick that saw the pointer gone also saw the button up (it
// was let go first), so the form counts the next press.
void PointAwayUntilFaded(Button b, long lit) {
    ASSERT_GT(lit, 0);
    ASSERT_NO_FATAL_FAILURE(PointAway());
    ASSERT_TRUE(olt::WaitFor([&] {
        const ScreenArea s = ScreenArea::Grab(kForm);
        return !s.Empty() && Glow(s, b) * 100 <= lit * 97;
    }, e2e::kPatience));
}

// Clicks a button that changes the name: held until the form shows the name it makes.
void Click(char letter, const std::string& nameAfter) {
    SCOPED_TRACE(std::string("clicking ") + letter);
    const Button b = ButtonFor(letter);
    ASSERT_NO_FATAL_FAILURE(PointAt(b));
    long lit = 0;
    ASSERT_TRUE(GameProcess::HoldButtonUntil(1, [&] {
        const ScreenArea s = ScreenArea::Grab(kForm);
        if (s.Empty() || NameShown(s) != static_cast<int>(nameAfter.size())) return false;
        lit = Glow(s, b);
        return true;
    }));
    PointAwayUntilFaded(b, lit);
}

// From the title: plays a run without firing and opens the quit dialog.
void PlayUntilTheQuitDialog() {
    ASSERT_TRUE(e2e::StartARun()) << olt::ReadFile("log.txt");
    ASSERT_TRUE(e2e::PointAt(900, 700));
    ASSERT_TRUE(GameProcess::HoldKeyUntil("Left", e2e::EngineTrailShows));
    ASSERT_TRUE(e2e::OpenQuitDialog()) << olt::ReadFile("log.txt");
}

}  // namespace

TEST(GameScores, TopScoreIsEnteredWithTheMouseAndStored) {
    // A table of negative scores: the run's score of 0 beats its fifth entry.
    olt::WriteFile("score.dat", "p -10\nq -20\nr -30\ns -40\nt -50\n");
    GameProcess game;
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(GameProcess::WaitForLog("entering splash"));
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheQuitDialog());
    // "!" on an empty name does nothing. The button goes down on "!" before the form opens, so
    // the form's first tick sees the press; "!" is lit in every frame of the form until the
    // pointer leaves it.
    // The dialog draws no crosshair; the run already showed that the game sees the pointer move.
    const Button bang = ButtonFor('!');
    GameProcess::MoveMouse(Pointer(bang).x, Pointer(bang).y);
    olt::RunProcess({"xdotool", "mousedown", "1"});
    ASSERT_TRUE(e2e::AnswerYes()) << olt::ReadFile("log.txt");
    ASSERT_TRUE(LogHas("] Entering HSForm\n")) << olt::ReadFile("log.txt");
    long lit = 0;
    const bool drawn = olt::WaitFor([&] {
        const ScreenArea s = ScreenArea::Grab(kForm);
        if (!e2e::FormHeadingShows(s)) return false;
        lit = Glow(s, bang);
        return true;
    }, e2e::kPatience);
    olt::RunProcess({"xdotool", "mouseup", "1"});
    ASSERT_TRUE(drawn);
    PointAwayUntilFaded(bang, lit);
    // "<" takes back the last letter; "!" then confirms the name.
    const struct {
        char letter;
        const char* name;
    } clicks[] = {{'g', "g"}, {'o', "go"}, {'x', "gox"}, {'<', "go"}, {'o', "goo"}};
    for (const auto& c : clicks) {
        Click(c.letter, c.name);
        if (HasFatalFailure()) return;
    }
    ASSERT_NO_FATAL_FAILURE(PointAt(bang));
    ASSERT_TRUE(GameProcess::HoldButtonUntil(1, [] { return LogHas("] destroying HSForm...\n"); }))
        << olt::ReadFile("log.txt");
    ASSERT_TRUE(e2e::BackAtTheTitle());
    EXPECT_EQ(olt::ReadFile("score.dat"), "goo 0\np -10\nq -20\nr -30\ns -40\n");
    ASSERT_TRUE(e2e::QuitFromTheTitle(game));
    EXPECT_EQ(game.Wait(), 0);
}

TEST(GameScores, LowScoreLeavesTheTableAlone) {
    const std::string table = "ace 9000\nbob 8000\ncid 7000\ndee 6000\neve 5000\n";
    olt::WriteFile("score.dat", table);
    GameProcess game;
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(GameProcess::WaitForLog("entering splash"));
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheQuitDialog());
    ASSERT_TRUE(e2e::AnswerYes()) << olt::ReadFile("log.txt");
    ASSERT_TRUE(e2e::BackAtTheTitle());
    EXPECT_FALSE(LogHas("Entering HSForm"));
    EXPECT_EQ(olt::ReadFile("score.dat"), table);
    ASSERT_TRUE(e2e::QuitFromTheTitle(game));
    EXPECT_EQ(game.Wait(), 0);
}

TEST(GameScores, AMissingDamagedOrEmptyTableIsRebuiltAndADamagedOneKeptAside) {
    std::string defaults;
    for (int i = 0; i < 5; ++i) defaults += "DRALUN 1000\n";
    const char* const older = "an older damaged table\n";
    const char* const damaged = "alpha x5000\nbeta 4000\ngamma 3000\ndelta 2000\nepsilon 1000\n";
    struct Case {
        const char* what;
        const char* content;  // null: no file
        const char* logLine;
        const char* keptBefore;  // score.dat.bad before the game starts; null: none
        const char* keptAfter;   // and after; null: none
    } cases[] = {
        {"missing", nullptr, "] Cannot find score.dat. Building default data...\n", nullptr, nullptr},
        // The first score cannot be read, yet four good entries follow: the bytes must survive.
        {"damaged", damaged, "] score.dat is damaged: kept as score.dat.bad. Building default data...\n", older,
         damaged},
        // Nothing to keep, and what an earlier damaged table left stays.
        {"empty", " \r\n", "] score.dat is empty. Building default data...\n", older, older},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("log.txt");
        std::remove("score.dat");
        std::remove("score.dat.bad");
        if (c.content != nullptr) olt::WriteFile("score.dat", c.content);
        if (c.keptBefore != nullptr) olt::WriteFile("score.dat.bad", c.keptBefore);
        GameProcess game;
        ASSERT_TRUE(game.WaitForWindow());
        ASSERT_TRUE(GameProcess::WaitForLog("entering splash"));
        EXPECT_TRUE(LogHas(c.logLine)) << olt::ReadFile("log.txt");
        EXPECT_EQ(olt::ReadFile("score.dat"), defaults);
        if (c.keptAfter != nullptr) {
            EXPECT_EQ(olt::ReadFile("score.dat.bad"), c.keptAfter);
        } else {
            EXPECT_FALSE(olt::FileExists("score.dat.bad"));
        }
        ASSERT_TRUE(e2e::QuitFromTheTitle(game));
        EXPECT_EQ(game.Wait(), 0);
    }
}

// Another game holds the table for as long as this one's run takes to end: the check for a top
// score and the title's reload only read it, and only the save of the name waits, once, before
// it goes on without the lock.
TEST(GameScores, ABusyTableHoldsTheEndOfARunForOneWaitAtMost) {
    olt::WriteFile("score.dat", "p -10\nq -20\nr -30\ns -40\nt -50\n");
    const int held = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    GameProcess game;
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(GameProcess::WaitForLog("entering splash"));
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheQuitDialog());
    ASSERT_TRUE(e2e::AnswerYes()) << olt::ReadFile("log.txt");
    ASSERT_TRUE(LogHas("] Entering HSForm\n")) << olt::ReadFile("log.txt");
    ASSERT_NO_FATAL_FAILURE(Click('g', "g"));
    ASSERT_NO_FATAL_FAILURE(PointAt(ButtonFor('!')));
    ASSERT_TRUE(GameProcess::HoldButtonUntil(1, [] { return LogHas("] destroying HSForm...\n"); }))
        << olt::ReadFile("log.txt");
    ASSERT_TRUE(e2e::BackAtTheTitle());
    close(held);
    // One line per wait: the save's alone.
    EXPECT_EQ(e2e::Count(olt::ReadFile("log.txt"), "score.dat was busy for 2 seconds: going on without waiting for it"),
              1u)
        << olt::ReadFile("log.txt");
    EXPECT_EQ(olt::ReadFile("score.dat"), "g 0\np -10\nq -20\nr -30\ns -40\n");
    ASSERT_TRUE(e2e::QuitFromTheTitle(game));
    EXPECT_EQ(game.Wait(), 0);
}
