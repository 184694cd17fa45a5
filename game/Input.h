#pragma once
// The keyboard and mouse as the game reads them: held keys by Allegro key code (KEY_LEFT and
// friends), the mouse position in screen pixels and the button bits (bit 0 left, bit 1 right).
// The program reads Allegro's globals; tests install a scripted state.
#include <array>

class Input {
public:
    virtual ~Input() = default;
    virtual bool isKeyDown(int keyCode) const = 0;
    virtual int getMouseX() const = 0;
    virtual int getMouseY() const = 0;
    virtual int getMouseButtons() const = 0;
};

// Allegro's key[], mouse_x, mouse_y and mouse_b, which Allegro keeps current.
class AllegroInput final : public Input {
public:
    bool isKeyDown(int keyCode) const override;
    int getMouseX() const override;
    int getMouseY() const override;
    int getMouseButtons() const override;
};

// The input the game reads now.
const Input& currentInput();
// Installs input as the game's input and returns the previous one; null reinstalls Allegro's.
const Input* setInput(const Input* input);

// A keyboard and mouse state set by a test. While it lives it is the game's input; its
// destructor reinstalls the previous one.
class ScriptedInput final : public Input {
public:
    // Key codes below this bound can be held (Allegro's own bound is smaller).
    static constexpr int KEY_CODES = 128;

    ScriptedInput();
    ~ScriptedInput() override;
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    void press(int keyCode) { setKey(keyCode, true); }
    void release(int keyCode) { setKey(keyCode, false); }
    void releaseAll();
    void setMouse(int x, int y) {
        mouseX = x;
        mouseY = y;
    }
    void setMouseButtons(int buttons) { mouseButtons = buttons; }

    bool isKeyDown(int keyCode) const override;
    int getMouseX() const override { return mouseX; }
    int getMouseY() const override { return mouseY; }
    int getMouseButtons() const override { return mouseButtons; }

private:
    void setKey(int keyCode, bool down);

    std::array<bool, KEY_CODES> keys{};
    int mouseX = 0;
    int mouseY = 0;
    int mouseButtons = 0;
    const Input* previous;
};
