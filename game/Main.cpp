#include "Main.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <utility>

#include "Blenders.h"
#include "Canvas.h"
#include "Game.h"
#include "GameLoop.h"
#include "HSForm.h"
#include "HSParser.h"
#include "InitOrder.h"
#include "Rgba.h"
#include "Setup.h"
#include "Signals.h"
#include "Splash.h"

namespace {

// The one place that decides how the process ends after a stop request: by the signal itself.
// It is built just before `myLog` (same priority, earlier in this file) and so destroyed just
// after it, when the program's exit-time handlers and every static destructor have run and
// the log's closing line is written; that holds for a return from the main function and for
// every exit() alike, the early ones for a sprite or a font that did not load included.
// What the signal skips is only what was registered before the program's statics were built
// and would run after this at a normal exit, none of which the program needs: the flush of
// stdio, through which the C++ standard streams write too (endByStopSignal flushes it
// itself); the shared libraries' destructors, which release only the process's own memory and
// state, gone with it anyway; and the sanitizers' leak check, which endByStopSignal makes
// first (a leak found ends the process there, as a failure).
struct EndByStopSignal {
    EndByStopSignal() = default;
    EndByStopSignal(const EndByStopSignal&) = delete;
    EndByStopSignal& operator=(const EndByStopSignal&) = delete;
    ~EndByStopSignal() { endByStopSignal(); }
};

const EndByStopSignal endAfterTheLog OL_INIT_GAME_LOG;

}  // namespace

Logger myLog OL_INIT_GAME_LOG;
std::atomic<int> speedCounter{0};

void incrementSpeedCounter() { speedCounter.fetch_add(1, std::memory_order_relaxed); }

bool setup() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Until the program's own handlers stand over Allegro's, a stop signal waits: Allegro's
    // handlers shut the library down from inside the handler, which can abort or hang. Every
    // thread that the set-up starts inherits the block and never takes these signals.
    holdStopSignals();
    // Allegro keeps the handlers it finds and puts them back when it shuts down at exit.
    catchStopSignals();
    const bool programReady = ol::Setup::SetupProgram(true, true, true);
    // Without Allegro there is no display to open; opening one anyway would crash.
    const bool screenReady = programReady && ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0);
    if (screenReady) ol::Blenders::Set(ol::BLEND_ADDITIVE);
    myLog.open("log.txt");
    if (!screenReady) {
        const std::string why = std::string("Couldn't open the 1024 x 768 OpenGL screen (") +
                                (allegro_error[0] ? allegro_error : "no display") + ") ! Aborting...";
        myLog.log(why);
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    install_int_ex(incrementSpeedCounter, SPEED_COUNTER_PERIOD);
    catchStopSignals();
    letStopSignalsThrough();
    return true;
}

void runGame(LoopGame& game, FramePresenter& frame, std::atomic<int>& counter) {
    game.initGame();
    while (!game.isEnded() && !stopRequested()) {
        while (counter.load() > 0 && !stopRequested()) {
            game.updateLogic();
            game.getInput();
            counter.fetch_sub(1);
        }
        frame.clear();
        game.render();
        frame.present();
    }
}

long truncatedScore(float score) {
    // Truncation toward zero; scores beyond the range of long stand at its bounds instead of
    // making an undefined conversion.
    constexpr float limit = 9223372036854775808.0f;  // 2^63
    static_assert(std::numeric_limits<long>::max() == 9223372036854775807L, "64-bit long");
    if (score != score) return 0;
    if (score >= limit) return std::numeric_limits<long>::max();
    if (score < -limit) return std::numeric_limits<long>::min();
    return static_cast<long>(score);
}

void registerScore(float score, ScoreTable& table,
                   const std::function<std::unique_ptr<NameEntry>()>& makeForm) {
    // After a stop request nobody is there to type a name.
    if (stopRequested() || !table.isTopScore(score)) return;
    std::string name;
    {
        std::unique_ptr<NameEntry> form = makeForm();
        name = form->getName();
        // A form left for a stop request holds no confirmed name.
        if (stopRequested()) return;
        // The player typed for seconds: another game may have saved a better entry meanwhile.
        table.pushTopScore(name, score, truncatedScore(score));
    }
}

bool HighScoreTable::isTopScore(float score) { return parser.isTopScore(score); }

void HighScoreTable::pushTopScore(std::string name, float score, long stored) {
    parser.pushTopScore(std::move(name), score, stored);
}

void ScreenFrame::clear() { ol::Canvas::Fill(ol::Rgba::BLACK); }

void ScreenFrame::present() { ol::Canvas::Refresh(); }

namespace {

// The end-of-game step's view of the name-entry form.
class FormEntry final : public NameEntry {
public:
    std::string getName() override { return form.getName(); }

private:
    HSForm form;
};

}  // namespace

void play() {
    Game& game = *Game::getIstance();
    GameLoop loop(game);
    ScreenFrame frame;
    runGame(loop, frame, speedCounter);
    HighScoreTable table;
    registerScore(game.getScore(), table, [] { return std::make_unique<FormEntry>(); });
}

int gameMain() {
    if (!setup()) return -1;
    myLog.log("entering main");
    {
        // The first opening builds the game object: sprites and HUD font, or an exit.
        SplashScreen splash;
        while (!stopRequested() && splash.showSplash()) play();
        myLog.log("exiting main");
    }
    // A stop signal that comes from here on is noted like any other: Allegro's shut-down puts
    // the program's own handlers back. Whether one came is decided after the log has closed.
    return 0;
}
