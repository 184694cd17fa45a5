// The arrivals of one game second. The phases' enemy kinds and the power-ups come with the
// spawner's own rules; until then a game second brings nothing.
#include "Game.h"

void Game::spawn() {}

void Game::addSnake(float, float) {}
