#pragma once
// The object that runs a game: the unit lists, the player's ship, the particle boxes and the
// camera. A lazily created singleton reached through Game::getIstance().
//
// Building the world without files: the program's first getIstance() builds the game with its
// sprites and HUD font (Game::Assets::Load). Code that runs the game's rules without a display
// (tests) calls Game::createIstance(Game::Assets::None) before anything reaches getIstance():
// the game is then built with every member in place but reads no sprite or font file.
#include <cstdint>
#include <list>

#include "ParticleBox.h"
#include "Rgba.h"
#include "Unit.h"

// Stands in for the player's ship until its own class takes this place: a unit that stays where
// it is put, which the movements that chase the player read.
class PlayerPlaceholder final : public Unit {
public:
    PlayerPlaceholder(float x, float y) : Unit(x, y) {
        hp = 100.0f;
        maxHp = 100.0f;
    }
    void update() override {}
    void draw() const override {}
    void onCollide(Unit&) override {}
    bool isTargettable() const override { return false; }
    CollisionBox getCollisionBox() const override { return CollisionBox(x - 10, y - 10, x + 10, y + 10); }
    ol::Rgba getColor() const override { return ol::Rgba::WHITE; }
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

    // The game, built with its files on first use.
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
    PlayerPlaceholder player{400.0f, 300.0f};
    // Background stars: drawn every frame, never updated.
    ParticleBox stars;
    // Every effect particle; updated every tick.
    ParticleBox particles;

    static SmartGameCleaner cleaner;

private:
    explicit Game(Assets assets);

    static Game* currentIstance;

    Assets assets;
    // The world point shown at the screen's top-left corner.
    float cameraX = 0.0f;
    float cameraY = 0.0f;
};
