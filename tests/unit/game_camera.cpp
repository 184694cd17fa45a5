// The camera: the follow's dead zone and the shake's kicks, whose countdown and direction
// outlive every shake.
#include <gtest/gtest.h>

#include <vector>

#include "Game.h"
#include "Random.h"
#include "Utils.h"

namespace {

class Camera : public ::testing::Test {
protected:
    void SetUp() override {
        game = Game::createIstance(Game::Assets::None);
        game->initGame();
    }
    // Runs shake ticks and returns the ticks (counted from 1) with the camera's x kick in each.
    std::vector<std::pair<int, float>> shake(int ticks) {
        std::vector<std::pair<int, float>> kicks;
        for (int t = 1; t <= ticks; ++t) {
            const float before = game->getCameraX();
            game->shakeCamera();
            if (game->getCameraX() != before) kicks.emplace_back(t, game->getCameraX() - before);
        }
        return kicks;
    }
    Game* game = nullptr;
};

TEST_F(Camera, FollowKeepsTheShipInItsDeadZone) {
    struct Row {
        int w, h;
        float px, py, camX, camY;
        float wantX, wantY;
    };
    const Row rows[] = {
        {1024, 768, 400, 300, 0, 0, 0, 0},          // on the zone's edge: the tests are strict
        {1024, 768, 50, 300, 0, 0, -350, 0},        // beyond the battlefield's left edge
        {1024, 768, 399.5f, 299.5f, 0, 0, -0.5f, -0.5f},
        {1024, 768, 700, 300, 0, 0, 76, 0},         // settles at screen x 624
        {1024, 768, 624, 468, 0, 0, 0, 0},
        {1024, 768, 500, 500, 0, 0, 0, 32},         // settles at screen y 468
        {1024, 768, 1000, 1000, 100, 900, 376, 700},
        {1024, 768, 1000, 1000, 800, 800, 600, 700},
        {700, 500, 250, 300, 0, 0, -150, 100},      // both screen tests read the first position
        {0, 0, 100, 100, 0, 0, 500, 400},           // no driver: the second test wins
    };
    for (const Row& r : rows) {
        ScopedScreenSize screen(r.w, r.h);
        game->player.setX(r.px);
        game->player.setY(r.py);
        game->setCameraXY(r.camX, r.camY);
        game->centerCameraOnPlayer();
        EXPECT_EQ(game->getCameraX(), r.wantX) << "ship at " << r.px << ", " << r.py;
        EXPECT_EQ(game->getCameraY(), r.wantY) << "ship at " << r.px << ", " << r.py;
        EXPECT_EQ(game->translateX(r.px), r.px - r.wantX);
    }
}

TEST_F(Camera, FollowScrollsWithAMovingShip) {
    ScopedScreenSize screen(1024, 768);
    game->setCameraXY(0, 0);
    game->player.setX(600);
    game->player.setY(400);
    for (int i = 0; i < 50; ++i) {
        game->player.setX(game->player.getX() + 8);
        game->centerCameraOnPlayer();
    }
    EXPECT_EQ(game->translateX(game->player.getX()), 624.0f);
    for (int i = 0; i < 100; ++i) {
        game->player.setX(game->player.getX() - 8);
        game->centerCameraOnPlayer();
    }
    EXPECT_EQ(game->translateX(game->player.getX()), 400.0f);
}

TEST_F(Camera, ShakeKicksEverySixteenTicksAndKeepsItsCountdownAcrossShakes) {
    // Every draw is the largest: each kick is the full amplitude.
    ScriptedRandom random({RANDOM_DRAW_MAX}, true);
    game->setCameraShake(10, 3);
    // The first shake after program start kicks at once; the direction alternates.
    EXPECT_EQ(shake(60), (std::vector<std::pair<int, float>>{{1, 10}, {17, -10}, {33, 10}}));
    EXPECT_EQ(game->getShakesLeft(), 0);
    EXPECT_EQ(game->getCameraY(), 10.0f);

    // A later shake waits out the countdown the last kick left, in the next direction.
    game->setCameraShake(4, 2);
    EXPECT_EQ(shake(40), (std::vector<std::pair<int, float>>{{16, -4}, {32, 4}}));

    // A shake started while another runs keeps its countdown and direction.
    game->setCameraShake(7, 5);
    EXPECT_EQ(shake(20), (std::vector<std::pair<int, float>>{{16, -7}}));
    game->setCameraShake(2, 1);  // four ticks into the countdown
    EXPECT_EQ(shake(20), (std::vector<std::pair<int, float>>{{12, 2}}));
    EXPECT_EQ(game->getShakesLeft(), 0);
    EXPECT_EQ(game->getShakeAmplitude(), 2);
}

TEST_F(Camera, ShakeDrawsXThenYAndKicksAreNotUndone) {
    ScriptedRandom random({RANDOM_DRAW_MAX, 0, 0, RANDOM_DRAW_MAX});
    game->setCameraXY(5, 5);
    game->setCameraShake(10, 2);
    shake(17);
    EXPECT_EQ(random.remaining(), 0u);
    // +10 on x and 0 on y, then -0 on x and -10 on y.
    EXPECT_EQ(game->getCameraX(), 15.0f);
    EXPECT_EQ(game->getCameraY(), -5.0f);
}

TEST_F(Camera, FifteenKicksSpanTwoHundredTwentyFourTicks) {
    ScriptedRandom random({RANDOM_DRAW_MAX}, true);
    game->setCameraShake(10, 15);
    const auto kicks = shake(400);
    ASSERT_EQ(kicks.size(), 15u);
    EXPECT_EQ(kicks.back().first - kicks.front().first, 224);
}

}  // namespace
