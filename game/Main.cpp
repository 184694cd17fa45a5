#include "Main.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Blenders.h"
#include "Canvas.h"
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

int gameMain() {
    if (!setup()) return -1;
    myLog.log("entering main");
    // Until the title screen exists the program shows an empty screen and leaves on Esc.
    ScreenFrame frame;
    while (!key[KEY_ESC]) {
        frame.clear();
        frame.present();
    }
    myLog.log("exiting main");
    return 0;
}
