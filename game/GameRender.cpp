// A plain frame of the running game: the stars, every unit on screen, the player's ship and the
// effects. The HUD, the grid, the border, the sweep, the crosshair and the quit dialog's own
// screen come with the frame's full rules; until then Esc ends the run at once.
#include "Blenders.h"
#include "Game.h"

void Game::render() {
    ol::Blenders::Set(ol::BLEND_ALPHA);
    stars.render();
    ol::Blenders::Set(ol::BLEND_ADDITIVE);
    for (const std::list<Unit*>* list : {&ships, &playerBullets, &enemyBullets, &powerups}) {
        for (const Unit* unit : *list) {
            if (unit->isInsideScreen()) unit->draw();
        }
    }
    player.draw();
    particles.render();
    ol::Blenders::Set(ol::BLEND_ADDITIVE);
}

void Game::runQuitDialog() { gameEnded = true; }
