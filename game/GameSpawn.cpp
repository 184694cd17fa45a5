// The arrivals of one game second: the current phase's enemies, each by its own chance, then
// perhaps a power-up; the last phase shows the closing texts instead of enemies.
#include <cstdlib>

#include "Constants.h"
#include "Game.h"
#include "Main.h"
#include "Powerups.h"
#include "Rgba.h"
#include "Ships.h"
#include "Utils.h"

namespace {

enum class Arrival : int32_t { Asteroid, Mother, BlackHole, SteelBox, HealBot, Snake };

struct Roll {
    float percent;
    Arrival arrival;
};

struct PhaseRolls {
    const Roll* rolls;
    int count;
};

constexpr Roll phase1[] = {{80, Arrival::Asteroid}};
constexpr Roll phase2[] = {{45, Arrival::Mother}};
constexpr Roll phase3[] = {{30, Arrival::BlackHole}, {30, Arrival::Asteroid}};
constexpr Roll phase4[] = {{100, Arrival::SteelBox}, {10, Arrival::SteelBox}};
constexpr Roll phase5[] = {{80, Arrival::SteelBox}, {30, Arrival::BlackHole}};
constexpr Roll phase6[] = {{60, Arrival::SteelBox}, {5, Arrival::BlackHole},
                           {15, Arrival::Asteroid}, {10, Arrival::Mother}};
constexpr Roll phase8[] = {{20, Arrival::Mother}, {20, Arrival::HealBot}};
constexpr Roll phase9[] = {{30, Arrival::Snake}};
constexpr Roll phase10[] = {{10, Arrival::Snake},   {10, Arrival::Asteroid},
                            {10, Arrival::Mother},  {10, Arrival::HealBot},
                            {20, Arrival::SteelBox}, {5, Arrival::BlackHole}};

// Phases 0, 7 (first boss) and 11 (second boss) bring no enemies; 12 has its texts instead.
constexpr PhaseRolls rollsOfPhase[12] = {
    {nullptr, 0}, {phase1, 1}, {phase2, 1}, {phase3, 2}, {phase4, 2},  {phase5, 2},
    {phase6, 4},  {nullptr, 0}, {phase8, 2}, {phase9, 1}, {phase10, 6}, {nullptr, 0},
};
constexpr int LAST_PHASE = 12;
constexpr int ASTEROID_SIZE = 64;
constexpr float SNAKE_HEAD_X = 1900.0f;
constexpr float POWERUP_PERCENT = 4.0f;
constexpr std::size_t MAX_POWERUPS = 4;

}  // namespace

void Game::spawn() {
    if (phase < 0 || phase > LAST_PHASE) {
        myLog.log("wrong phase! ", static_cast<float>(phase));
        std::exit(1);
    }

    if (phase == LAST_PHASE) {
        particles.addStaticText("CONGRATULATIONS!", 400.0f, 300.0f, ol::Rgba::WHITE, 700.0f);
        particles.addStaticText("Press esc to exit", 380.0f, 350.0f, ol::Rgba::WHITE, 700.0f);
    } else {
        const PhaseRolls& table = rollsOfPhase[phase];
        for (int i = 0; i < table.count; ++i) {
            const Roll& roll = table.rolls[i];
            if (probability(roll.percent) == 0.0f) continue;
            // The point's y is drawn before its x.
            const float y = getRandom(0.0f, BATTLEFIELD_SIZE);
            if (roll.arrival == Arrival::Snake) {
                addSnake(SNAKE_HEAD_X, y);
                continue;
            }
            const float x = getRandom(0.0f, BATTLEFIELD_SIZE);
            switch (roll.arrival) {
                case Arrival::Asteroid: ships.push_back(new AsteroidShip(x, y, ASTEROID_SIZE)); break;
                case Arrival::Mother: ships.push_back(new MotherShip(x, y)); break;
                case Arrival::BlackHole: ships.push_back(new BlackHoleShip(x, y)); break;
                case Arrival::SteelBox: ships.push_back(new SteelBoxShip(x, y)); break;
                case Arrival::HealBot: ships.push_back(new HealBotShip(x, y)); break;
                case Arrival::Snake: break;
            }
        }
    }

    // Drawn every second, whether or not there is room for another power-up.
    const float powerupRoll = probability(POWERUP_PERCENT);
    if (powerupRoll != 0.0f && powerups.size() < MAX_POWERUPS) {
        const float y = getRandom(0.0f, BATTLEFIELD_SIZE);
        const float x = getRandom(0.0f, BATTLEFIELD_SIZE);
        powerups.push_back(new Powerup(x, y));
    }
}

void Game::addSnake(float x, float y) {
    // One speed for the whole body; the phases are offset along it so the sway travels.
    const float speed = getRandom(1.0f, 2.0f);
    float swayPhase = -PI_F;
    const float step = PI_F / 5.0f;
    for (int i = 0; i < 10; ++i) {
        ships.push_back(new SnakeShip(x - 40.0f * static_cast<float>(i), y, speed, swayPhase));
        swayPhase += step;
    }
}
