// The logic tick: its order, the collision passes, scoring and the removal of units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bullets.h"
#include "Game.h"
#include "Random.h"
#include "Utils.h"
#include "game_tick_units.h"

using gt::TestUnit;

namespace {

class Tick : public ::testing::Test {
protected:
    // Rebuilds the world for each test, so the journal and the lists hold only what that test
    // adds.
    void SetUp() override {
        game = gt::freshWorld();
    }
    // Entries of the journal that start with one of the prefixes, in order.
    static std::vector<std::string> entries(const std::vector<std::string>& prefixes) {
        std::vector<std::string> out;
        for (const std::string& e : gt::journal()) {
            for (const std::string& p : prefixes) {
                // Searching backwards from position 0 can match only at the start, which makes
                // this a starts-with test.
                if (e.rfind(p, 0) == 0) {
                    out.push_back(e);
                    // An entry that fits several prefixes is recorded once.
                    break;
                }
            }
        }
        return out;
    }

    ScopedScreenSize screen{1024, 768};
    // Repeats a middle draw, which loses the spawner's 4 percent roll, so no power-up turns up by
    // chance when a game second passes.
    ScriptedRandom random{{16384}, true};
    Game* game = nullptr;
};

TEST_F(Tick, RunsItsStepsInOrder) {
    // Bring the clock to the tick before a game-second boundary.
    for (int i = 0; i < 99; ++i) game->updateLogic();
    ASSERT_EQ(game->getGameSeconds(), 0);

    game->particles.addStaticText("fades at once", 10, 10, ol::Rgba::WHITE, 1);
    // A single shake, which the tick must use up before the ships are updated.
    game->setCameraShake(10, 1);
    game->player.setVelocity(3, 0);
    const float playerX = game->player.getX();

    struct Seen {
        // Starting values of -1 cannot pass the checks below, so a hook that never ran is noticed.
        int particles = -1;
        float cameraX = -1, cameraY = -1;
        int shakesLeft = -1;
    } atShip;
    float playerXAtPowerup = -1;
    int secondsAtPowerup = -1;

    // Ships are the first list walked, so what this hook sees was done by the steps before the
    // lists.
    TestUnit* ship = gt::add(game->ships, "S", 1000, 1000);
    ship->onUpdate = [&](TestUnit&) {
        atShip.particles = game->particles.getCount();
        atShip.cameraX = game->getCameraX();
        atShip.cameraY = game->getCameraY();
        atShip.shakesLeft = game->getShakesLeft();
    };
    gt::add(game->playerBullets, "PB", 1500, 500);
    gt::add(game->enemyBullets, "EB", 500, 1500);
    // Power-ups are the last list walked. If the player's ship or the clock had already moved on,
    // this hook would record the changed value.
    TestUnit* powerup = gt::add(game->powerups, "PU", 1800, 1800);
    powerup->onUpdate = [&](TestUnit&) {
        playerXAtPowerup = game->player.getX();
        secondsAtPowerup = game->getGameSeconds();
    };

    game->updateLogic();

    EXPECT_EQ(entries({"update"}),
              (std::vector<std::string>{"update S", "update PB", "update EB", "update PU"}));
    // 1. the effects moved first: the text that fades in one update is gone.
    EXPECT_EQ(atShip.particles, 0);
    // 2., 3. the shake kicked the camera, then the follow put it back around the ship.
    EXPECT_EQ(atShip.shakesLeft, 0);
    // The player's ship stands less than half a screen from the corner of the field, so the
    // expected view begins at 0, 0.
    EXPECT_EQ(atShip.cameraX, 0.0f);
    EXPECT_EQ(atShip.cameraY, 0.0f);
    // 7. the player's ship moves after the power-ups.
    EXPECT_EQ(playerXAtPowerup, playerX);
    EXPECT_EQ(game->player.getX(), playerX + 3);
    // 8. the clock comes last.
    EXPECT_EQ(secondsAtPowerup, 0);
    EXPECT_EQ(game->getGameSeconds(), 1);
}

// The last argument of gt::add is the unit's hit points. The ship has 1 and the projectile deals
// 5, so the first hit kills.
TEST_F(Tick, ProjectileKillScoresWithFloatingText) {
    TestUnit* ship = gt::add(game->ships, "S", 1000, 1000, 10, 1);
    ship->score = 100;
    ship->damage = 3;  // uses the projectile up
    TestUnit* bullet = gt::add(game->playerBullets, "B", 1005, 1000, 4, 1);
    bullet->damage = 5;

    game->updateLogic();

    EXPECT_EQ(game->getScore(), 100.0f);
    EXPECT_TRUE(game->ships.empty());
    EXPECT_TRUE(game->playerBullets.empty());
    // Both sides strike before anything is removed, and the ship is deleted before the projectile.
    // The dying projectile therefore still exists while the ship is dealt with.
    EXPECT_EQ(entries({"S hits", "B hits", "delete"}),
              (std::vector<std::string>{"S hits B", "B hits S", "delete S", "delete B"}));
    // The text, and no explosion for a projectile used up by a hit.
    ASSERT_EQ(game->particles.getCount(), 1);
    EXPECT_EQ(gt::texts(game->particles), std::vector<std::string>{"100"});
    const Particle& text = *game->particles.getParticles().front();
    EXPECT_EQ(text.getX(), 1000.0f);
    EXPECT_EQ(text.getY(), 1000.0f);
    EXPECT_EQ(text.getColor().r, 1.0f);
    // At 0.01 per tick the text lasts about a hundred ticks.
    EXPECT_FLOAT_EQ(text.getFade(), 0.01f);
    EXPECT_FLOAT_EQ(text.getVy(), -1.0f);  // rises at speed 1
}

TEST_F(Tick, ContactKillScoresNothing) {
    // On the player's ship: the contact takes 0.1 from it before it deals its own blow.
    TestUnit* ship = gt::add(game->ships, "S", 400, 300, 10, 0.05f);
    ship->score = 100;
    ship->damage = 7;
    float hpWhenItHit = -1;
    // Records the hit points at the moment of the blow, which shows what the contact had already
    // taken.
    ship->onHit = [&](TestUnit& self, Unit&) { hpWhenItHit = self.getHp(); };

    game->updateLogic();

    // The contact takes 0.1 from 0.05 and the result is held at 0 rather than going below. The
    // ship is already dead, yet it still deals its 7, which leaves the player's ship 993 of 1000.
    EXPECT_EQ(hpWhenItHit, 0.0f);
    EXPECT_EQ(game->player.getHp(), 993.0f);
    EXPECT_TRUE(game->ships.empty());
    EXPECT_EQ(game->getScore(), 0.0f);
    EXPECT_TRUE(gt::texts(game->particles).empty());
}

TEST_F(Tick, DoubleScoreBuffDoublesPointsAndPenalties) {
    game->player.setBuff(BUFF_X2);
    TestUnit* ship = gt::add(game->ships, "S", 1000, 1000, 10, 1);
    ship->score = 100;
    gt::add(game->playerBullets, "B", 1000, 1000, 4, 1)->damage = 5;

    game->updateLogic();
    EXPECT_EQ(game->getScore(), 200.0f);
    EXPECT_EQ(gt::texts(game->particles), std::vector<std::string>{"200"});

    // The buff doubles the penalty to -10000, so 200 becomes -9800, and the text shows the doubled
    // amount.
    game->addToScore(-5000, 0, 0);
    EXPECT_EQ(game->getScore(), -9800.0f);
    EXPECT_EQ(gt::texts(game->particles), (std::vector<std::string>{"200", "-10000"}));
}

TEST_F(Tick, ScoreRaisesTheWeaponLevel) {
    game->addToScore(5000, 0, 0);
    EXPECT_EQ(game->player.getWeaponLv(), 1);
    // The total is now 35000, but the level rises from 1 to 2 only.
    game->addToScore(30000, 0, 0);  // one level per call
    EXPECT_EQ(game->player.getWeaponLv(), 2);
}

TEST_F(Tick, VampirismHealsFiveForEveryHit) {
    // Leaves 500 of 1000 hit points, so healing has room to show.
    game->player.modifyHp(-500);
    game->player.setBuff(BUFF_VAMPIRISM);
    for (const char* name : {"A", "B", "C"}) gt::add(game->ships, name, 1000, 1000, 10, 100);
    // With 100 hit points the projectile outlasts the three ships and can repeat its hits in the
    // second tick. Three hits at 5 each turn 500 into 515.
    gt::add(game->playerBullets, "P", 1000, 1000, 4, 100)->damage = 1;

    game->updateLogic();
    EXPECT_EQ(game->player.getHp(), 515.0f);

    // Without the buff the same hits heal nothing.
    game->player.setBuff(BUFF_NONE);
    game->updateLogic();
    EXPECT_EQ(game->player.getHp(), 515.0f);
}

TEST_F(Tick, OneProjectileHitsEveryShipItOverlaps) {
    TestUnit* a = gt::add(game->ships, "A", 1000, 1000, 10, 10);
    // Eight units from A, with the projectile between them, so its box overlaps both.
    TestUnit* b = gt::add(game->ships, "B", 1008, 1000, 10, 10);
    gt::add(game->ships, "far", 1500, 1500, 10, 10);
    a->damage = 3;  // uses the projectile up: it still hits B in this tick
    TestUnit* bullet = gt::add(game->playerBullets, "P", 1004, 1000, 4, 1);
    bullet->damage = 4;

    game->updateLogic();

    EXPECT_EQ(entries({"A hits", "B hits", "P hits", "far hits"}),
              (std::vector<std::string>{"A hits P", "P hits A", "B hits P", "P hits B"}));
    // Each ship loses the full 4 of its 10: the projectile's damage is not divided between them.
    EXPECT_EQ(a->getHp(), 6.0f);
    EXPECT_EQ(b->getHp(), 6.0f);
    EXPECT_TRUE(game->playerBullets.empty());
}

TEST_F(Tick, ShipsAppendedDuringTheShipWalkAreVisited) {
    TestUnit* mother = gt::add(game->ships, "M", 1000, 1000);
    mother->onUpdate = [&](TestUnit& self) {
        // Adds one child only, during the first update. The count is already 1 here because the
        // journal entry is written before the hook runs.
        if (gt::countNamed("update C") == 0 && gt::countNamed("update M") == 1) {
            gt::add(game->ships, "C", self.getX(), self.getY() + 100);
        }
    };
    game->updateLogic();
    // The child went to the end of the list while the walk was under way. A walk that fixed its
    // end beforehand would miss it.
    EXPECT_EQ(entries({"update"}), (std::vector<std::string>{"update M", "update C"}));
}

TEST_F(Tick, FragmentsOfAKilledShipAreHitByTheSameProjectile) {
    TestUnit* rock = gt::add(game->ships, "rock", 1000, 1000, 10, 1);
    rock->score = 50;
    // The hook runs while the killed ship is being deleted and appends fragments where it stood,
    // so the list grows in the middle of the removal step.
    rock->onDelete = [this](TestUnit& self) {
        for (const char* name : {"f1", "f2"}) {
            TestUnit* f = gt::add(game->ships, name, self.getX(), self.getY(), 5, 1);
            f->score = 10;
        }
    };
    // Enough hit points to survive the rock and both fragments, so this one projectile can kill
    // all three in the same tick.
    gt::add(game->playerBullets, "P", 1000, 1000, 4, 100)->damage = 5;

    game->updateLogic();

    // 50 for the rock and 10 for each of the two fragments.
    EXPECT_EQ(game->getScore(), 70.0f);
    EXPECT_EQ(gt::texts(game->particles), (std::vector<std::string>{"50", "10", "10"}));
    EXPECT_TRUE(game->ships.empty());
    EXPECT_FALSE(gt::hasFault()) << gt::faults();
}

TEST_F(Tick, DeletingDuringEveryWalkIsClean) {
    // Units die in every pass, some leave, some destructors append to the list being walked or
    // to others; every list ends up consistent with the live count.
    auto appendOnDelete = [](std::list<Unit*>& list, const std::string& name) {
        // The list is held by reference because the hook must append to the real one; the name is
        // copied because the hook runs long after this call has returned.
        return [&list, name](TestUnit& self) {
            // The new unit is killed at once, so the walk that gained it also has to delete it. It
            // has no hook of its own, which ends the chain.
            gt::add(list, name + "+", self.getX(), self.getY(), 3, 1)->kill();
        };
    };
    // The lists are not emptied between rounds, so later rounds begin with whatever the earlier
    // ones left.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i) {
            const float x = 100.0f + 90.0f * static_cast<float>(i);
            // Every third ship starts with 0 hit points and is already dead at the first pass; the
            // others have 1 and fall to a single hit. The different divisors below mix death,
            // leaving and appending in many combinations.
            TestUnit* s = gt::add(game->ships, "s" + std::to_string(round) + "_" + std::to_string(i), x, 1000, 10, i % 3 == 0 ? 0.0f : 1.0f);
            if (i % 4 == 0) s->onDelete = appendOnDelete(game->ships, s->name);
            if (i % 5 == 0) s->vx = 3000;  // leaves the battlefield
            // Shares the ship's x and y, so the two overlap unless the ship has already flown off.
            TestUnit* b = gt::add(game->playerBullets, "b" + s->name, x, 1000, 4, 1);
            b->damage = 5;
            b->diesOnHit = i % 2 == 0;
            if (i % 6 == 0) b->onDelete = appendOnDelete(game->playerBullets, b->name);
            // Placed at y 1500, away from the player's ship, so these go by starting dead rather
            // than by hitting it.
            TestUnit* e = gt::add(game->enemyBullets, "e" + s->name, x, 1500, 4, i % 2 == 0 ? 0.0f : 1.0f);
            if (i % 3 == 0) e->onDelete = appendOnDelete(game->enemyBullets, e->name);
            TestUnit* p = gt::add(game->powerups, "p" + s->name, x, 1800, 5, 1);
            if (i % 2 == 0) p->vx = 500;
            else p->moveTo(400, 300);  // taken by the player's ship
            // Appends to a list walked earlier in the same tick, so the dead ship has to wait in
            // it until the next tick.
            if (i % 7 == 0) p->onDelete = appendOnDelete(game->ships, p->name);
        }
        for (int t = 0; t < 3; ++t) game->updateLogic();
    }
    EXPECT_FALSE(gt::hasFault()) << gt::faults();
    const std::size_t listed = game->ships.size() + game->playerBullets.size() +
                               game->enemyBullets.size() + game->powerups.size();
    // Subtracts the player's ship, which is counted but listed nowhere. A unit that was removed
    // from a list but not deleted would make the two sides differ.
    EXPECT_EQ(static_cast<std::size_t>(Unit::getNumIstances() - 1), listed);
    // Deletion hooks may still be pending, so emptying the world can itself append units, and
    // these must go too.
    game->clearAll();
    EXPECT_EQ(Unit::getNumIstances(), 1);
    EXPECT_FALSE(gt::hasFault()) << gt::faults();
}

