#include "Effects.h"

#include <algorithm>
#include <vector>

#include "Bitmap.h"
#include "InitOrder.h"
#include "Setup.h"

namespace ol {

Bitmap* Effect::screenDump = nullptr;
std::list<Effect*> EffectSystem::enabledEffects OL_INIT_LAYER;

Bitmap* Effect::GetScreenDump() {
    if (screenDump == nullptr) InitScreenDump();
    return screenDump;
}

void Effect::InitScreenDump() {
    // Effects may still hold the previous bitmap, so it is not deleted; it is kept here, like
    // the current one, until the process ends, instead of being lost.
    static auto* retired = new std::vector<Bitmap*>();
    if (screenDump != nullptr) retired->push_back(screenDump);
    screenDump = new Bitmap(Setup::GetWindowWidth(), Setup::GetWindowHeight());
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
