#include "Game.h"

#include <cstdio>
#include <cstdlib>

#include "Logger.h"
#include "Utils.h"

extern Logger myLog;

Game* Game::currentIstance = nullptr;
SmartGameCleaner Game::cleaner(nullptr);
const ol::Rgba Game::borderCol(0.3, 0.3, 0.8, 0.5);

namespace {

// The game whose constructor or destructor is running. A unit built or deleted meanwhile that
// asks for the game must meet this one: a half-built game deleted at exit (after a failed load)
// is not yet the current one, and building a second game then would be wrong.
Game* dyingIstance = nullptr;
bool building = false;
bool built = false;

[[noreturn]] void refuseSecondGame(const char* when) {
    std::fprintf(stderr, "Game::getIstance: a second game asked for %s\n", when);
    std::abort();
}

}  // namespace

SmartGameCleaner::~SmartGameCleaner() {
    myLog.log("Starting smartGameCleaner");
    delete game;
}

Game* Game::getIstance() { return createIstance(Assets::Load); }

Game* Game::createIstance(Assets assets) {
    if (currentIstance != nullptr) return currentIstance;
    if (dyingIstance != nullptr) return dyingIstance;
    if (building) refuseSecondGame("while the game is being built");
    if (built) refuseSecondGame("after the game was destroyed");
    building = true;
    built = true;
    Game* const game = new Game(assets);
    building = false;
    currentIstance = game;
    return currentIstance;
}

Game::Game(Assets assets_) : assets(assets_) {
    myLog.log("Istancing game...");
    // From here on a process exit deletes this game, finished or not.
    cleaner.setTo(this);
    if (assets == Assets::Load) loadAssets();
}

void Game::loadAssets() {
    // Each load that fails ends the process after its log line.
    loadAndLogBmp(sprites.asteroid, "Asteroid.png");
    loadAndLogBmp(sprites.playership, "Playership.png");
    loadAndLogBmp(sprites.mothership, "Mothership.png");
    loadAndLogBmp(sprites.child, "Child.png");
    loadAndLogBmp(sprites.blackHole, "BH.png");
    loadAndLogBmp(sprites.steelbox, "steelbox.png");
    loadAndLogBmp(sprites.healbot, "Healbot.png");
    loadAndLogBmp(sprites.snake, "snake.png");
    loadAndLogBmp(sprites.crosshair, "crosshair.png");
    loadAndLogBmp(sprites.crossbullet, "crossbullet.png");
    loadAndLogBmp(sprites.superball, "superball.png");
    loadAndLogBmp(sprites.tentacle, "tentacle.png");
    loadAndLogBmp(sprites.powerup, "powerup.png");
    hudText.Load("Fonts/uranium.ttf", 34, 24, ol::Rgba::WHITE, 0, true);
    if (!hudText.IsValid()) {
        myLog.log("Fonts couldn't be loaded ! Aborting...");
        std::exit(-1);
    }
}

Game::~Game() {
    // Unit destructors that run while the game goes (clearGame) reach this game, all of whose
    // members still exist.
    dyingIstance = this;
    clearGame();
    cleaner.setTo(nullptr);
    currentIstance = nullptr;
    myLog.log("Closing game...");
    dyingIstance = nullptr;
}

void Game::initGame() {
    myLog.log("Entering game...");
    // Before the score is reset: a unit that scores from its destructor (a steel box being
    // knocked back) must not carry points into the new run.
    clearGame();
    cameraX = 0.0f;
    cameraY = 0.0f;
    shakeAmplitude = 0;
    shakesLeft = 0;
    stars.createStars();
    gameSeconds = 0;
    phase = 0;
    score = 0.0f;
    // The ship keeps its place, hit points, buff and cooldowns from the last run.
    player.setWeaponLv(0);
    gameEnded = false;
    sweepX = 2001;
    bossEncounter = false;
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
    // A destructor may append to a list cleared before its own; those units go too, so that no
    // unit outlives a wipe or leaks when the game is destroyed.
    do {
        clearUnitList(ships);
        clearUnitList(playerBullets);
        clearUnitList(enemyBullets);
        clearUnitList(powerups);
    } while (!ships.empty() || !playerBullets.empty() || !enemyBullets.empty() || !powerups.empty());
}
