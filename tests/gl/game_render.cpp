#include <gtest/gtest.h>

#include <GL/gl.h>
#include <allegro.h>

#include <functional>
#include <string>

#include "Blenders.h"
#include "Canvas.h"
#include "Game.h"
#include "Input.h"
#include "Main.h"
#include "Random.h"
#include "Rgba.h"
#include "Setup.h"
#include "StopMidLoop.h"
#include "TestSupport.h"

struct GameTestAccess {
    static void setSweepX(Game& game, int value) { game.sweepX = value; }
};

namespace {

class GameFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
        ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
        myLog.open("log.txt");
        ol::Blenders::Set(ol::BLEND_ADDITIVE);
        game = Game::getIstance();
        game->setCameraXY(0, 0);
        in.setMouse(900, 100);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    void frame() {
        ol::Canvas::Fill(ol::Rgba::BLACK);
        game->render();
    }
    static olt::Pixel rgb(int x, int y) {
        olt::Pixel p = olt::ReadBackPixel(x, y);
        p.a = 0;
        return p;
    }
    // Pixels of the area (every other one) that pass the test.
    static int count(int x0, int y0, int x1, int y1, const std::function<bool(const olt::Pixel&)>& test) {
        int n = 0;
        for (int y = y0; y < y1; y += 2) {
            for (int x = x0; x < x1; x += 2) n += test(rgb(x, y)) ? 1 : 0;
        }
        return n;
    }
    static bool whiteish(const olt::Pixel& p) { return p.r > 100 && p.g > 100 && p.b > 100; }

    Game* game = nullptr;
    ScriptedInput in;
};

}  // namespace

TEST_F(GameFrame, HealthBarShowsLostHealthAsAShrinkingRedTrail) {
    frame();
    // Full health: 200 green pixels from x 48, 20 high, 48 above the bottom.
    EXPECT_EQ(rgb(150, 730), (olt::Pixel{87, 255, 66, 0}));
    EXPECT_EQ(rgb(246, 739), (olt::Pixel{87, 255, 66, 0}));
    EXPECT_EQ(rgb(252, 730), olt::Pixel{});
    game->player.modifyHp(-100);
    frame();
    // The bar shortens by 20 at once; a red trail stands where the health was.
    EXPECT_EQ(rgb(220, 730), (olt::Pixel{87, 255, 66, 0}));
    EXPECT_EQ(rgb(240, 730), (olt::Pixel{255, 70, 0, 0}));
    for (int i = 0; i < 200; ++i) game->render();  // 0.05 pixel per frame: 10 pixels
    frame();
    EXPECT_EQ(rgb(232, 730), (olt::Pixel{255, 70, 0, 0}));
    EXPECT_EQ(rgb(240, 730), olt::Pixel{});
}

TEST_F(GameFrame, GridAndBorderFollowTheCamera) {
    game->setCameraXY(-100, -110);
    frame();
    // The battlefield's border: 10 pixels outside its edge, (0.3, 0.3, 0.8) at half alpha.
    const olt::Pixel border = rgb(94, 415);
    EXPECT_NEAR(border.r, 38, 2);
    EXPECT_NEAR(border.b, 102, 2);
    EXPECT_EQ(rgb(85, 415), olt::Pixel{});
    // Grid lines every 50 world units, blue at half alpha; black between them. A vertical
    // line is the outline of a rectangle one pixel wide, so it shows on both sides of it.
    EXPECT_EQ(rgb(299, 437), (olt::Pixel{0, 0, 128, 0}));
    EXPECT_EQ(rgb(301, 437), (olt::Pixel{0, 0, 128, 0}));
    EXPECT_EQ(rgb(300, 437), olt::Pixel{});
    EXPECT_EQ(rgb(325, 460), (olt::Pixel{0, 0, 128, 0}));
    EXPECT_EQ(rgb(325, 461), olt::Pixel{});
    EXPECT_EQ(rgb(325, 437), olt::Pixel{});
}

TEST_F(GameFrame, SpecialRingShowsTheCharge) {
    frame();
    // Ready: three quarters of a ring of radii 20 to 30 about (50, 730), the right quarter open.
    const olt::Pixel top = rgb(50, 705);
    EXPECT_NEAR(top.r, 54, 2);
    EXPECT_NEAR(top.b, 89, 2);
    EXPECT_FALSE(rgb(25, 730) == (olt::Pixel{87, 255, 66, 0}));
    EXPECT_EQ(rgb(50, 730), (olt::Pixel{87, 255, 66, 0}));  // the hole shows the bar behind
    // Just charged: no arc at all.
    game->player.chargeSpecial();
    frame();
    EXPECT_EQ(rgb(50, 705), olt::Pixel{});
}

