// A scripted world replayed for many ticks: every kind of enemy ship, every kind of projectile,
// power-ups, the spawner and thousands of particles, with the player's ship steering, firing
// and charging. Its whole state (every unit and particle in list order, the player's ship, the
// score, the camera, the random draws consumed) is folded into one digest, which must stay the
// digest recorded when the world was first replayed: any change to the order of the draws, of
// the lists, or to one float of the results shows here.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <typeinfo>

#include "Bullets.h"
#include "Game.h"
#include "Input.h"
#include "Particle.h"
#include "Powerups.h"
#include "Random.h"
#include "Ships.h"
#include "Utils.h"

struct GameTestAccess {
    static void setPhase(Game& game, int phase) { game.phase = phase; }
};

namespace {

// A fixed stream of 15-bit draws (a 32-bit linear congruential generator, high bits kept), so
// the replay needs no script long enough for every draw it makes.
class ReplayRandom final : public RandomSource {
public:
    ReplayRandom() : previous_(setRandomSource(this)) {}
    ~ReplayRandom() override { setRandomSource(previous_); }
    ReplayRandom(const ReplayRandom&) = delete;
    ReplayRandom& operator=(const ReplayRandom&) = delete;

    int draw() override {
        state_ = state_ * 1664525u + 1013904223u;
        ++consumed_;
        return static_cast<int>(state_ >> 17) & RANDOM_DRAW_MAX;
    }
    uint64_t consumed() const { return consumed_; }

private:
    uint32_t state_ = 20261212u;
    uint64_t consumed_ = 0;
    RandomSource* previous_;
};

// FNV-1a over the exact bits of what it is given.
class Digest {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 1099511628211ull;
        }
    }
    void f(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bytes(&bits, sizeof bits);
    }
    void i(int64_t v) { bytes(&v, sizeof v); }
    void s(const std::string& v) {
        i(static_cast<int64_t>(v.size()));
        bytes(v.data(), v.size());
    }
    void rgba(const ol::Rgba& c) {
        f(c.r);
        f(c.g);
        f(c.b);
        f(c.a);
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

void digestUnits(Digest& d, const std::list<Unit*>& list, std::set<std::string>& kindsSeen) {
    d.i(static_cast<int64_t>(list.size()));
    for (const Unit* u : list) {
        const std::string kind = typeid(*u).name();
        kindsSeen.insert(kind);
        d.s(kind);
        d.f(u->getX());
        d.f(u->getY());
        d.f(u->getHp());
        d.f(u->getMaxHp());
        const CollisionBox box = u->getCollisionBox();
        d.f(box.x1);
        d.f(box.y1);
        d.f(box.x2);
        d.f(box.y2);
        if (const auto* a = dynamic_cast<const AsteroidShip*>(u)) d.i(a->getSize());
        if (const auto* m = dynamic_cast<const MotherShip*>(u)) d.i(m->getChildTimer());
        if (const auto* c = dynamic_cast<const ChildShip*>(u)) d.i(c->getShotTimer());
        if (const auto* b = dynamic_cast<const BlackHoleShip*>(u)) d.f(b->getOpacity());
        if (const auto* s = dynamic_cast<const SteelBoxShip*>(u)) {
            d.f(s->getHeading());
            d.f(s->getPushSpeed());
        }
        if (const auto* h = dynamic_cast<const HealBotShip*>(u)) d.f(h->getHealCooldown());
        if (const auto* c = dynamic_cast<const CrossBullet*>(u)) d.f(c->getSpinAngle());
        if (const auto* m = dynamic_cast<const PlayerFollowMissile*>(u)) {
            d.i(m->getHomingDelay());
            d.f(m->getFacingAngle());
        }
    }
}

void digestParticles(Digest& d, const ParticleBox& box) {
    d.i(box.getCount());
    for (const auto& p : box.getParticles()) {
        d.s(typeid(*p).name());
        d.f(p->getX());
        d.f(p->getY());
        d.f(p->getVx());
        d.f(p->getVy());
        d.f(p->getLife());
        d.f(p->getFade());
        d.i(p->getBounce() ? 1 : 0);
        d.rgba(p->getColor());
        if (const auto* s = dynamic_cast<const Sparkle*>(p.get())) d.f(s->getLength());
        if (const auto* ph = dynamic_cast<const Photon*>(p.get())) d.f(ph->getRadius());
        if (const auto* t = dynamic_cast<const FloatTextParticle*>(p.get())) d.s(t->getText());
        if (const auto* t = dynamic_cast<const StaticTextParticle*>(p.get())) d.s(t->getText());
        if (const auto* st = dynamic_cast<const StarParticle*>(p.get())) d.f(st->getDepth());
    }
}

void digestWorld(Digest& d, const Game& game, const ReplayRandom& random,
                 std::set<std::string>& kindsSeen) {
    d.i(static_cast<int64_t>(random.consumed()));
    d.f(game.getScore());
    d.f(game.getCameraX());
    d.f(game.getCameraY());
    d.i(game.getShakeAmplitude());
    d.i(game.getShakesLeft());
    d.i(game.getGameSeconds());
    d.i(game.getPhase());
    d.i(game.getSweepX());
    const PlayerShip& p = game.player;
    d.f(p.getX());
    d.f(p.getY());
    d.f(p.getHp());
    d.f(p.getVx());
    d.f(p.getVy());
    d.f(p.getAngle());
    d.i(p.getBuff());
    d.i(p.getBuffTimer());
    d.i(p.getWeaponLv());
    d.i(p.getMainWeapCD());
    d.i(p.getMissileCD());
    d.i(p.getSpecialCD());
    d.i(p.getSpecialCharge());
    digestUnits(d, game.ships, kindsSeen);
    digestUnits(d, game.playerBullets, kindsSeen);
    digestUnits(d, game.enemyBullets, kindsSeen);
    digestUnits(d, game.powerups, kindsSeen);
    digestParticles(d, game.particles);
    d.i(Unit::getNumIstances());
}

float randomIn(float low, float high) { return getRandom(low, high); }

// The opening world, every position and angle drawn from the replay's random source.
void populate(Game& game) {
    for (int i = 0; i < 8; ++i) game.ships.push_back(new AsteroidShip(randomIn(200, 1800), randomIn(200, 1800), 64));
    for (int i = 0; i < 4; ++i) game.ships.push_back(new MotherShip(randomIn(200, 1800), randomIn(200, 1800)));
    for (int i = 0; i < 3; ++i) game.ships.push_back(new ChildShip(randomIn(200, 1800), randomIn(200, 1800), 70));
    for (int i = 0; i < 2; ++i) game.ships.push_back(new BlackHoleShip(randomIn(200, 1800), randomIn(200, 1800)));
    for (int i = 0; i < 6; ++i) game.ships.push_back(new SteelBoxShip(randomIn(200, 1800), randomIn(200, 1800)));
    for (int i = 0; i < 3; ++i) game.ships.push_back(new HealBotShip(randomIn(200, 1800), randomIn(200, 1800)));
    game.addSnake(1900, randomIn(300, 1700));
    game.addSnake(1700, randomIn(300, 1700));
    // Ships near the player's ship, so its shots and its body hit from the first ticks.
    game.ships.push_back(new AsteroidShip(600, 300, 64));
    game.ships.push_back(new SteelBoxShip(450, 330));
    game.ships.push_back(new HealBotShip(700, 500));
    game.ships.push_back(new MotherShip(520, 420));

    for (int i = 0; i < 30; ++i) {
        game.playerBullets.push_back(new PlayerBaseBullet(randomIn(100, 1900), randomIn(100, 1900), randomIn(-3.2f, 3.2f)));
    }
    for (int i = 0; i < 6; ++i) {
        game.playerBullets.push_back(new PlayerFollowMissile(randomIn(100, 1900), randomIn(100, 1900), randomIn(-3.2f, 3.2f)));
        game.playerBullets.push_back(new PlayerNovaMissile(randomIn(100, 1900), randomIn(100, 1900), randomIn(-3.2f, 3.2f)));
    }
    for (int i = 0; i < 12; ++i) {
        game.enemyBullets.push_back(new CrossBullet(randomIn(100, 1900), randomIn(100, 1900), randomIn(-3.2f, 3.2f)));
        game.enemyBullets.push_back(new CrabBossBullet(randomIn(100, 1900), randomIn(100, 1900), randomIn(-3.2f, 3.2f)));
    }
    // Two aimed at the player's ship, to hit it.
    game.enemyBullets.push_back(new CrossBullet(300, 300, getLineAngle(300, 300, 400, 300)));
    game.enemyBullets.push_back(new CrabBossBullet(500, 300, getLineAngle(500, 300, 400, 300)));

    game.powerups.push_back(new Powerup(400, 300));  // taken at once
    game.powerups.push_back(new Powerup(randomIn(200, 1800), randomIn(200, 1800)));
    game.particles.addExplosion(1000, 1000, ol::Rgba::RED);
}

// The player's hands: steering that changes every 40 ticks, the pointer circling the screen,
// the fire button held throughout and the special weapon charged now and then.
void play(ScriptedInput& input, int tick) {
    static constexpr int steering[][2] = {{KEY_RIGHT, KEY_DOWN}, {KEY_D, 0}, {KEY_LEFT, KEY_UP},
                                          {KEY_S, KEY_A},        {0, 0},     {KEY_W, KEY_RIGHT}};
    input.releaseAll();
    const auto& keys = steering[(tick / 40) % 6];
    for (const int key : keys) {
        if (key != 0) input.press(key);
    }
    const int phase = tick % 360;
    input.setMouse(512 + (phase < 180 ? phase * 2 - 180 : 540 - phase * 2) * 2, 384 + (tick % 97) * 3 - 140);
    input.setMouseButtons(1 | ((tick % 300) < 5 ? 2 : 0));
}

TEST(TickReplay, AScriptedWorldEndsInItsRecordedState) {
    const ScopedScreenSize screen(1024, 768);
    ReplayRandom random;
    ScriptedInput input;
    Game* const game = Game::createIstance(Game::Assets::None);
    game->initGame();
    GameTestAccess::setPhase(*game, 10);  // the spawner's phase with every kind of ship
    game->player.setWeaponLv(PlayerShip::MAX_WEAPON_LV);
    populate(*game);

    constexpr int kTicks = 1500;
    Digest digest;
    std::set<std::string> kindsSeen;
    int mostParticles = 0;
    std::size_t mostShips = 0;
    float lowestPlayerHp = PlayerShip::MAX_HP;
    for (int tick = 0; tick < kTicks; ++tick) {
        game->updateLogic();
        play(input, tick);
        game->getInput();
        mostParticles = std::max(mostParticles, game->particles.getCount());
        mostShips = std::max(mostShips, game->ships.size());
        lowestPlayerHp = std::min(lowestPlayerHp, game->player.getHp());
        // The whole state every few ticks; a one-tick difference that heals itself still shows.
        if (tick % 10 == 9) digestWorld(digest, *game, random, kindsSeen);
    }

    // The replay is only worth its digest if it really played: every kind took part, ships
    // were shot and scored, the player's ship was hurt, and the effects were many.
    for (const std::type_info* kind :
         {&typeid(AsteroidShip), &typeid(MotherShip), &typeid(ChildShip), &typeid(BlackHoleShip),
          &typeid(SteelBoxShip), &typeid(HealBotShip), &typeid(SnakeShip), &typeid(PlayerBaseBullet),
          &typeid(PlayerFollowMissile), &typeid(PlayerNovaMissile), &typeid(CrossBullet),
          &typeid(CrabBossBullet), &typeid(Powerup)}) {
        EXPECT_EQ(kindsSeen.count(kind->name()), 1u) << kind->name();
    }
    EXPECT_GT(game->getScore(), 1000.0f);
    EXPECT_LT(lowestPlayerHp, PlayerShip::MAX_HP);
    EXPECT_GT(mostParticles, 5000);
    EXPECT_GT(mostShips, 40u);

    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "draws %" PRIu64 ", score %g, ships %zu, projectiles %zu + %zu, particles %d",
                  random.consumed(), static_cast<double>(game->getScore()), game->ships.size(),
                  game->playerBullets.size(), game->enemyBullets.size(), game->particles.getCount());
    EXPECT_EQ(digest.value(), UINT64_C(11407289680595758997)) << summary;
}

}  // namespace
