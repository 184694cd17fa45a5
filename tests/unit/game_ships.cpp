// Enemy ships: what every kind shares (hit points, score, box, contact, death effects) and the
// asteroid's drift and splitting.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Constants.h"
#include "Game.h"
#include "Random.h"
#include "Ships.h"
#include "Utils.h"
#include "game_tick_units.h"

namespace {

class Ships : public ::testing::Test {
protected:
    void SetUp() override {
        game = Game::createIstance(Game::Assets::None);
        game->initGame();
        game->particles.clearAll();
        game->player.setX(400.0f);
        game->player.setY(300.0f);
        game->player.setVelocity(0.0f, 0.0f);
    }
    void TearDown() override {
        clearUnitList(game->ships);
        clearUnitList(game->enemyBullets);
        game->particles.clearAll();
    }

    // Particles of the effect box in one colour.
    int particlesIn(const ol::Rgba& color) const {
        int n = 0;
        for (const auto& p : game->particles.getParticles()) {
            const ol::Rgba& c = p->getColor();
            if (c.r == color.r && c.g == color.g && c.b == color.b && c.a == color.a) ++n;
        }
        return n;
    }

    ScriptedRandom random{{16384}, true};
    Game* game = nullptr;
};

struct Kind {
    const char* name;
    std::function<Unit*(float x, float y)> make;
    float hp;
    float score;
    float half;
    ol::Rgba color;
    bool commonContact;
    // Particles of the class colour its destruction adds (70: a symmetric explosion).
    int deathSparks;
    // The camera shake its destruction starts: amplitude, kicks (0, 0: none).
    int shakeAmplitude, shakeCount;
};

std::vector<Kind> kinds() {
    return {
        {"asteroid 64", [](float x, float y) { return new AsteroidShip(x, y, 64); }, 75, 100, 32,
         AsteroidShip::color, true, 70, 0, 0},
        {"asteroid 48", [](float x, float y) { return new AsteroidShip(x, y, 48); }, 50, 100, 24,
         AsteroidShip::color, true, 70, 0, 0},
        {"asteroid 32", [](float x, float y) { return new AsteroidShip(x, y, 32); }, 25, 100, 16,
         AsteroidShip::color, true, 70, 0, 0},
        {"mother", [](float x, float y) { return new MotherShip(x, y); }, 450, 500, 32,
         MotherShip::color, true, 70, 10, 15},
        {"child", [](float x, float y) { return new ChildShip(x, y, 70); }, 150, 100, 32,
         ChildShip::color, true, 70, 0, 0},
        {"black hole", [](float x, float y) { return new BlackHoleShip(x, y); }, 400, 1000, 32,
         BlackHoleShip::color, true, 0, 0, 0},
        {"steel box", [](float x, float y) { return new SteelBoxShip(x, y); }, 1, 300, 32,
         SteelBoxShip::color, false, 0, 3, 15},
        {"heal bot", [](float x, float y) { return new HealBotShip(x, y); }, 800, 900, 32,
         HealBotShip::color, true, 70, 0, 0},
        {"snake", [](float x, float y) { return new SnakeShip(x, y, 1.5f, 0.0f); }, 100, 150, 32,
         SnakeShip::color, true, 70, 0, 0},
    };
}

TEST_F(Ships, EachKindHasItsHitPointsScoreBoxAndColour) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<Unit> ship(kind.make(1000.0f, 900.0f));
        EXPECT_EQ(ship->getHp(), kind.hp);
        EXPECT_EQ(ship->getMaxHp(), kind.hp);
        EXPECT_EQ(ship->getScore(), kind.score);
        EXPECT_TRUE(ship->isTargettable());
        const CollisionBox box = ship->getCollisionBox();
        EXPECT_EQ(box.x1, 1000.0f - kind.half);
        EXPECT_EQ(box.y1, 900.0f - kind.half);
        EXPECT_EQ(box.x2, 1000.0f + kind.half);
        EXPECT_EQ(box.y2, 900.0f + kind.half);
        const ol::Rgba c = ship->getColor();
        EXPECT_EQ(c.r, kind.color.r);
        EXPECT_EQ(c.a, kind.color.a);
        ship.reset();
        clearUnitList(game->ships);
        game->particles.clearAll();
    }
}

