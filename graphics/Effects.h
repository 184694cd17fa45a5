#pragma once
// Full-screen effects: an ordered list of enabled effects applied to the frame being drawn,
// and their common base with a shared bitmap of the window's size to copy the screen into.
#include <list>

namespace ol {

class Bitmap;

class Effect {
public:
    virtual ~Effect() = default;
    // Applies the effect to the frame being drawn.
    virtual void Apply() = 0;

    // The shared screen-sized bitmap, made at the first call; it lives until the process ends.
    // Before the screen is set up it is an empty bitmap, replaced once the window exists.
    static Bitmap* GetScreenDump();
    // Makes a new screen-sized bitmap for GetScreenDump; the previous one stays alive, since
    // effects may still hold it.
    static void InitScreenDump();

private:
    static Bitmap* screenDump;
};

class EffectSystem {
public:
    // Appends the effect (not owned); the same effect may be listed more than once.
    static void Enable(Effect* effect);
    // Removes every entry of the effect.
    static void Disable(Effect* effect);
    static void DisableAll();
    // Applies the listed effects in the order they were enabled.
    static void Apply();

private:
    static std::list<Effect*> enabledEffects;
};

}  // namespace ol
