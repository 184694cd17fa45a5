// Logic ticks of a heavy world built from the game's own units: 300 enemy ships of the kinds
// and in the mix the last spawning phase makes them (rocks, mother ships with their children,
// black holes, steel boxes, heal bots, ten-segment snakes), 1,000 projectiles (base bullets,
// homing and nova missiles of the player; cross and crab bullets of the enemies) and 50,000
// effect particles. Between ticks, untimed, the world is topped up to those numbers, so it stays
// as heavy as it starts while its units fly, hit, split, heal, fire and die by their own rules.
// The random draws come from a fixed stream, so every run (and every build of the game) replays
// the same world. Besides the whole tick, its three costly steps run alone: the effect particles,
// the projectile pass (every player projectile against every ship) and the ship pass. The time
// budget of a tick is 10 ms (100 ticks a second).
// Needs no display: ./bench_game_tick
#include <benchmark/benchmark.h>

#include <cmath>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <map>
#include <string>

#include "BenchReport.h"
#include "Bullets.h"
#include "Game.h"
#include "Random.h"
#include "Rgba.h"
#include "Ships.h"
#include "Utils.h"

namespace {

constexpr std::size_t kShips = 300;
constexpr std::size_t kPlayerProjectiles = 150;
constexpr std::size_t kEnemyProjectiles = 850;
constexpr int kParticles = 50000;
constexpr double kBudgetMs = 10.0;
// Every benchmark runs this many ticks, so before and after a change they tick the same worlds.
constexpr int kTicks = 300;
constexpr int kWarmUpTicks = 100;

// A fixed stream of 15-bit draws; installed for the whole run.
class BenchRandom final : public RandomSource {
public:
    int draw() override {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 17) & RANDOM_DRAW_MAX;
    }
    uint32_t state = 1;
};

BenchRandom benchRandom;

float rnd(float a, float b) { return getRandom(a, b); }

// The last spawning phase's chances, in percent: snake, rock, mother, heal bot, steel box,
// black hole. A snake brings ten segments.
void addEnemy(Game& g, int n) {
    switch (n % 13) {
        case 0: g.addSnake(1900.0f, rnd(200.0f, 1800.0f)); break;
        case 1: case 2: g.ships.push_back(new AsteroidShip(rnd(100.0f, 1900.0f), rnd(100.0f, 1900.0f), 64)); break;
        case 3: case 4: g.ships.push_back(new MotherShip(rnd(100.0f, 1900.0f), rnd(100.0f, 1900.0f))); break;
        case 5: case 6: g.ships.push_back(new HealBotShip(rnd(100.0f, 1900.0f), rnd(100.0f, 1900.0f))); break;
        case 12: g.ships.push_back(new BlackHoleShip(rnd(100.0f, 1900.0f), rnd(100.0f, 1900.0f))); break;
        default: g.ships.push_back(new SteelBoxShip(rnd(100.0f, 1900.0f), rnd(100.0f, 1900.0f))); break;
    }
}

// From the player's ship, as its weapons fire them, in every direction.
void addPlayerProjectile(Game& g, int n) {
    const float a = rnd(-PI_F, PI_F);
    const float x = g.player.getX() + 32.0f * std::cos(a);
    const float y = g.player.getY() - 32.0f * std::sin(a);
    switch (n % 7) {
        case 5: g.playerBullets.push_back(new PlayerFollowMissile(x, y, a)); break;
        case 6: g.playerBullets.push_back(new PlayerNovaMissile(x, y, a)); break;
        default: g.playerBullets.push_back(new PlayerBaseBullet(x, y, a)); break;
    }
}

void addEnemyProjectile(Game& g, int n) {
    const float x = rnd(100.0f, 1900.0f);
    const float y = rnd(100.0f, 1900.0f);
    const float a = rnd(-PI_F, PI_F);
    if (n % 6 == 5) {
        g.enemyBullets.push_back(new CrabBossBullet(x, y, a));
    } else {
        g.enemyBullets.push_back(new CrossBullet(x, y, a));
    }
}

struct Counts {
    double ships = 0, projectiles = 0, particles = 0;
};

// Numbers the units the top-ups add, which picks their kinds.
int added = 0;

Counts topUp(Game& g) {
    int& n = added;
    while (g.ships.size() < kShips) addEnemy(g, n++);
    while (g.playerBullets.size() < kPlayerProjectiles) addPlayerProjectile(g, n++);
    while (g.enemyBullets.size() < kEnemyProjectiles) addEnemyProjectile(g, n++);
    while (g.particles.getCount() < kParticles) {
        g.particles.addExplosion(rnd(50.0f, 1950.0f), rnd(50.0f, 1950.0f), ol::Rgba::RED);
    }
    return {static_cast<double>(g.ships.size()),
            static_cast<double>(g.playerBullets.size() + g.enemyBullets.size()),
            static_cast<double>(g.particles.getCount())};
}

// The same fresh world for every benchmark.
Game& freshWorld() {
    Game& g = *Game::createIstance(Game::Assets::None);
    // The units of the previous benchmark draw as they go, so the stream restarts after them.
    g.initGame();
    benchRandom.state = 20261212u;
    added = 0;
    g.player.setX(1000.0f);
    g.player.setY(1000.0f);
    g.player.setVelocity(0.0f, 0.0f);
    g.stars.clearAll();
    // The clock stands as in a boss fight, so no phase change clears the world.
    g.startBossEncounter();
    g.player.setWeaponLv(PlayerShip::MAX_WEAPON_LV);
    topUp(g);
    // A game that has run a while: the opening burst of particles has gone, and the heap holds
    // units and particles in the order their lives made, not in the order they were first built.
    for (int i = 0; i < kWarmUpTicks; ++i) {
        g.updateLogic();
        topUp(g);
    }
    return g;
}

