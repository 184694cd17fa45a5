// The input handling: which key does what, in which order, once per tick.
#include <gtest/gtest.h>

#include <allegro.h>

#include <string>
#include <vector>

#include "Game.h"
#include "Input.h"
#include "Random.h"
#include "Utils.h"
#include "game_tick_units.h"

namespace {

// What the game looked like at the moment the pause dialog opened. The -1 defaults stand apart
// from the 0 that a cleared count would give, so a snapshot never taken is not mistaken for a
// pass.
struct AtPause {
    int calls = 0;
    float vx = 0, vy = 0;
    int seconds = -1;
    int particles = -1;
    std::size_t ships = 0;
    int specialCD = -1;
};
// The dialog hook is a free function with no fixture to write to, so its results go here. SetUp
// resets it, or the calls of one test would count in the next.
AtPause atPause;

void recordingDialog(Game& game) {
    ++atPause.calls;
    atPause.vx = game.player.getVx();
    atPause.vy = game.player.getVy();
    atPause.seconds = game.getGameSeconds();
    atPause.particles = game.particles.getCount();
    atPause.ships = game.ships.size();
    atPause.specialCD = game.player.getSpecialCD();
}

class InputTest : public ::testing::Test {
protected:
    // The screen, random and input members are constructed before this runs, so they are already
    // in place when the game is created.
    void SetUp() override {
        game = Game::createIstance(Game::Assets::None);
        game->initGame();
        previousDialog = Game::setPauseDialog(recordingDialog);
        atPause = AtPause{};
    }
    // The hook is set on the class, not on one game, so it would outlast the test if it were not
    // put back.
    void TearDown() override { Game::setPauseDialog(previousDialog); }

