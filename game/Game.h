#pragma once
// The object that runs a game: the unit lists, the player's ship, the particle boxes and the
// camera. A lazily created singleton reached through Game::getIstance().
//
// Building the world without files: the program's first getIstance() builds the game with its
// sprites and HUD font (Game::Assets::Load). Code that runs the game's rules without a display
// (tests) calls Game::createIstance(Game::Assets::None) before anything reaches getIstance():
// the game is then built with every member in place, its sprites and font empty, and reads no
// file.
#include <cstdint>
#include <list>

#include "Bitmap.h"
#include "ParticleBox.h"
#include "Player.h"
#include "Rgba.h"
#include "ShipBoxes.h"
#include "TextRenderer.h"
#include "Unit.h"

// The game's sprite images, one per file of the folder "Gfx".
struct GameSprites {
    ol::Bitmap asteroid;     // "Asteroid.png"
    ol::Bitmap playership;   // "Playership.png"
    ol::Bitmap mothership;   // "Mothership.png"
    ol::Bitmap child;        // "Child.png"
    ol::Bitmap blackHole;    // "BH.png"
    ol::Bitmap steelbox;     // "steelbox.png"
    ol::Bitmap healbot;      // "Healbot.png"
    ol::Bitmap snake;        // "snake.png"
    ol::Bitmap crossbullet;  // "crossbullet.png"
    ol::Bitmap crosshair;    // "crosshair.png"
    ol::Bitmap superball;    // "superball.png"
    ol::Bitmap tentacle;     // "tentacle.png"
    ol::Bitmap powerup;      // "powerup.png"
};

class Game;

// Deletes the game at process exit.
class SmartGameCleaner {
public:
    explicit SmartGameCleaner(Game* game_) { setTo(game_); }
    ~SmartGameCleaner();
    SmartGameCleaner(const SmartGameCleaner&) = delete;
    SmartGameCleaner& operator=(const SmartGameCleaner&) = delete;
    void setTo(Game* game_) { game = game_; }

private:
    Game* game = nullptr;
};

class Game {
public:
    // Whether building the game reads its sprite and font files.
    enum class Assets : int32_t { Load = 0, None = 1 };

    // The game, built with its files on first use. While it is being destroyed (at process
    // exit, also after a failed load) the dying game is returned. Only one game is ever built:
    // asking for one while it is being built, or after it was destroyed, aborts the process.
    static Game* getIstance();
    // The game, built with the given assets if it does not exist yet (an existing game is
    // returned as it is).
    static Game* createIstance(Assets assets);

    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Deletes every unit and particle and logs the counts left.
    void clearGame();
    // Deletes every unit of the four lists.
    void clearAll();
    // Resets the game for a new run.
    void initGame();

    // One logic tick (effects, camera, units, collisions, score, phase clock).
    void updateLogic();
    void handleShips();
    void handleBullets();
    void handlePowerups();
    // Adds points (doubled under "x2") and shows them rising from world (x, y).
    void addToScore(float points, float x, float y);
    // The arrivals of one game second.
    void spawn();
    // A ten-segment snake whose head stands at (x, y).
    void addSnake(float x, float y);
    // Keyboard and mouse, once per tick after the tick's logic.
    void getInput();
    // One frame of the running game.
    void render();
    // The modal quit dialog.
    void pause();

    // Camera: a shake of count kicks of up to amplitude, replacing a running one; one tick of
    // the shake; one tick of the follow.
    void setCameraShake(int amplitude, int count);
    void shakeCamera();
    void centerCameraOnPlayer();

    // Called by the bosses' constructors and destructors: the phase clock stands meanwhile.
    void startBossEncounter() { bossEncounter = true; }
    void endBossEncounter() { bossEncounter = false; }

    bool isEnded() const { return gameEnded; }
    float getScore() const { return score; }
    float getCameraX() const { return cameraX; }
    float getCameraY() const { return cameraY; }
    int getShakeAmplitude() const { return shakeAmplitude; }
    int getShakesLeft() const { return shakesLeft; }
    int getGameSeconds() const { return gameSeconds; }
    int getPhase() const { return phase; }
    bool isBossEncounter() const { return bossEncounter; }
    int getSweepX() const { return sweepX; }
    // Game seconds that rolled their spawns since the program started.
    long getSpawnRounds() const { return spawnRounds; }

    // Builds a boss for phase 7 (first) and phase 11 (second); null makers bring no boss.
    using UnitMaker = Unit* (*)();
    static void setBossMakers(UnitMaker first, UnitMaker second);
    // Replaces the quit dialog that Esc opens (null: the game's own); returns the previous one.
    using PauseDialog = void (*)(Game&);
    static PauseDialog setPauseDialog(PauseDialog dialog);

    // World to screen.
    float translateX(float x) const { return x - cameraX; }
    float translateY(float y) const { return y - cameraY; }
    void setCameraXY(float x, float y) {
        cameraX = x;
        cameraY = y;
    }

    bool assetsLoaded() const { return assets == Assets::Load; }

    // Owning lists of units.
    std::list<Unit*> ships;
    std::list<Unit*> playerBullets;
    std::list<Unit*> enemyBullets;
    std::list<Unit*> powerups;
    // Built with the game and kept across runs.
    PlayerShip player{400.0f, 300.0f};
    // Background stars: drawn every frame, never updated.
    ParticleBox stars;
    // Every effect particle; updated every tick.
    ParticleBox particles;
    GameSprites sprites;
    // The HUD font; the text particles print with it too.
    ol::TextRenderer hudText;

    static SmartGameCleaner cleaner;
    // Colour of the battlefield's border.
    static const ol::Rgba borderCol;

private:
    explicit Game(Assets assets);
    void loadAssets();
    // One game second of the phase clock.
    void passGameSecond();
    void runQuitDialog();

    // The steps of handleBullets.
    void handlePlayerBullets();
    void handleEnemyBullets();
    // One player projectile against the ships.
    void hitShips(Unit& bullet);
    // The ship walk of hitShips from s on; records the box of each ship it passes by while it
    // has changed none, and returns whether it changed none (no hit, no deletion).
    bool walkShips(std::list<Unit*>::iterator s, Unit& bullet, const CollisionBox& bulletBox);
    void bulletHitsShip(Unit& bullet, Unit& ship);
    // Deletes the projectile at it when it is dead or has left the battlefield (bursting in its
    // colour when it left); returns the next element.
    std::list<Unit*>::iterator dropIfSpent(std::list<Unit*>& list, std::list<Unit*>::iterator it);

    friend struct GameTestAccess;

    static Game* currentIstance;

    Assets assets;
    // The quit dialog's font, loaded at its first opening and kept for the later ones: every
    // font load keeps its face and renderer until the process ends, so a load per opening
    // would grow the process with every pause.
    ol::TextRenderer pauseFont;
    bool pauseFontLoaded = false;
    // The world point shown at the screen's top-left corner.
    float cameraX = 0.0f;
    float cameraY = 0.0f;
    // The running shake: its largest kick and the kicks still to come.
    int shakeAmplitude = 0;
    int shakesLeft = 0;
    // Set when the player quits; ends the run.
    bool gameEnded = false;
    float score = 0.0f;
    // Game seconds of this game; they stand still while a boss lives.
    int gameSeconds = 0;
    // 0 to 12.
    int phase = 0;
    bool bossEncounter = false;
    // The phase-change sweep's position; 2000 and beyond mean no sweep.
    int sweepX = 2001;
    long spawnRounds = 0;
    // The ships' boxes as the projectile pass last found them.
    ShipBoxes shipBoxes;
};
