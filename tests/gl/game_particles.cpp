#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>

#include "Blenders.h"
#include "Canvas.h"
#include "Game.h"
#include "Particle.h"
#include "ParticleBox.h"
#include "Random.h"
#include "Rgba.h"
#include "Setup.h"
#include "TestSupport.h"

namespace {

class ParticleDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
        ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
        game = Game::createIstance(Game::Assets::None);
        game->setCameraXY(0, 0);
        ol::Blenders::Set(ol::BLEND_ADDITIVE);
        ol::Canvas::Fill(ol::Rgba::BLACK);
    }
    void TearDown() override {
        box.clearAll();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    static olt::Pixel Rgb(int x, int y) {
        olt::Pixel p = olt::ReadBackPixel(x, y);
        p.a = 0;
        return p;
    }
    static bool Black(int x, int y) { return Rgb(x, y) == olt::Pixel{}; }

    Game* game = nullptr;
    ParticleBox box;
};

TEST_F(ParticleDrawing, PhotonIsAFilledCircleAtHalfAlphaThroughTheCamera) {
    game->setCameraXY(1000, 500);
    // Radius 6 (r = 3, draw at the top), no offset, colour pure red.
    ScriptedRandom rnd({32767, 16384, 16384, 32767, 0, 0});
    box.addPhoton(1200, 800, 3);
    box.render();
    // World (1200, 800) is screen (200, 300); the photon's offsets are a hair from 0.
    const olt::Pixel centre = Rgb(200, 300);
    EXPECT_NEAR(centre.r, 128, 2);  // red at alpha 0.5, added to black
    EXPECT_EQ(centre.g, 0);
    EXPECT_EQ(centre.b, 0);
    EXPECT_FALSE(Black(204, 300));
    EXPECT_TRUE(Black(209, 300));
    EXPECT_TRUE(Black(200, 309));
}

TEST_F(ParticleDrawing, SparkleIsALineAlongItsFlight) {
    // Angle 0, speed 3, length 5: a line from the position 15 pixels to the right.
    ScriptedRandom rnd({0});
    box.addSparkleTrail(300, 200, 0, 0, 3, ol::Rgba(0.0f, 1.0f, 0.0f, 1.0f));
    box.render();
    EXPECT_GT(Rgb(307, 200).g, 200);
    EXPECT_GT(Rgb(302, 200).g, 200);
    EXPECT_TRUE(Black(320, 200));
    EXPECT_TRUE(Black(307, 206));
    EXPECT_TRUE(Black(295, 200));
}

TEST_F(ParticleDrawing, StarsSitAtTheirPositionTimesTheirDepth) {
    // Grey 1, depth 2: world (150, 100) is drawn at (300, 200).
    ScriptedRandom rnd({32767, 32767});
    const StarParticle star(150, 100);
    ASSERT_TRUE(star.isInsideScreen());
    star.render();
    EXPECT_GT(Rgb(300, 200).r, 200);
    EXPECT_TRUE(Black(150, 100));
}

TEST_F(ParticleDrawing, ParticlesOffTheScreenAreNotDrawn) {
    // A particle left of the screen: its line would reach into it if it were drawn.
    ScriptedRandom rnd({0});
    game->setCameraXY(100, 0);
    box.addSparkleTrail(95, 300, 0, 0, 3, ol::Rgba::WHITE);
    box.render();
    EXPECT_TRUE(Black(0, 300));
    EXPECT_TRUE(Black(5, 300));
    EXPECT_TRUE(Black(9, 300));
}

TEST_F(ParticleDrawing, TextsPrintWithTheHudFontAndLeaveAdditiveBlending) {
    ASSERT_TRUE(game->hudText.Load("Fonts/uranium.ttf", 34, 24, ol::Rgba::WHITE, 0, true));
    const int width = game->hudText.Width("X");
    const int height = game->hudText.FirstLineHeight("X");
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    game->setCameraXY(1000, 1000);
    box.addStaticText("X", 100, 100, ol::Rgba(1.0f, 1.0f, 0.0f, 1.0f), 700);
    box.addFloatingText("X", 1400, 1100, ol::Rgba(0.0f, 0.0f, 1.0f, 1.0f), 1, 0.01f);
    box.render();
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE);
    // The static text's glyph lies above its baseline at screen (100, 100), the floating one's
    // above (400, 100) after the camera.
    int yellow = 0, blue = 0;
    for (int y = 100 - height; y <= 100; ++y) {
        for (int x = 100; x < 100 + width; ++x) {
            const olt::Pixel p = Rgb(x, y);
            if (p.r > 100 && p.g > 100 && p.b == 0) ++yellow;
        }
        for (int x = 400; x < 400 + width; ++x) {
            const olt::Pixel p = Rgb(x, y);
            if (p.b > 100 && p.r == 0) ++blue;
        }
    }
    EXPECT_GT(yellow, 5);
    EXPECT_GT(blue, 5);
}

}  // namespace
