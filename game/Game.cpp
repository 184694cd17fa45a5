#include "Game.h"

#include "Logger.h"
#include "Utils.h"

extern Logger myLog;

Game* Game::currentIstance = nullptr;
SmartGameCleaner Game::cleaner(nullptr);

SmartGameCleaner::~SmartGameCleaner() {
    myLog.log("Starting smartGameCleaner");
    delete game;
}

Game* Game::getIstance() { return createIstance(Assets::Load); }

Game* Game::createIstance(Assets assets) {
    if (currentIstance == nullptr) currentIstance = new Game(assets);
    return currentIstance;
}

Game::Game(Assets assets_) : assets(assets_) {
    myLog.log("Istancing game...");
    // From here on a process exit deletes this game, finished or not.
    cleaner.setTo(this);
}

Game::~Game() {
    clearGame();
    cleaner.setTo(nullptr);
    currentIstance = nullptr;
    myLog.log("Closing game...");
}

void Game::clearGame() {
    clearAll();
    particles.clearAll();
    stars.clearAll();
    // The player's ship is a member, not one of the listed units.
    myLog.log("Unit istances left", static_cast<float>(Unit::getNumIstances() - 1));
    myLog.log("Particles istances left", static_cast<float>(particles.getCount() + stars.getCount()));
}

void Game::clearAll() {
    clearUnitList(ships);
    clearUnitList(playerBullets);
    clearUnitList(enemyBullets);
    clearUnitList(powerups);
}
