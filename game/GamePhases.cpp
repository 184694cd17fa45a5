// The phase clock: one game second per 100 ticks, the phase changes at fixed seconds, the bosses
// arrive with phases 7 and 11, and the spawner rolls each second that begins without a boss.
#include "Bosses.h"
#include "Game.h"
#include "Log.h"
#include "Rgba.h"
#include "Utils.h"

namespace {

// Entry n is the game second at which phase n ends; the last phase never ends.
constexpr int phasesStart[12] = {3, 30, 60, 90, 120, 140, 160, 165, 200, 250, 300, 305};
constexpr int LAST_ENDING_PHASE = 11;
constexpr int FIRST_BOSS_PHASE = 7;
constexpr int SECOND_BOSS_PHASE = 11;

Game::UnitMaker firstBossMaker = makeSuperballBoss;
Game::UnitMaker secondBossMaker = makeCrabBoss;

}  // namespace

void Game::setBossMakers(UnitMaker first, UnitMaker second) {
    firstBossMaker = first;
    secondBossMaker = second;
}

void Game::passGameSecond() {
    // While a boss lives the second is lost: nothing spawns and the phase stands.
    if (bossEncounter) return;
    ++gameSeconds;

    // Both tests are equalities: a clock stepped past an end second (the T key) never meets it.
    if (phase <= LAST_ENDING_PHASE && gameSeconds == phasesStart[phase] - 1) sweepX = 0;
    if (phase <= LAST_ENDING_PHASE && gameSeconds == phasesStart[phase]) {
        clearUnitList(ships);
        clearUnitList(enemyBullets);
        ++phase;
        if (phase <= LAST_ENDING_PHASE) {
            particles.addStaticText("PHASE " + ol::ToString(phase), 450.0f, 200.0f, ol::Rgba::WHITE,
                                    700.0f);
        }
        if (phase == FIRST_BOSS_PHASE || phase == SECOND_BOSS_PHASE) {
            particles.addStaticText("BOSS INCOMING!", 370.0f, 250.0f, ol::Rgba::WHITE, 700.0f);
            const UnitMaker maker = phase == FIRST_BOSS_PHASE ? firstBossMaker : secondBossMaker;
            // The boss's constructor starts the encounter (and may append units of its own
            // before it is appended itself).
            if (maker != nullptr) ships.push_back(maker());
        }
    }

    ++spawnRounds;
    spawn();
}