TEST_F(Tick, EnemyProjectileLeavingExplodesAndOneHittingDoesNot) {
    // One step takes it from 1990 to 2000, and reaching the edge already counts as leaving.
    TestUnit* leaving = gt::add(game->enemyBullets, "out", 1990, 1000, 4, 1);
    leaving->vx = 10;
    leaving->color = ol::Rgba(0.25f, 0.5f, 0.75f, 1.0f);
    game->updateLogic();
    EXPECT_TRUE(game->enemyBullets.empty());
    ASSERT_EQ(game->particles.getCount(), 100);
    const Particle& first = *game->particles.getParticles().front();
    EXPECT_EQ(first.getX(), 2000.0f);
    EXPECT_EQ(first.getY(), 1000.0f);
    EXPECT_EQ(first.getColor().b, 0.75f);

    // Removes the first explosion so that the later count of 0 speaks only for the projectile that
    // hit.
    game->particles.clearAll();
    TestUnit* hitting = gt::add(game->enemyBullets, "shot", 400, 300, 4, 1);
    hitting->damage = 20;
    hitting->diesOnHit = true;
    float shotHpWhenItHit = -1;
    hitting->onHit = [&](TestUnit& self, Unit&) { shotHpWhenItHit = self.getHp(); };
    game->updateLogic();
    EXPECT_EQ(entries({"shot hits"}), std::vector<std::string>{"shot hits player"});
    EXPECT_FLOAT_EQ(shotHpWhenItHit, 0.9f);  // the player's ship touched it first
    // Only the projectile's 20 is taken from 1000; the contact itself costs the player's ship
    // nothing.
    EXPECT_EQ(game->player.getHp(), 980.0f);
    EXPECT_TRUE(game->enemyBullets.empty());
    EXPECT_EQ(game->particles.getCount(), 0);
}

