// The input handling, once per tick after the tick's logic, and the seam of the pause dialog.
#include <allegro.h>

#include "Game.h"
#include "Input.h"

static_assert(KEY_A == 1 && KEY_D == 4 && KEY_S == 19 && KEY_W == 23, "Allegro 4 key codes");
static_assert(KEY_LEFT == 82 && KEY_RIGHT == 83 && KEY_UP == 84 && KEY_DOWN == 85,
              "Allegro 4 key codes");
static_assert(KEY_X == 24 && KEY_T == 20 && KEY_ESC == 59, "Allegro 4 key codes");

namespace {

constexpr int LEFT_BUTTON = 1;
constexpr int RIGHT_BUTTON = 2;

// Null: the game's own dialog.
Game::PauseDialog pauseDialog = nullptr;

}  // namespace

Game::PauseDialog Game::setPauseDialog(PauseDialog dialog) {
    const PauseDialog previous = pauseDialog;
    pauseDialog = dialog;
    return previous;
}

void Game::pause() {
    if (pauseDialog != nullptr) {
        pauseDialog(*this);
    } else {
        runQuitDialog();
    }
}

void Game::getInput() {
    const Input& input = currentInput();
    // Every test is made in every call, so opposite keys held together both act.
    if (input.isKeyDown(KEY_LEFT) || input.isKeyDown(KEY_A)) player.slideLeft();
    if (input.isKeyDown(KEY_RIGHT) || input.isKeyDown(KEY_D)) player.slideRight();
    if (input.isKeyDown(KEY_UP) || input.isKeyDown(KEY_W)) player.slideUp();
    if (input.isKeyDown(KEY_DOWN) || input.isKeyDown(KEY_S)) player.slideDown();
    const int buttons = input.getMouseButtons();
    if ((buttons & RIGHT_BUTTON) != 0) player.chargeSpecial();
    if ((buttons & LEFT_BUTTON) != 0) player.shootBase();
    if (input.isKeyDown(KEY_X)) {
        // Debug wipe: the effects first, so the explosions of the wiped units stay.
        particles.clearAll();
        clearAll();
    }
    // Debug clock step.
    if (input.isKeyDown(KEY_T)) ++gameSeconds;
    // Last: the dialog sees everything this tick's input did.
    if (input.isKeyDown(KEY_ESC)) pause();
}
