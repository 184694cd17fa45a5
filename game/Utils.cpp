#include "Utils.h"

#include <allegro.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "Bitmap.h"
#include "Logger.h"
#include "Random.h"
#include "Unit.h"

extern Logger myLog;

float getRandom(float a, float b) {
    const int r = drawRandom15();
    return a + (b - a) * (static_cast<float>(r) / static_cast<float>(RANDOM_DRAW_MAX));
}

float probability(float percent) {
    const float r = getRandom(0.0f, 1.0f);
    return percent / 100.0f > r ? 1.0f : 0.0f;
}

float getLineAngle(float x1, float y1, float x2, float y2) {
    // The y difference is taken upward, so angles turn counter-clockwise on the y-down screen.
    return std::atan2(y1 - y2, x2 - x1);
}

float getPointsDistance(float x1, float y1, float x2, float y2) {
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

bool checkCollision(const CollisionBox& a, const CollisionBox& b) {
    return a.x2 > b.x1 && b.x2 > a.x1 && a.y2 > b.y1 && b.y2 > a.y1;
}

void limitBetween(float& value, float low, float high) {
    if (value < low) value = low;
    if (value > high) value = high;
}

bool isBetween(float value, float low, float high) { return value >= low && value <= high; }

bool isAlmostZero(float value) { return std::fabs(value) < ALMOST_ZERO; }

namespace {

SpriteLoader currentSpriteLoader = loadSpriteFile;

bool screenSizeOverridden = false;
int screenWOverride = 0;
int screenHOverride = 0;

}  // namespace

bool loadSpriteFile(ol::Bitmap& bitmap, const std::string& path) {
    // The path keeps its backslash; the layer's absolute-path step turns it into the platform's
    // separator.
    bitmap.Load(path.c_str(), 0);
    return bitmap.IsValid();
}

SpriteLoader setSpriteLoader(SpriteLoader loader) {
    const SpriteLoader previous = currentSpriteLoader;
    currentSpriteLoader = loader != nullptr ? loader : loadSpriteFile;
    return previous;
}

void loadAndLogBmp(ol::Bitmap& bitmap, std::string name) {
    const std::string path = std::string("Gfx") + '\\' + name;
    if (currentSpriteLoader(bitmap, path)) {
        myLog.log(path + " was loaded successfull!");
        return;
    }
    myLog.log(path + " couldn't be loaded ! Aborting...");
    std::exit(-1);
}

void clearUnitList(std::list<Unit*>& list) {
    // Pop before delete: a destructor that appends to or walks this list only ever sees units
    // that are still alive, and units it appends are cleared in turn.
    while (!list.empty()) {
        Unit* const unit = list.front();
        list.pop_front();
        delete unit;
    }
}

std::list<Unit*>::iterator deleteUnitAt(std::list<Unit*>& list, std::list<Unit*>::iterator it) {
    // Destructors only append, so the element before the dropped one stays valid; going on
    // from it reaches what the destructor appended, also when the dropped unit was the last.
    const bool wasFirst = it == list.begin();
    const auto before = wasFirst ? list.end() : std::prev(it);
    Unit* const unit = *it;
    list.erase(it);
    delete unit;
    return wasFirst ? list.begin() : std::next(before);
}

int getScreenW() { return screenSizeOverridden ? screenWOverride : SCREEN_W; }

int getScreenH() { return screenSizeOverridden ? screenHOverride : SCREEN_H; }

ScopedScreenSize::ScopedScreenSize(int w, int h)
    : hadOverride_(screenSizeOverridden), previousW_(screenWOverride), previousH_(screenHOverride) {
    screenSizeOverridden = true;
    screenWOverride = w;
    screenHOverride = h;
}

ScopedScreenSize::~ScopedScreenSize() {
    screenSizeOverridden = hadOverride_;
    screenWOverride = previousW_;
    screenHOverride = previousH_;
}