struct Result {
    double msPerTick = 0, cpuMsPerTick = 0;
    Counts counts;
};
std::map<std::string, Result> results;

// What a benchmark times of each tick; the rest of the tick runs untimed, so every benchmark
// ticks the same world.
enum class Part : int32_t { WholeTick, Particles, ShipPass, ProjectilePass };

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class PartClock {
public:
    template <typename F>
    void run(bool timed, F f) {
        if (!timed) {
            f();
            return;
        }
        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = threadCpuSeconds();
        f();
        cpu += threadCpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    }
    double wall = 0, cpu = 0;
};

void runTicks(benchmark::State& state, const char* name, Part part) {
    const ScopedScreenSize screen(1024, 768);
    Game& g = freshWorld();
    Counts sum;
    long ticks = 0;
    double cpuTotal = 0;
    for (auto _ : state) {
        PartClock clock;
        if (part == Part::WholeTick) {
            clock.run(true, [&] { g.updateLogic(); });
        } else {
            // updateLogic's steps, in its order; the phase clock stands still anyway.
            clock.run(part == Part::Particles, [&] { g.particles.update(); });
            g.shakeCamera();
            g.centerCameraOnPlayer();
            clock.run(part == Part::ShipPass, [&] { g.handleShips(); });
            clock.run(part == Part::ProjectilePass, [&] { g.handleBullets(); });
            g.handlePowerups();
            g.player.update();
        }
        state.SetIterationTime(clock.wall);
        cpuTotal += clock.cpu;
        const Counts c = topUp(g);
        sum.ships += c.ships;
        sum.projectiles += c.projectiles;
        sum.particles += c.particles;
        ++ticks;
    }
    const Counts mean{sum.ships / ticks, sum.projectiles / ticks, sum.particles / ticks};
    state.counters["ships"] = mean.ships;
    state.counters["projectiles"] = mean.projectiles;
    state.counters["particles"] = mean.particles;
    state.counters["cpu_ms"] = cpuTotal / ticks * 1000.0;
    results[name].counts = mean;
    results[name].cpuMsPerTick = cpuTotal / ticks * 1000.0;
}

void BM_WholeTick(benchmark::State& state) { runTicks(state, "BM_WholeTick", Part::WholeTick); }
void BM_Particles(benchmark::State& state) { runTicks(state, "BM_Particles", Part::Particles); }
void BM_ProjectilePass(benchmark::State& state) {
    runTicks(state, "BM_ProjectilePass", Part::ProjectilePass);
}
void BM_ShipPass(benchmark::State& state) { runTicks(state, "BM_ShipPass", Part::ShipPass); }

BENCHMARK(BM_WholeTick)->Unit(benchmark::kMillisecond)->Iterations(kTicks)->UseManualTime();
BENCHMARK(BM_Particles)->Unit(benchmark::kMillisecond)->Iterations(kTicks)->UseManualTime();
BENCHMARK(BM_ProjectilePass)->Unit(benchmark::kMillisecond)->Iterations(kTicks)->UseManualTime();
BENCHMARK(BM_ShipPass)->Unit(benchmark::kMillisecond)->Iterations(kTicks)->UseManualTime();

// Keeps each benchmark's wall time per tick (the timed part only).
class BudgetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            results[run.run_name.function_name].msPerTick = run.GetAdjustedRealTime() / unit * 1000.0;
        }
    }
};

// The one-line summary: what was measured, the figure beside the budget, the machine's load.
void printSummary(const std::string& what, double ms, double cpuMs) {
    char figure[160];
    std::snprintf(figure, sizeof figure, "%.3f ms per tick (CPU %.3f ms) against the %.0f ms budget (%.0f %%)",
                  ms, cpuMs, kBudgetMs, ms / kBudgetMs * 100.0);
    bench::printBenchSummary(what, figure);
}

}  // namespace

int main(int argc, char** argv) {
    setRandomSource(&benchRandom);
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto& [name, r] : results) {
        if (r.msPerTick == 0) continue;
        std::printf("%-18s %8.3f ms per tick (CPU %.3f) = %5.1f %% of the budget; on average %.0f ships, %.0f projectiles, %.0f particles\n",
                    name.c_str(), r.msPerTick, r.cpuMsPerTick, r.msPerTick / kBudgetMs * 100.0,
                    r.counts.ships, r.counts.projectiles, r.counts.particles);
    }
    benchmark::Shutdown();
    const auto whole = results.find("BM_WholeTick");
    if (whole != results.end() && whole->second.msPerTick > 0) {
        char what[160];
        std::snprintf(what, sizeof what,
                      "Game tick of the game's own units (%.0f enemy ships, %.0f projectiles, %.0f particles)",
                      whole->second.counts.ships, whole->second.counts.projectiles,
                      whole->second.counts.particles);
        printSummary(what, whole->second.msPerTick, whole->second.cpuMsPerTick);
    } else {
        bench::printBenchSummary("Game tick", "the whole tick was not measured (filtered out)");
    }
    setRandomSource(nullptr);
    return 0;
}
