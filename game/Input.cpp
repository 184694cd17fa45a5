/*
 * Keeps one pointer to the input source in use and swaps it on request. Each scripted input
 * remembers the source it replaced and puts it back, so nested ones must be destroyed in reverse
 * order of construction.
 */
#include "Input.h"

#include <allegro.h>

namespace {

AllegroInput allegroInput;
const Input* current = &allegroInput;

}  // namespace

bool AllegroInput::isKeyDown(int keyCode) const {
    // The range is tested before key[] is indexed, so a code outside it reads as not held.
    return keyCode >= 0 && keyCode < KEY_MAX && key[keyCode] != 0;
}

int AllegroInput::getMouseX() const { return mouse_x; }

int AllegroInput::getMouseY() const { return mouse_y; }

int AllegroInput::getMouseButtons() const { return mouse_b; }

const Input& currentInput() { return *current; }

const Input* setInput(const Input* input) {
    const Input* previous = current;
    current = input != nullptr ? input : &allegroInput;
    return previous;
}

ScriptedInput::ScriptedInput() : previous(setInput(this)) {}

ScriptedInput::~ScriptedInput() { setInput(previous); }

void ScriptedInput::releaseAll() { keys.fill(false); }

bool ScriptedInput::isKeyDown(int keyCode) const {
    return keyCode >= 0 && keyCode < KEY_CODES && keys[static_cast<std::size_t>(keyCode)];
}

void ScriptedInput::setKey(int keyCode, bool down) {
    if (keyCode >= 0 && keyCode < KEY_CODES) keys[static_cast<std::size_t>(keyCode)] = down;
}
