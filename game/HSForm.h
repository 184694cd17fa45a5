#pragma once
// The name-entry form shown after a run whose score enters the high-score table: 28 letter
// buttons worked with the mouse alone ("a" to "z", "<" deletes, "!" confirms) on a scrolling
// grid, with its own loop of logic ticks and frames.
#include <array>
#include <string>

#include "Bitmap.h"
#include "Rgba.h"
#include "TextRenderer.h"

// The blue grid behind the form and the title screen: vertical outlines every 50 pixels from
// x = 12, filled horizontal lines every 50 pixels moved down by offsetY.
void drawScreenGrid(int offsetY);

class HSForm_LetterButton {
public:
    // Unset: the form overwrites it with a built one.
    HSForm_LetterButton() = default;
    // Takes three random draws per try for a colour bright enough (r + g + b at least 1.5).
    HSForm_LetterButton(char letter, int x, int y);

    // Fades the button one tick; true when the pointer is over it (which lights it again).
    bool update();
    void draw() const;
    // The pointer lies strictly inside the 40 x 40 box above the print position; lights it.
    bool isMouseOver();
    char getLetter() const { return letter; }
    float getAlpha() const { return alpha; }
    float getX() const { return x; }
    float getY() const { return y; }
    const ol::Rgba& getColor() const { return color; }

private:
    char letter = 0;
    float x = 0.0f;
    float y = 0.0f;
    ol::Rgba color;
    float alpha = 0.0f;
};

class HSForm {
public:
    static constexpr int BUTTONS = 28;
    static constexpr int MAX_NAME_LENGTH = 10;

    // Loads its crosshair (and, the first time, the font), puts the game's camera at (0, 0)
    // and drops the ticks that were pending before it opened.
    HSForm();
    ~HSForm();
    HSForm(const HSForm&) = delete;
    HSForm& operator=(const HSForm&) = delete;

    // One step per pending tick: fades the buttons and takes at most one click per press.
    void update();
    void render();
    // Runs the form until a name of at least one letter is confirmed, and returns it; left
    // unconfirmed when a stop is requested.
    std::string getName();

    // The name typed so far, and whether it was confirmed.
    std::string getTypedName() const { return std::string(name, static_cast<std::size_t>(nameLength)); }
    bool isFinished() const { return finished; }
    const HSForm_LetterButton& getButton(int i) const { return buttons[static_cast<std::size_t>(i)]; }

    // The form's font; loaded by the first form and kept for the later ones.
    static ol::TextRenderer textRenderer;

private:
    // What a click on the letter does to the name.
    void press(char letter);

    std::array<HSForm_LetterButton, BUTTONS> buttons;
    ol::Bitmap crosshair;
    char name[MAX_NAME_LENGTH + 2] = {};
    int nameLength = 0;
    bool mouseReleased = true;
    bool finished = false;
};
