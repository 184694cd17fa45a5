#include "Effects.h"

#include <algorithm>
#include <vector>

#include "Bitmap.h"
#include "InitOrder.h"
#include "Log.h"
#include "Setup.h"

namespace ol {

Bitmap* Effect::screenDump = nullptr;
std::list<Effect*> EffectSystem::enabledEffects OL_INIT_LAYER;

Bitmap* Effect::GetScreenDump() {
    // One asked for before the window existed is empty: the first call with a window makes
    // the real one.
    const bool windowExists = Setup::GetWindowWidth() > 0 && Setup::GetWindowHeight() > 0;
    if (screenDump == nullptr || (screenDump->Width() == 0 && windowExists)) InitScreenDump();
    return screenDump;
}

void Effect::InitScreenDump() {
    // Effects may still hold the previous bitmap, so it is not deleted; it is kept here, like
    // the current one, until the process ends, instead of being lost.
    static auto* retired = new std::vector<Bitmap*>();
    if (screenDump != nullptr) retired->push_back(screenDump);
    const int w = Setup::GetWindowWidth();
    const int h = Setup::GetWindowHeight();
    if (w <= 0 || h <= 0) {
        // A bitmap of no size would end the process.
        OlError("Can't make a screen dump before the screen is set up!");
        screenDump = new Bitmap();
        return;
    }
    screenDump = new Bitmap(w, h);
}

void EffectSystem::Enable(Effect* effect) { enabledEffects.push_back(effect); }

void EffectSystem::Disable(Effect* effect) { enabledEffects.remove(effect); }

void EffectSystem::DisableAll() { enabledEffects.clear(); }

void EffectSystem::Apply() {
    // Walked on a copy: an effect may enable or disable effects (itself included) while it
    // is applied, which would invalidate a walk over the list itself. One disabled meanwhile
    // is skipped, since its owner may have deleted it.
    const std::list<Effect*> effects = enabledEffects;
    for (Effect* effect : effects) {
        if (effect == nullptr) continue;
        if (std::find(enabledEffects.begin(), enabledEffects.end(), effect) == enabledEffects.end()) continue;
        effect->Apply();
    }
}

}  // namespace ol