    ScopedScreenSize screen{1024, 768};
    ScriptedRandom random{{16384}, true};
    ScriptedInput input;
    Game* game = nullptr;
    Game::PauseDialog previousDialog = nullptr;
};

TEST_F(InputTest, SteeringKeysAndTheirLetters) {
    struct Row {
        int key;
        float vx, vy;
    };
    const Row rows[] = {
        {KEY_LEFT, -0.3f, 0}, {KEY_A, -0.3f, 0}, {KEY_RIGHT, 0.3f, 0}, {KEY_D, 0.3f, 0},
        {KEY_UP, 0, -0.3f},   {KEY_W, 0, -0.3f}, {KEY_DOWN, 0, 0.3f},  {KEY_S, 0, 0.3f},
    };
    for (const Row& r : rows) {
        // Steering adds to the current velocity, so each row starts from rest. The keys are
        // released too: with KEY_LEFT still held, the KEY_RIGHT row would end at 0 instead of 0.3.
        game->player.setVelocity(0, 0);
        input.releaseAll();
        input.press(r.key);
        game->getInput();
        EXPECT_FLOAT_EQ(game->player.getVx(), r.vx) << "key " << r.key;
        EXPECT_FLOAT_EQ(game->player.getVy(), r.vy) << "key " << r.key;
    }
    // An arrow and its letter together still slide once.
    game->player.setVelocity(0, 0);
    input.releaseAll();
    input.press(KEY_LEFT);
    input.press(KEY_A);
    game->getInput();
    EXPECT_FLOAT_EQ(game->player.getVx(), -0.3f);
}

TEST_F(InputTest, OppositeKeysBothActInOrder) {
    // From velocities where the order shows in the float result: Left before Right, Up before
    // Down.
    game->player.setVelocity(1.1f, 0.2f);
    input.press(KEY_LEFT);
    input.press(KEY_RIGHT);
    input.press(KEY_UP);
    input.press(KEY_DOWN);
    game->getInput();
    EXPECT_EQ(game->player.getVx(), (1.1f - 0.3f) + 0.3f);
    EXPECT_EQ(game->player.getVy(), (0.2f - 0.3f) + 0.3f);
    // Guards the premise of the exact comparisons above: if both orders rounded to the same float,
    // they could not tell which key acted first.
    ASSERT_NE((1.1f - 0.3f) + 0.3f, (1.1f + 0.3f) - 0.3f);
    ASSERT_NE((0.2f - 0.3f) + 0.3f, (0.2f + 0.3f) - 0.3f);
}

TEST_F(InputTest, RightButtonChargesTheSpecialWeapon) {
    input.setMouseButtons(2);
    game->getInput();
    EXPECT_EQ(game->player.getSpecialCD(), 1000);
    input.setMouseButtons(1);
    // One update takes the charge from 1000 to 999. If the left button charged as well, the next
    // getInput would bring it back to 1000.
    game->player.update();
    game->getInput();  // the left button does not charge
    EXPECT_EQ(game->player.getSpecialCD(), 999);
}

TEST_F(InputTest, XClearsTheEffectsBeforeTheUnits) {
    game->particles.addExplosion(100, 100, ol::Rgba::WHITE);
    gt::TestUnit* ship = gt::add(game->ships, "S", 1000, 1000);
    // Runs while the ship is being deleted, so its text marks the order. Were the units wiped
    // first, clearing the particles would take the text too and the count would be 0 instead of 1.
    ship->onDelete = [this](gt::TestUnit& self) {
        game->particles.addStaticText("wiped", self.getX(), self.getY(), ol::Rgba::WHITE, 100);
    };
    gt::add(game->playerBullets, "P", 1200, 1000);
    gt::add(game->enemyBullets, "E", 1300, 1000);
    gt::add(game->powerups, "U", 1400, 1000);
    const float playerX = game->player.getX();
    const int stars = game->stars.getCount();

    input.press(KEY_X);
    game->getInput();

    EXPECT_TRUE(game->ships.empty());
    EXPECT_TRUE(game->playerBullets.empty());
    EXPECT_TRUE(game->enemyBullets.empty());
    EXPECT_TRUE(game->powerups.empty());
    // Only what the wiped units' destructors added stays.
    EXPECT_EQ(gt::texts(game->particles), std::vector<std::string>{"wiped"});
    EXPECT_EQ(game->particles.getCount(), 1);
    EXPECT_EQ(game->player.getX(), playerX);
    EXPECT_EQ(game->stars.getCount(), stars);
    // Shows that the wiped units were really deleted and not just dropped from their lists; the
    // four added above would otherwise make this 5.
    EXPECT_EQ(Unit::getNumIstances(), 1);
}

TEST_F(InputTest, TStepsTheClockOncePerCall) {
    input.press(KEY_T);
    // The key stays down throughout: a held T acts in every call, not only when first pressed, so
    // seven calls give seven seconds.
    for (int i = 0; i < 7; ++i) game->getInput();
    EXPECT_EQ(game->getGameSeconds(), 7);
}

TEST_F(InputTest, EscOpensThePauseDialogLast) {
    game->particles.addExplosion(100, 100, ol::Rgba::WHITE);
    gt::add(game->ships, "S", 1000, 1000);
    input.press(KEY_LEFT);
    input.press(KEY_DOWN);
    input.press(KEY_X);
    input.press(KEY_T);
    input.press(KEY_ESC);
    // Both buttons at once, 1 + 2; the right one must still charge.
    input.setMouseButtons(3);
    game->getInput();
    // The values below come from inside the dialog, so each one proves that its key was handled
    // before Esc. Without a call they would be mere defaults, hence the assert.
    ASSERT_EQ(atPause.calls, 1);
    EXPECT_FLOAT_EQ(atPause.vx, -0.3f);
    EXPECT_FLOAT_EQ(atPause.vy, 0.3f);
    EXPECT_EQ(atPause.specialCD, 1000);
    EXPECT_EQ(atPause.particles, 0);
    EXPECT_EQ(atPause.ships, 0u);
    EXPECT_EQ(atPause.seconds, 1);

    // Still held: the dialog opens again in the next call.
    game->getInput();
    EXPECT_EQ(atPause.calls, 2);
}

TEST_F(InputTest, NothingHeldDoesNothing) {
    game->player.setVelocity(0, 0);
    // Gives a stray X something to wipe, so that it would show.
    gt::add(game->ships, "S", 1000, 1000);
    game->getInput();
    EXPECT_EQ(game->player.getVx(), 0.0f);
    EXPECT_EQ(game->player.getVy(), 0.0f);
    EXPECT_EQ(game->ships.size(), 1u);
    EXPECT_EQ(game->getGameSeconds(), 0);
    EXPECT_EQ(atPause.calls, 0);
}

}  // namespace
