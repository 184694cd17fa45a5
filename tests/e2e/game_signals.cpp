// TERM, INT and HUP end the game cleanly wherever it stands: the title, a run, the quit dialog,
// the name-entry form. The game is gone soon after, with status 128 + the signal, both logs
// closed by their last lines and "score.dat" whole; the score is never offered.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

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

// log.txt ends with its whole closing line.
bool LogClosed() {
    const std::string log = olt::ReadFile("log.txt");
    const std::size_t closing = log.rfind("\nLog successfully closed on ");
    return closing != std::string::npos && log.back() == '\n';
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
    const auto sent = std::chrono::steady_clock::now();
    // A second signal during the shut-down must not cut it short: in those cases a TERM goes
    // at every poll below, until the process is gone.
    const auto poll = [&](const std::function<bool()>& done, std::chrono::milliseconds within) {
        return olt::WaitFor([&] {
            if (c.more) game.Signal(SIGTERM);
            return done();
        }, within, std::chrono::milliseconds(2));
    };
    // The game's own end, within 3 s: every exit-time handler and static destructor has run,
    // the log's closing line last of all.
    EXPECT_TRUE(poll(LogClosed, std::chrono::seconds(3))) << "not ended 3 s after the signal\n"
                                                          << olt::ReadFile("log.txt");
    EXPECT_TRUE(poll([&] { return !game.Running(); }, e2e::kPatience)) << "hung after the signal";
    // Under the sanitizers their leak check follows the game's own end as the process exits,
    // and took over a second on a loaded machine: there the log's closing line stands for the
    // end. Without them the process itself is gone within the 3 s.
    if (!kSanitized) {
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3)) << "still there 3 s after the signal";
    }
    EXPECT_EQ(game.Wait(std::chrono::milliseconds(0)), 128 + c.signal);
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
    const int status = game.Wait(std::chrono::seconds(30));
    ASSERT_FALSE(game.Running()) << "hung after TERM\n" << olt::ReadFile("log.txt");
    EXPECT_EQ(status, 143) << "-1: ended by a signal (an abort)\n" << olt::ReadFile("log.txt");
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(TwentyMoments, TermAtARandomMoment, ::testing::Range(0, 20));
