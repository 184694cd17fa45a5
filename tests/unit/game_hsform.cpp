/*
 * Drives the name-entry form with a scripted mouse and checks the name typed, the buttons' boxes
 * and fading, and the log. A test first sets the pointer and the mouse button, then puts the
 * number of ticks due in speedCounter and calls update(), which must use them all up. A held
 * button counts once, so click() gives a press and a release. The set-up leaves a camera offset
 * and pending ticks behind before it builds the form, so that the form's own resets can be seen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bitmap.h"
#include "Game.h"
#include "HSForm.h"
#include "Input.h"
#include "Main.h"
#include "Random.h"
#include "StopMidLoop.h"
#include "TestSupport.h"
#include "Utils.h"

namespace {

// Reports success without touching the bitmap, which is enough for the form to log its crosshair
// as loaded.
bool fakeSprite(ol::Bitmap&, const std::string&) { return true; }

// The form without a screen: sprites and fonts are not needed for its rules.
class NameEntryForm : public ::testing::Test {
protected:
    // The log is opened before the form is built, or the form's first lines would be missing from
    // it.
    void SetUp() override {
        myLog.open("log.txt");
        Game::createIstance(Game::Assets::None)->setCameraXY(123, 456);
        speedCounter = 7;
        form = std::make_unique<HSForm>();
    }

    // Centre of the box that button i answers to.
    static void pointAt(ScriptedInput& in, int i) {
        // Ten buttons to a row, 60 pixels apart; the box lies right of and above the point where
        // the letter prints. For "q", index 16, that is column 6 and row 1: (620, 340).
        in.setMouse(240 + 60 * (i % 10) + 20, 300 + 60 * (i / 10) - 20);
    }
    // "<" and "!" follow the 26 letters. Other characters give an index that belongs to no button.
    static int indexOf(char c) { return c == '<' ? 26 : (c == '!' ? 27 : c - 'a'); }

    // One tick with the button down over the letter, then one with it up.
    void click(char c) {
        // Without the release, the second "z" of "zz!" would only continue the first press.
        pointAt(in, indexOf(c));
        tick(1);
        tick(0);
    }
    void tick(int buttons, int ticks = 1) {
        in.setMouseButtons(buttons);
        // Several ticks are handled in a single update(); with 0 the form is updated with no tick
        // due.
        speedCounter = ticks;
        form->update();
        EXPECT_EQ(speedCounter.load(), 0);
    }

    ScopedSpriteLoader sprites{fakeSprite};
    ScriptedRandom colours{{32767}, true};
    ScriptedInput in;
    // Declared last, so it is destroyed first, while the loader, the random script and the input
    // still exist.
    std::unique_ptr<HSForm> form;
};

}  // namespace

TEST_F(NameEntryForm, OpensWithItsLayoutAndDropsPendingTicks) {
    // The seven ticks from the set-up are gone; otherwise the first update would run them.
    EXPECT_EQ(speedCounter.load(), 0);
    EXPECT_EQ(Game::getIstance()->getCameraX(), 0.0f);
    EXPECT_EQ(Game::getIstance()->getCameraY(), 0.0f);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz<!";
    for (int i = 0; i < HSForm::BUTTONS; ++i) {
        const HSForm_LetterButton& b = form->getButton(i);
        EXPECT_EQ(b.getLetter(), letters[static_cast<std::size_t>(i)]);
        EXPECT_EQ(b.getX(), 240.0f + 60.0f * static_cast<float>(i % 10));
        EXPECT_EQ(b.getY(), 300.0f + 60.0f * static_cast<float>(i / 10));
        EXPECT_EQ(b.getAlpha(), 1.0f);
        EXPECT_GE(b.getColor().r + b.getColor().g + b.getColor().b, 1.5f);
    }
    const std::string log = olt::ReadFile("log.txt");
    EXPECT_NE(log.find("] Entering HSForm\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Gfx\\crosshair.png was loaded successfull!\n"), std::string::npos) << log;
}

TEST_F(NameEntryForm, ClicksMakeTheName) {
    struct Case {
        std::string clicks;
        std::string name;
        bool finished;
    } cases[] = {
        {"!", "", false},            // an empty name cannot be confirmed
        {"<", "", false},            // nor shortened
        {"ab<c", "ac", false},
        {"ab<c!", "ac", true},
        {"abcdefghijkl", "abcdefghij", false},  // ten letters at most
        {"abcdefghijk<", "abcdefghi", false},   // "<" then removes the tenth
        {"zz!", "zz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        // A new form for each case, as the letters and the confirmation of the last one would
        // carry over.
        form = std::make_unique<HSForm>();
        for (const char letter : c.clicks) click(letter);
        EXPECT_EQ(form->getTypedName(), c.name);
        EXPECT_EQ(form->isFinished(), c.finished);
    }
}

TEST_F(NameEntryForm, OneClickMakesOneLetterHoweverLongItIsHeld) {
    pointAt(in, indexOf('q'));
    // Held through 50 ticks of one update and 3 of the next: neither may repeat the letter.
    tick(1, 50);
    tick(1, 3);
    EXPECT_EQ(form->getTypedName(), "q");
    // A press that starts off the buttons does nothing when it slides onto one.
    tick(0);
    in.setMouse(10, 10);
    tick(1);
    pointAt(in, indexOf('r'));
    tick(1, 5);
    EXPECT_EQ(form->getTypedName(), "q");
    // Only a release and a new press over "r" make it count.
    tick(0);
    tick(1);
    EXPECT_EQ(form->getTypedName(), "qr");
}

TEST_F(NameEntryForm, AButtonHeldWhenTheFormOpensCountsAtTheFirstTick) {
    pointAt(in, indexOf('h'));
    // The form has seen no earlier state of the button, so one that is already down is taken as a
    // new press.
    tick(1);
    EXPECT_EQ(form->getTypedName(), "h");
}

TEST_F(NameEntryForm, NoTickNoClick) {
    pointAt(in, indexOf('h'));
    // Clicks are read in ticks, not once for each update().
    tick(1, 0);
    EXPECT_EQ(form->getTypedName(), "");
}

TEST_F(NameEntryForm, ThePointerMustBeStrictlyInsideTheBox) {
    // Button "a" prints at (240, 300) and answers to 240 < x < 280, 260 < y < 300.
    struct Case {
        int x, y;
        bool over;
    } cases[] = {
        {241, 299, true}, {279, 261, true}, {240, 280, false}, {280, 280, false},
        {260, 300, false}, {260, 260, false}, {260, 310, false},
    };
    // The two points inside are opposite corners, one pixel in from the edges. The one at y 310
    // lies in the gap between the rows: "k", below "a", answers only from y 321 to 359.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        form = std::make_unique<HSForm>();
        in.setMouse(c.x, c.y);
        tick(1);
        EXPECT_EQ(form->getTypedName(), c.over ? "a" : "");
    }
}

TEST_F(NameEntryForm, ButtonsFadeAwayFromThePointerAndLightUnderIt) {
    pointAt(in, indexOf('c'));
    // A button loses 0.005 a tick, so 1.0 reaches 0.3 after 140 ticks; the ten further ticks below
    // show that it stays there.
    tick(0, 141);
    EXPECT_EQ(form->getButton(indexOf('c')).getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(form->getButton(indexOf('d')).getAlpha(), 0.3f);
    tick(0, 10);
    EXPECT_FLOAT_EQ(form->getButton(indexOf('d')).getAlpha(), 0.3f);
    in.setMouse(0, 0);
    tick(0, 2);
    // Two ticks without the pointer: 1 - 2 * 0.005.
    EXPECT_FLOAT_EQ(form->getButton(indexOf('c')).getAlpha(), 0.99f);
}

TEST_F(NameEntryForm, ClosingIsLogged) {
    // Destroys the form now, so that its closing line is in the log before it is read.
    form.reset();
    EXPECT_NE(olt::ReadFile("log.txt").find("] destroying HSForm...\n"), std::string::npos);
}

TEST_F(NameEntryForm, StopRequestLeavesTheFormUnconfirmed) {
    click('g');
    click('o');
    // No tick is pending: each pass reads only the pointer's position to draw the crosshair.
    olt::StopMidLoop stop(9);
    std::string name;
    // "!" was never clicked, so only the stop request can end this loop. The letters typed so far
    // are returned, and isFinished() tells the caller that they were not confirmed.
    EXPECT_NO_THROW(name = form->getName());
    EXPECT_FALSE(form->isFinished());
    EXPECT_EQ(name, "go");
    EXPECT_LE(stop.reads(), 12) << "one more pass at most";
}