TEST_F(Ships, ColoursOfTheRoster) {
    EXPECT_EQ(AsteroidShip::color.b, 0.9f);
    EXPECT_EQ(BlackHoleShip::color.a, 0.5f);
    EXPECT_EQ(BlackHoleShip::magneticfieldColor.r, 0.1f);
    EXPECT_EQ(HealBotShip::color.r, static_cast<float>(17.0 / 256.0));
    EXPECT_EQ(HealBotShip::color.g, static_cast<float>(14.0 / 15.0));
    EXPECT_EQ(HealBotShip::color.b, static_cast<float>(172.0 / 256.0));
    EXPECT_EQ(SnakeShip::color.g, 0.1f);
}

TEST_F(Ships, OnlyTheHealBotCannotBeHealed) {
    for (const Kind& kind : kinds()) {
        std::unique_ptr<Unit> ship(kind.make(1000.0f, 900.0f));
        EXPECT_EQ(ship->canBeHealed(), std::string(kind.name) != "heal bot") << kind.name;
        ship.reset();
        clearUnitList(game->ships);
    }
}

TEST_F(Ships, CommonContactTakesThreeAndBurstsInTheShipsColour) {
    for (const Kind& kind : kinds()) {
        if (!kind.commonContact) continue;
        SCOPED_TRACE(kind.name);
        std::unique_ptr<Unit> ship(kind.make(1000.0f, 900.0f));
        gt::TestUnit other("other", 1010.0f, 900.0f, 10.0f, 50.0f);
        game->particles.clearAll();
        ship->onCollide(other);
        EXPECT_EQ(other.getHp(), 47.0f);
        // An explosion of 100 sparks in the ship's colour, at the ship.
        EXPECT_EQ(game->particles.getCount(), 100);
        EXPECT_EQ(particlesIn(kind.color), 100);
        const auto& first = *game->particles.getParticles().front();
        EXPECT_EQ(first.getX(), 1000.0f);
        EXPECT_EQ(first.getY(), 900.0f);
        // The ship itself takes nothing from its own contact.
        EXPECT_EQ(ship->getHp(), kind.hp);
        ship.reset();
        clearUnitList(game->ships);
    }
}

TEST_F(Ships, DestructionEffectsPerKind) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        game->setCameraShake(0, 0);
        Unit* ship = kind.make(1000.0f, 900.0f);
        game->particles.clearAll();
        delete ship;
        EXPECT_EQ(particlesIn(kind.color), kind.deathSparks);
        if (kind.deathSparks > 0) {
            const auto& first = *game->particles.getParticles().front();
            EXPECT_EQ(first.getX(), 1000.0f);
            EXPECT_EQ(first.getY(), 900.0f);
        }
        EXPECT_EQ(game->getShakeAmplitude(), kind.shakeAmplitude);
        EXPECT_EQ(game->getShakesLeft(), kind.shakeCount);
        clearUnitList(game->ships);
    }
}

TEST_F(Ships, AsteroidDriftsAtOneWithinAQuarterTurnOfThePlayer) {
    // The player's ship lies straight left of the rock (angle pi): the drift is drawn in
    // [pi/2, 3pi/2], so the lowest draw heads straight up and the highest straight down.
    struct Case {
        int draw;
        float dx, dy;
    };
    for (const Case& c : {Case{0, 0.0f, -1.0f}, Case{32767, 0.0f, 1.0f}, Case{16384, -1.0f, 0.0f}}) {
        // The second draw is the speed of the burst when the rock goes.
        ScriptedRandom script({c.draw, 0});
        AsteroidShip rock(1000.0f, 300.0f, 32);
        EXPECT_EQ(script.remaining(), 1u);
        rock.update();
        EXPECT_NEAR(rock.getX(), 1000.0f + c.dx, 1e-3) << c.draw;
        EXPECT_NEAR(rock.getY(), 300.0f + c.dy, 1e-3) << c.draw;
    }
}

