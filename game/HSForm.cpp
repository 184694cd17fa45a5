/*
 * Runs a screen on which a name is entered by clicking letter buttons, with a loop of its own.
 * getName alternates update and render until a name is confirmed or a stop is requested. update
 * works through the ticks pending in speedCounter and hands a clicked letter to press, which edits
 * the name; render draws the state update left. Buttons draw through the shared font, which the
 * first form loads, so none may be drawn before a form exists.
 */
#include "HSForm.h"

#include "Canvas.h"
#include "Game.h"
#include "Input.h"
#include "Log.h"
#include "Logger.h"
#include "Main.h"
#include "Rectangle.h"
#include "Settings.h"
#include "Signals.h"
#include "Unit.h"
#include "Utils.h"

extern Logger myLog;

ol::TextRenderer HSForm::textRenderer;

namespace {

constexpr int LEFT_BUTTON = 1;
// The box a letter answers to: from its print position, this wide, and this high above it.
constexpr float BUTTON_SIZE = 40.0f;

}  // namespace

HSForm_LetterButton::HSForm_LetterButton(char letter_, int x_, int y_)
    : letter(letter_), x(static_cast<float>(x_)), y(static_cast<float>(y_)), alpha(1.0f) {
    float r, g, b;
    do {
        r = getRandom(0.0f, 1.0f);
        g = getRandom(0.0f, 1.0f);
        b = getRandom(0.0f, 1.0f);
    } while (r + g + b < 1.5f);
    color = ol::Rgba(r, g, b, 1.0f);
}

bool HSForm_LetterButton::update() {
    // From full alpha the fade takes about 140 ticks (0.7 / 0.005) to reach the floor. The hover
    // test comes last, so a button under the pointer ends the tick at 1.
    alpha -= 0.005f;
    if (alpha < 0.3f) alpha = 0.3f;
    return isMouseOver();
}

void HSForm_LetterButton::draw() const {
    HSForm::textRenderer.SetColor(color.WithAlpha(alpha));
    HSForm::textRenderer.Print(ol::ToString(letter), static_cast<int>(x), static_cast<int>(y));
}

bool HSForm_LetterButton::isMouseOver() {
    const Input& input = currentInput();
    const float mx = static_cast<float>(input.getMouseX());
    const float my = static_cast<float>(input.getMouseY());
    // A letter printed at (240, 300) answers from x 240 to 280 and y 260 to 300. The pointer is
    // passed as a box without size.
    const bool over =
        checkCollision(CollisionBox(x, y - BUTTON_SIZE, x + BUTTON_SIZE, y), CollisionBox(mx, my, mx, my));
    if (over) alpha = 1.0f;
    return over;
}

void drawScreenGrid(int offsetY) {
    const ol::Rgba colour = ol::Rgba::BLUE.WithAlpha(0.5f);
    const int w = getScreenW();
    const int h = getScreenH();
    const float accuracy = ol::Settings::GetCircleAccuracy();
    for (int x = 12; x < w; x += 50) {
        ol::Rect(static_cast<float>(x), 0.0f, 1.0f, static_cast<float>(h), 1.0f, 0.0f, accuracy)
            .DrawOutline(colour);
    }
    for (int y = 0; y < h; y += 50) {
        ol::Rect(1.0f, static_cast<float>(y + offsetY), static_cast<float>(w), 1.0f, 1.0f, 0.0f, accuracy)
            .Draw(colour);
    }
}

HSForm::HSForm() {
    myLog.log("Entering HSForm");
    loadAndLogBmp(crosshair, "crosshair.png");
    Game::getIstance()->setCameraXY(0.0f, 0.0f);
    // Once per process: every font load keeps its face and renderer until the process ends,
    // so a load per form would grow the process with every name entered.
    static bool fontLoaded = false;
    if (!fontLoaded) {
        fontLoaded = true;
        textRenderer.Load("Fonts/uranium.ttf", 40, 40, ol::Rgba::WHITE, 0, true);
    }
    for (int i = 0; i < BUTTONS; ++i) {
        // Ten buttons a row, 60 pixels apart: i = 27 gives '!' in column 7 of row 2, at (660,
        // 420). The spacing exceeds the box size, so no two boxes overlap.
        const char letter = i < 26 ? static_cast<char>('a' + i) : (i == 26 ? '<' : '!');
        buttons[static_cast<std::size_t>(i)] = HSForm_LetterButton(letter, 240 + 60 * (i % 10), 300 + 60 * (i / 10));
    }
    nameLength = 0;
    mouseReleased = true;
    // Ticks that passed before the form opened are not made up.
    speedCounter = 0;
    finished = false;
}

HSForm::~HSForm() { myLog.log("destroying HSForm..."); }

void HSForm::press(char letter) {
    if (letter == '<') {
        // Only the length shrinks; the old character stays in the array, so readers must go by
        // nameLength.
        if (nameLength > 0) --nameLength;
    } else if (letter == '!') {
        if (nameLength > 0) finished = true;
    } else if (nameLength < MAX_NAME_LENGTH) {
        name[nameLength] = letter;
        ++nameLength;
    }
}

void HSForm::update() {
    while (speedCounter > 0) {
        for (HSForm_LetterButton& button : buttons) button.update();
        if ((currentInput().getMouseButtons() & LEFT_BUTTON) != 0) {
            // One click makes one letter however long it is held.
            if (mouseReleased) {
                for (HSForm_LetterButton& button : buttons) {
                    if (button.isMouseOver()) {
                        press(button.getLetter());
                        break;
                    }
                }
            }
            // Cleared even when the click hit no button, so dragging a held pointer onto a letter
            // types nothing.
            mouseReleased = false;
        } else {
            mouseReleased = true;
        }
        --speedCounter;
    }
}

void HSForm::render() {
    static int deltaY = 0;
    ol::Canvas::Fill(ol::Rgba::BLACK);
    drawScreenGrid(deltaY);
    // Advances per frame, not per tick, and being static carries over to the next form.
    deltaY += 1;
    if (deltaY > 50) deltaY = 0;
    for (const HSForm_LetterButton& button : buttons) button.draw();
    textRenderer.SetColor(ol::Rgba::WHITE);
    textRenderer.Print("ENTER YOUR NAME", 300, 200);
    const Input& input = currentInput();
    crosshair.Blit(static_cast<float>(input.getMouseX() - crosshair.Width() / 2),
                   static_cast<float>(input.getMouseY() - crosshair.Height() / 2), 1.0f);
    textRenderer.SetColor(ol::Rgba::WHITE);
    for (int i = 0; i < nameLength; ++i) {
        textRenderer.Print(std::string(1, name[i]), 270 + 50 * i, 500);
    }
    ol::Canvas::Refresh();
}

std::string HSForm::getName() {
    while (!finished && !stopRequested()) {
        update();
        render();
    }
    // After a stop the name may be partial or empty; isFinished tells it from a confirmed one.
    return getTypedName();
}
