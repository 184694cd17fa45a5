// TERM, INT and HUP end the game cleanly wherever it stands: the title, a run, the quit dialog,
// the name-entry form. The game goes through its whole shut-down, both logs closed by their last
// lines and "score.dat" whole, the score never offered, and then ends by the signal itself.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "GameDriving.h"
#include "Screen.h"
#include "TestSupport.h"

using e2e::LogHas;
using olt::GameProcess;

namespace {

// A table that any run beats, its score of 0 included: a run that ended would offer the form.
const std::string kTable = "p -10\nq -20\nr -30\ns -40\nt -50\n";

// SetUp: while the screen opens, after Allegro is installed and before the program's handlers
// stand over Allegro's own.
enum class Stage : std::uint8_t { Title, Play, Dialog, Form, SetUp };

const char* StageName(Stage s) {
    switch (s) {
        case Stage::Title: return "Title";
        case Stage::Play: return "Play";
        case Stage::Dialog: return "Dialog";
        case Stage::Form: return "Form";
        case Stage::SetUp: return "SetUp";
    }
    return "?";
}

// From a title just opened, drives the game until it stands at the stage.
void DriveTo(Stage stage) {
    if (stage == Stage::Title) return;
    ASSERT_TRUE(e2e::StartARun()) << olt::ReadFile("log.txt");
    if (stage == Stage::Play) return;
    ASSERT_TRUE(e2e::OpenQuitDialog()) << olt::ReadFile("log.txt");
    if (stage == Stage::Dialog) return;
    ASSERT_TRUE(e2e::AnswerYes()) << olt::ReadFile("log.txt");
    ASSERT_TRUE(LogHas("] Entering HSForm\n")) << olt::ReadFile("log.txt");
    ASSERT_TRUE(olt::WaitFor(e2e::FormShows, e2e::kPatience));
}

// What every clean end leaves: both logs closed by their own last lines, the table as it was.
void ExpectCleanEnd() {
    const std::string log = olt::ReadFile("log.txt");
    const std::size_t closing = log.rfind("\nLog successfully closed on ");
    ASSERT_NE(closing, std::string::npos) << log;
    EXPECT_EQ(log.find('\n', closing + 1), log.size() - 1) << "nothing may follow the closing line\n" << log;
    EXPECT_LT(log.find("] Starting smartGameCleaner\n"), closing) << log;
    const std::string layer = olt::ReadFile("layer.log");
    const std::string collected = "\nGarbace Collector: Completed\n\n";
    EXPECT_TRUE(layer.size() >= collected.size() &&
                layer.compare(layer.size() - collected.size(), collected.size(), collected) == 0)
        << "layer.log must end with the garbage collector's last line\n" << layer;
    EXPECT_EQ(olt::ReadFile("score.dat"), kTable);
}

struct SignalCase {
    const char* name;
    Stage stage;
    int signal;
    // TERMs sent after the first signal, one every few milliseconds until the game is gone.
    bool more;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class GameSignals : public ::testing::TestWithParam<SignalCase> {};

}  // namespace

TEST_P(GameSignals, EndsCleanly) {
    const SignalCase& c = GetParam();
    olt::WriteFile("score.dat", kTable);
    GameProcess game;
    if (c.stage == Stage::SetUp) {
        // The layer's first line comes right after Allegro's installation; opening the screen
        // takes a good while longer.
        const auto installed = [] {
            return olt::ReadFile("layer.log").find("Graphics layer started up") != std::string::npos;
        };
        ASSERT_TRUE(olt::WaitFor(installed, e2e::kPatience, std::chrono::milliseconds(1)));
    } else {
        ASSERT_TRUE(game.WaitForWindow());
        ASSERT_TRUE(GameProcess::WaitForLog("entering splash"));
        ASSERT_NO_FATAL_FAILURE(DriveTo(c.stage));
    }
    ASSERT_TRUE(game.Signal(c.signal));
    // A second signal during the shut-down must neither cut it short nor change the end: in
    // those cases a TERM goes at every poll below, until the process is gone.
    const bool ended = olt::WaitFor([&] {
        if (c.more) game.Signal(SIGTERM);
        return !game.Running();
    }, e2e::kPatience, std::chrono::milliseconds(2));
    ASSERT_TRUE(ended) << "hung after the signal\n" << olt::ReadFile("log.txt");
    EXPECT_EQ(game.EndSignal(), c.signal) << game.Ending();
    ExpectCleanEnd();
    EXPECT_FALSE(LogHas("] Entering HSForm\n", c.stage == Stage::Form ? 2 : 1)) << "the score must not be offered";
}

INSTANTIATE_TEST_SUITE_P(
    Stages, GameSignals,
    ::testing::Values(SignalCase{"TermAtTheTitle", Stage::Title, SIGTERM, false},
                      SignalCase{"TermInARun", Stage::Play, SIGTERM, false},
                      SignalCase{"TermInTheQuitDialog", Stage::Dialog, SIGTERM, false},
                      SignalCase{"TermInTheNameEntryForm", Stage::Form, SIGTERM, false},
                      SignalCase{"IntInARun", Stage::Play, SIGINT, false},
                      SignalCase{"HupAtTheTitle", Stage::Title, SIGHUP, false},
                      SignalCase{"TermDuringTheSetUp", Stage::SetUp, SIGTERM, false},
                      SignalCase{"IntThenTermsAtTheTitle", Stage::Title, SIGINT, true}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

namespace {

// One moment of a played run: the stage it aims at, and how long after the key that leads there
// goes down (at the title: after its window shows) the TERM comes. The moment may fall before
// the key has acted, in the change of screens or well inside the stage.
class TermAtARandomMoment : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(TermAtARandomMoment, NeverAnAbortNeverAHang) {
    const Stage stage = static_cast<Stage>(GetParam() % 4);
    std::random_device seed;
    std::mt19937 rng(seed());
    const std::chrono::milliseconds delay(std::uniform_int_distribution<int>(0, 1500)(rng));
    SCOPED_TRACE(std::string("TERM aimed at ") + StageName(stage) + ", " + std::to_string(delay.count()) +
                 " ms after its key");
    olt::WriteFile("score.dat", kTable);
    GameProcess game;
    ASSERT_TRUE(game.WaitForWindow());
    const char* key = nullptr;
    if (stage != Stage::Title) {
        ASSERT_TRUE(GameProcess::WaitForLog("entering splash"));
        const Stage before = static_cast<Stage>(static_cast<int>(stage) - 1);
        ASSERT_NO_FATAL_FAILURE(DriveTo(before));
        key = stage == Stage::Play ? "Return" : stage == Stage::Dialog ? "Escape" : "y";
        olt::RunProcess({"xdotool", "keydown", key});
    }
    std::this_thread::sleep_for(delay);
    ASSERT_TRUE(game.Signal(SIGTERM));
    if (key != nullptr) olt::RunProcess({"xdotool", "keyup", key});
    // Generous: a hang, not a slow end, is what fails here.
    game.Wait(e2e::kPatience);
    ASSERT_FALSE(game.Running()) << "hung after TERM\n" << olt::ReadFile("log.txt");
    EXPECT_EQ(game.EndSignal(), SIGTERM) << game.Ending() << "\n" << olt::ReadFile("log.txt");
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(TwentyMoments, TermAtARandomMoment, ::testing::Range(0, 20));

// A Ctrl-C in a terminal sends INT to the whole foreground job, here a script that runs the game
// and then goes on. A shell that gets the INT while it waits for the game stops the script only
// when the game was ended by the INT: a game that merely exits with 130 lets it go on (and a
// loop around the game could then never be stopped with Ctrl-C).
TEST(GameSignalsInAScript, CtrlCStopsTheScriptAroundTheGame) {
    olt::WriteFile("score.dat", kTable);
    GameProcess script({"bash", "-c", "\"$0\"; echo > went-on", olt::BinDir() + "/shooter"},
                       GameProcess::Group::Own);
    ASSERT_TRUE(script.WaitForWindow());
    ASSERT_TRUE(GameProcess::WaitForLog("entering splash"));
    ASSERT_NO_FATAL_FAILURE(DriveTo(Stage::Play));
    ASSERT_TRUE(script.Signal(SIGINT));
    script.Wait(e2e::kPatience);
    ASSERT_FALSE(script.Running()) << "hung after INT\n" << olt::ReadFile("log.txt");
    EXPECT_FALSE(olt::FileExists("went-on")) << "the script went on after the game";
    EXPECT_EQ(script.EndSignal(), SIGINT) << "the script " << script.Ending();
    ExpectCleanEnd();
}