TEST_F(Ships, AsteroidSplitsIntoTwoThenThreeAimingAfreshAtThePlayer) {
    auto* rock = new AsteroidShip(1000.0f, 900.0f, 64);
    game->player.setX(1000.0f);
    game->player.setY(100.0f);  // straight above: angle pi/2
    game->particles.clearAll();
    {
        // Each child draws its drift (lowest: a quarter turn right of the player, that is
        // angle 0), then the parent's burst draws its speed.
        ScriptedRandom script({0, 0, 16384});
        delete rock;
        EXPECT_EQ(script.remaining(), 0u);
    }
    ASSERT_EQ(game->ships.size(), 2u);
    for (Unit* child : game->ships) {
        auto* a = dynamic_cast<AsteroidShip*>(child);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->getSize(), 48);
        EXPECT_EQ(a->getHp(), 50.0f);
        EXPECT_EQ(a->getX(), 1000.0f);
        EXPECT_EQ(a->getY(), 900.0f);
        EXPECT_NEAR(a->getHeading(), 0.0f, 1e-6);
    }
    EXPECT_EQ(particlesIn(AsteroidShip::color), 70);

    Unit* const first = game->ships.front();
    game->ships.pop_front();
    delete first;
    ASSERT_EQ(game->ships.size(), 4u);
    int small = 0;
    for (Unit* child : game->ships) small += dynamic_cast<AsteroidShip*>(child)->getSize() == 32;
    EXPECT_EQ(small, 3);
    EXPECT_EQ(dynamic_cast<AsteroidShip*>(game->ships.front())->getSize(), 48);

    // The smallest rocks split no further.
    const std::size_t before = game->ships.size();
    Unit* const last = game->ships.back();
    game->ships.pop_back();
    delete last;
    EXPECT_EQ(game->ships.size(), before - 1);
}

TEST_F(Ships, ClearingARockDeletesEveryFragmentWithNineBursts) {
    const int unitsBefore = Unit::getNumIstances();
    game->ships.push_back(new AsteroidShip(1000.0f, 900.0f, 64));
    game->particles.clearAll();
    clearUnitList(game->ships);
    EXPECT_TRUE(game->ships.empty());
    EXPECT_EQ(Unit::getNumIstances(), unitsBefore);
    EXPECT_EQ(particlesIn(AsteroidShip::color), (1 + 2 + 6) * 70);
}

TEST_F(Ships, ShotDownRockScoresAndItsFragmentsAreReachedInTheSameTick) {
    ScopedScreenSize screen(1024, 768);
    game->ships.push_back(new AsteroidShip(1000.0f, 900.0f, 64));
    game->ships.front()->modifyHp(-70.0f);  // 5 left
    // A projectile that deals 10 and dies on its first contact.
    gt::TestUnit* shot = gt::add(game->playerBullets, "shot", 1000.0f, 900.0f, 10.0f, 1.0f);
    shot->damage = 10.0f;
    game->handleBullets();
    EXPECT_EQ(game->getScore(), 100.0f);
    // The two fragments stand at the parent's centre, where the same projectile hits them in
    // the same walk: 10 each, without killing them.
    ASSERT_EQ(game->ships.size(), 2u);
    for (Unit* child : game->ships) EXPECT_EQ(child->getHp(), 40.0f);
    EXPECT_TRUE(game->playerBullets.empty());
}

TEST_F(Ships, RockLeavingTheBattlefieldSplitsAndItsOutsideFragmentsGoToo) {
    // Half outside on the left: the rock and all its fragments are outside and go in one walk,
    // the 48s splitting again; nothing scores.
    game->ships.push_back(new AsteroidShip(10.0f, 900.0f, 64));
    game->particles.clearAll();
    game->handleShips();
    EXPECT_TRUE(game->ships.empty());
    EXPECT_EQ(particlesIn(AsteroidShip::color), 9 * 70);
    EXPECT_EQ(game->getScore(), 0.0f);
}

}  // namespace