TEST_F(Tick, PlayerProjectileLeavingExplodes) {
    TestUnit* leaving = gt::add(game->playerBullets, "out", 1000, 8, 4, 1);
    // From y 8 one step leads to -2, beyond the top edge.
    leaving->vy = -10;
    game->updateLogic();
    EXPECT_TRUE(game->playerBullets.empty());
    EXPECT_EQ(game->particles.getCount(), 100);
}

TEST_F(Tick, PowerupTakenInItsTickAndEscapedWithoutBuff) {
    gt::add(game->powerups, "taken", 400, 300);
    TestUnit* escaping = gt::add(game->powerups, "gone", 1995, 1000);
    // Moves from 1995 to 2005, so it has left the field when the pass reaches it.
    escaping->vx = 10;
    game->updateLogic();
    EXPECT_TRUE(game->powerups.empty());
    // The escaped power-up is deleted without a hit entry. The taken one is deleted before the
    // walk goes on to the next.
    EXPECT_EQ(entries({"taken", "gone", "delete"}),
              (std::vector<std::string>{"taken hits player", "delete taken", "delete gone"}));
}

TEST_F(Tick, PlayerBoxIsTakenOncePerPass) {
    TestUnit* puller = gt::add(game->ships, "puller", 1000, 1000);
    // The player's ship jumps onto "waiting" in the middle of the ship walk. This pass goes on
    // using the box taken at the old place, so the hit comes one tick later.
    puller->onUpdate = [this](TestUnit&) {
        game->player.setX(1500);
        game->player.setY(1500);
    };
    gt::add(game->ships, "waiting", 1500, 1500);
    game->updateLogic();
    EXPECT_EQ(gt::countNamed("waiting hits"), 0);
    game->updateLogic();
    EXPECT_EQ(gt::countNamed("waiting hits"), 1);
}

}  // namespace

