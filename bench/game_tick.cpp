// Logic ticks of a heavy world: 300 enemy ships, 500 projectiles of each side and 50,000 effect
// particles. Every projectile emits a photon per tick, as the game's projectiles do, and each
// tick tops the effects up to 50,000 with explosions, so the world stays as heavy as it starts.
// Besides the whole tick, its three costly steps run alone: the effect particles, the
// projectile pass (every player projectile against every ship) and the ship pass. The time
// budget of a tick is 10 ms (100 ticks a second); the summary prints each step's share of it.
// Needs no display: ./bench_game_tick
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Game.h"
#include "Rgba.h"
#include "Utils.h"

namespace {

constexpr int kShips = 300;
constexpr int kBulletsPerSide = 500;
constexpr int kParticles = 50000;
constexpr double kBudgetSeconds = 0.010;

// Projectiles emit photons only while whole ticks run, since only those retire particles.
bool gEmit = true;

// Keeps itself inside the battlefield by bouncing off a margin, and never dies.
class BenchUnit : public Unit {
public:
    BenchUnit(float x_, float y_, float vx_, float vy_, float half_, float damage_, bool emits_)
        : Unit(x_, y_), vx(vx_), vy(vy_), half(half_), damage(damage_), emits(emits_) {
        hp = maxHp = 1e30f;
    }
    void update() override {
        x += vx;
        y += vy;
        if (x < 100.0f || x > 1900.0f) vx = -vx;
        if (y < 100.0f || y > 1900.0f) vy = -vy;
        if (emits && gEmit) Game::getIstance()->particles.addPhoton(x, y, 2.0f);
    }
    void draw() const override {}
    void onCollide(Unit& other) override { other.modifyHp(-damage); }
    float getScore() const override { return 100.0f; }
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override {
        return CollisionBox(x - half, y - half, x + half, y + half);
    }
    ol::Rgba getColor() const override { return ol::Rgba::YELLOW; }

private:
    float vx, vy, half, damage;
    bool emits;
};

float spread(int i, int n, float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>((i * 7919) % n) / static_cast<float>(n);
}

Game* world() {
    static Game* game = [] {
        Game* g = Game::createIstance(Game::Assets::None);
        g->initGame();
        g->player.setBuff(BUFF_INVULNERABLE);
        // A boss encounter holds the clock, so no phase change clears the world.
        g->startBossEncounter();
        for (int i = 0; i < kShips; ++i) {
            g->ships.push_back(new BenchUnit(spread(i, kShips, 150, 1850), spread(i + 1, kShips, 150, 1850),
                                             0.5f, -0.3f, 20.0f, 3.0f, false));
        }
        for (int i = 0; i < kBulletsPerSide; ++i) {
            g->playerBullets.push_back(new BenchUnit(spread(i, kBulletsPerSide, 150, 1850),
                                                     spread(i + 3, kBulletsPerSide, 150, 1850), 6.0f,
                                                     4.0f, 4.0f, 1.0f, true));
            g->enemyBullets.push_back(new BenchUnit(spread(i + 5, kBulletsPerSide, 150, 1850),
                                                    spread(i, kBulletsPerSide, 150, 1850), -5.0f,
                                                    3.0f, 4.0f, 1.0f, true));
        }
        return g;
    }();
    return game;
}

void topUpParticles(Game& g) {
    int i = 0;
    while (g.particles.getCount() < kParticles) {
        g.particles.addExplosion(spread(i, 97, 100, 1900), spread(i + 1, 97, 100, 1900), ol::Rgba::RED);
        ++i;
    }
}

template <typename Step>
void runTicks(benchmark::State& state, bool emit, Step step) {
    ScopedScreenSize screen(1024, 768);
    gEmit = emit;
    Game& g = *world();
    topUpParticles(g);
    for (auto _ : state) {
        step(g);
        topUpParticles(g);
    }
    state.counters["particles"] = g.particles.getCount();
    state.counters["ships"] = static_cast<double>(g.ships.size());
}

void BM_WholeTick(benchmark::State& state) {
    runTicks(state, true, [](Game& g) { g.updateLogic(); });
}
void BM_Particles(benchmark::State& state) {
    runTicks(state, false, [](Game& g) { g.particles.update(); });
}
void BM_ProjectilePass(benchmark::State& state) {
    runTicks(state, false, [](Game& g) { g.handleBullets(); });
}
void BM_ShipPass(benchmark::State& state) {
    runTicks(state, false, [](Game& g) { g.handleShips(); });
}

BENCHMARK(BM_WholeTick)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Particles)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ProjectilePass)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ShipPass)->Unit(benchmark::kMillisecond)->MinTime(0.5);

std::map<std::string, double> secondsPerTick;

// Prints each benchmark's real time per tick and its share of the 10 ms budget.
class BudgetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations == 0) continue;
            secondsPerTick[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nWorld: %d enemy ships, %d projectiles of each side, %d effect particles.\n", kShips,
                kBulletsPerSide, kParticles);
    for (const auto& [name, seconds] : secondsPerTick) {
        std::printf("%-24s %8.3f ms per tick = %5.1f %% of the 10 ms budget\n", name.c_str(),
                    seconds * 1000.0, seconds / kBudgetSeconds * 100.0);
    }
    benchmark::Shutdown();
    return 0;
}