TEST_F(GameFrame, BuffNameAndScoreLineAreWhite) {
    frame();
    EXPECT_EQ(count(100, 690, 400, 718, whiteish), 0);
    EXPECT_GT(count(10, 4, 500, 32, whiteish), 20);
    game->player.setBuff(1);
    frame();
    EXPECT_GT(count(100, 690, 400, 718, whiteish), 10);
}

TEST_F(GameFrame, CrosshairFollowsThePointer) {
    in.setMouse(600, 400);
    frame();
    const int nearPointer = count(570, 370, 630, 430, [](const olt::Pixel& p) { return p.r > 60 || p.g > 60; });
    EXPECT_GT(nearPointer, 0);
    in.setMouse(900, 100);
    frame();
    EXPECT_EQ(count(570, 370, 630, 430, [](const olt::Pixel& p) { return p.r > 60 || p.g > 60; }), 0);
}

TEST_F(GameFrame, InvulnerabilityRingFlickersAroundTheShip) {
    game->player.setX(700);
    game->player.setY(500);
    frame();
    EXPECT_FALSE(whiteish(rgb(700 + 39, 500)));
    EXPECT_FALSE(whiteish(rgb(700, 500 - 39)));
    game->player.setBuff(4);
    {
        // Both radii 40: a white outline band 3 pixels wide inside the rim.
        ScriptedRandom radii({32767, 32767});
        frame();
    }
    EXPECT_TRUE(whiteish(rgb(700 + 39, 500)));
    EXPECT_TRUE(whiteish(rgb(700, 500 - 39)));
}

TEST_F(GameFrame, SweepCrossesTheBattlefieldOnePerDrawnFrame) {
    game->initGame();
    GameTestAccess::setSweepX(*game, 0);
    ScriptedRandom angles({16384}, true);
    frame();
    EXPECT_EQ(game->getSweepX(), 15);
    // Two columns of 400 sparkles, across the whole battlefield's height.
    EXPECT_EQ(game->particles.getCount(), 800);
    int frames = 1;
    while (game->getSweepX() < 2000) {
        game->render();
        ++frames;
    }
    EXPECT_EQ(frames, 134);
    EXPECT_EQ(game->getSweepX(), 2010);
    game->particles.clearAll();
    game->render();
    EXPECT_EQ(game->particles.getCount(), 0);
}

TEST_F(GameFrame, PauseDialogAnswers) {
    struct Case {
        bool y, n, ended;
    } cases[] = {{true, false, true}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        game->initGame();
        in.releaseAll();
        if (c.y) in.press(KEY_Y);
        if (c.n) in.press(KEY_N);
        speedCounter = 40;
        game->pause();
        EXPECT_EQ(game->isEnded(), c.ended) << c.y << c.n;
        // The time spent in the dialog is not made up.
        EXPECT_EQ(speedCounter.load(), 0);
        EXPECT_EQ(ol::Canvas::GetTarget(), ol::BACKBUFFER_TARGET);
    }
}

TEST_F(GameFrame, PauseDialogClosesUnansweredOnAStopRequest) {
    game->initGame();
    speedCounter = 40;
    {
        // Each pass reads Y and N: the request comes in the middle of the fifth pass.
        olt::StopMidLoop stop(9);
        EXPECT_NO_THROW(game->pause());
        EXPECT_LE(stop.reads(), 12) << "one more pass at most";
    }
    EXPECT_FALSE(game->isEnded());
    EXPECT_EQ(speedCounter.load(), 0);
    EXPECT_EQ(ol::Canvas::GetTarget(), ol::BACKBUFFER_TARGET);
}

TEST_F(GameFrame, EscOpensTheDialogFromTheInput) {
    game->initGame();
    in.press(KEY_ESC);
    in.press(KEY_N);
    game->getInput();
    EXPECT_FALSE(game->isEnded());
    in.release(KEY_N);
    in.press(KEY_Y);
    game->getInput();
    EXPECT_TRUE(game->isEnded());
}