namespace {

// Something that runs between two player projectiles moves a ship into the second one's path:
// the second must hit it where it now stands.
struct MovedShipCase {
    // Printed when a check fails, to say which mover was at work.
    const char* what;
    // Which unit moves the ship "late", and when.
    enum class By : int32_t { ProjectileUpdate, ProjectileDeletion, HitShip, DeletedShip } by;
};

std::string movedShipCaseName(const ::testing::TestParamInfo<MovedShipCase>& info) {
    // Indexed by the value of By, so the order must match the enumerators. Test names may hold
    // only letters, digits and underscores.
    static const char* const names[] = {"ByProjectileUpdate", "ByProjectileDeletion", "ByHitShip",
                                        "ByDeletedShip"};
    return names[static_cast<int>(info.param.by)];
}

// Inherits the world and the journal helper from Tick and adds only the parameter.
class MovedShip : public Tick, public ::testing::WithParamInterface<MovedShipCase> {};

// If the pass remembered where ships stood when the first projectile walked them, it would look
// for "late" at 1000, 1000 and the last projectile would miss it.
TEST_P(MovedShip, TheNextProjectileHitsItWhereItNowStands) {
    TestUnit* late = gt::add(game->ships, "late", 1000, 1000, 10, 100);
    const auto moveLate = [late](TestUnit&) { late->moveTo(1500, 1500); };
    // First a projectile of the game's own kind walks every ship, before the mover runs, or
    // (for the ships) hits the mover on its way.
    const auto first = [this](float x) {
        // Starts one step to the left at angle 0, so after its own move the projectile stands
        // exactly at x.
        game->playerBullets.push_back(new PlayerBaseBullet(x - PlayerBaseBullet::SPEED, 1800, 0));
    };
    switch (GetParam().by) {
        case MovedShipCase::By::ProjectileUpdate:
            first(300);
            // Placed after the first projectile in the list and far from the ships, so it acts
            // between the two walks and hits nothing itself.
            gt::add(game->playerBullets, "mover", 100, 100)->onUpdate = moveLate;
            break;
        case MovedShipCase::By::ProjectileDeletion: {
            first(300);
            TestUnit* mover = gt::add(game->playerBullets, "mover", 100, 100);
            // Already dead when the pass reaches it, so its deletion, and with it the move,
            // happens inside handleBullets.
            mover->kill();
            mover->onDelete = moveLate;
            break;
        }
        case MovedShipCase::By::HitShip:
        case MovedShipCase::By::DeletedShip: {
            // Stands at 700, 1800, exactly where the first projectile arrives in these two cases.
            TestUnit* struck = gt::add(game->ships, "struck", 700, 1800, 10, 100);
            if (GetParam().by == MovedShipCase::By::HitShip) {
                struck->onHit = [late](TestUnit&, Unit&) { late->moveTo(1500, 1500); };
            } else {
                // It has 100 hit points, so without this the single hit would not delete it and
                // the hook would not run.
                struck->diesOnHit = true;
                struck->onDelete = moveLate;
            }
            first(700);
            break;
        }
    }
    // The last projectile stands, after its own move, where the ship has been moved to.
    game->playerBullets.push_back(new PlayerBaseBullet(1500 - PlayerBaseBullet::SPEED, 1500, 0));

    // Called directly instead of through updateLogic, so no other step of the tick can move the
    // ships.
    game->handleBullets();

    // Exactly one projectile's damage is missing, so the hit was neither lost nor counted twice.
    EXPECT_EQ(late->getHp(), 100.0f - PlayerBaseBullet::DAMAGE) << GetParam().what;
    EXPECT_EQ(gt::countNamed("late hits"), 1) << GetParam().what;
}

// One case for each value of By, named by movedShipCaseName so that a failure shows the mover in
// the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovedShip,
    ::testing::Values(MovedShipCase{"a projectile of another kind moves it in its update",
                                    MovedShipCase::By::ProjectileUpdate},
                      MovedShipCase{"a projectile of another kind moves it as it is deleted",
                                    MovedShipCase::By::ProjectileDeletion},
                      MovedShipCase{"another ship moves it when hit", MovedShipCase::By::HitShip},
                      MovedShipCase{"another ship moves it as it is deleted",
                                    MovedShipCase::By::DeletedShip}),
    movedShipCaseName);

}  // namespace
