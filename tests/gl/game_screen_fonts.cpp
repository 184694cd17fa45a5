// The quit dialog and the name-entry form, opened again and again in one long session, keep
// using one font each: every font load keeps its face until the process ends.
#include <gtest/gtest.h>

#include <allegro.h>

#include <functional>
#include <string>

#include "Blenders.h"
#include "Game.h"
#include "HSForm.h"
#include "Input.h"
#include "Main.h"
#include "Random.h"
#include "Setup.h"
#include "TextRenderer.h"
#include "glyph_internal.h"

struct GameTestAccess {
    static const ol::TextRenderer& pauseFont(const Game& game) { return game.pauseFont; }
};

namespace {

class ScreenFonts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
        ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
        myLog.open("log.txt");
        ol::Blenders::Set(ol::BLEND_ADDITIVE);
        game = Game::getIstance();
        game->initGame();
    }

    Game* game = nullptr;
    ScriptedInput in;
    ScriptedRandom colours{{32767}, true};
};

TEST_F(ScreenFonts, ReopeningLoadsNoFurtherFace) {
    struct Case {
        std::string screen;
        std::function<void()> open;
        std::function<const ol::TextRenderer&()> font;
    } cases[] = {
        {"quit dialog", [&] { game->pause(); },
         [&]() -> const ol::TextRenderer& { return GameTestAccess::pauseFont(*game); }},
        {"name-entry form", [] { HSForm form; },
         []() -> const ol::TextRenderer& { return HSForm::textRenderer; }},
    };
    in.press(KEY_N);  // the dialog closes at once, the game goes on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        c.open();
        const int faces = face_count;
        for (int i = 0; i < 5; ++i) c.open();
        EXPECT_EQ(face_count, faces);
        EXPECT_TRUE(c.font().IsValid());
    }
    EXPECT_FALSE(game->isEnded());
}

}  // namespace
