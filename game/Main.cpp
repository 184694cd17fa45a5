#include "Main.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Blenders.h"
#include "Canvas.h"
#include "Game.h"
#include "GameLoop.h"
#include "Input.h"
#include "InitOrder.h"
#include "Rgba.h"
#include "Setup.h"

Logger myLog OL_INIT_GAME_LOG;
std::atomic<int> speedCounter{0};

void incrementSpeedCounter() { speedCounter.fetch_add(1, std::memory_order_relaxed); }

bool setup() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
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
    return true;
}

void runGame(LoopGame& game, FramePresenter& frame, std::atomic<int>& counter) {
    game.initGame();
    while (!game.isEnded()) {
        while (counter.load() > 0) {
            game.updateLogic();
            game.getInput();
            counter.fetch_sub(1);
        }
        frame.clear();
        game.render();
        frame.present();
    }
}

void registerScore(float score, ScoreTable& table,
                   const std::function<std::unique_ptr<NameEntry>()>& makeForm) {
    if (!table.isTopScore(score)) return;
    std::string name;
    {
        std::unique_ptr<NameEntry> form = makeForm();
        name = form->getName();
        table.pushScore(name, static_cast<long>(score));
    }
}

void ScreenFrame::clear() { ol::Canvas::Fill(ol::Rgba::BLACK); }

void ScreenFrame::present() { ol::Canvas::Refresh(); }

void play() {
    Game& game = *Game::getIstance();
    GameLoop loop(game);
    ScreenFrame frame;
    runGame(loop, frame, speedCounter);
}

namespace {

// Until the title screen exists, a black screen stands in for it: Enter plays, Esc quits
// (Esc wins when both are down). Keys still held from the game must be let go first.
bool interimTitle() {
    ScreenFrame frame;
    const Input& input = currentInput();
    speedCounter = 0;
    bool armed = false;
    while (true) {
        const bool esc = input.isKeyDown(KEY_ESC);
        const bool enter = input.isKeyDown(KEY_ENTER);
        if (armed && esc) return false;
        if (armed && enter) return true;
        if (!esc && !enter) armed = true;
        frame.clear();
        frame.present();
    }
}

}  // namespace

int gameMain() {
    if (!setup()) return -1;
    myLog.log("entering main");
    // The game object is built when the title first opens: sprites and HUD font, or an exit.
    speedCounter = 0;
    Game::getIstance()->setCameraXY(0, 0);
    while (interimTitle()) play();
    myLog.log("exiting main");
    return 0;
}
