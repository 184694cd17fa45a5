#pragma once
// The game's helpers used by all game code: random numbers, angles, distances, box overlap,
// clamping, sprite loading with logging, deleting lists of units, and the screen size.
#include <list>
#include <string>

#include "Constants.h"

class Unit;
struct CollisionBox;
namespace ol {
class Bitmap;
}

// a + (b - a) * r / 32767 for one 15-bit draw r: a value in [a, b] (or [b, a] when b < a).
// Every call takes exactly one draw.
float getRandom(float a, float b);
// 1 with the given chance in percent, else 0 (one getRandom(0, 1) draw). Test it against zero.
float probability(float percent);
// Direction from point 1 to point 2 in radians, counter-clockwise on screen (y grows downward),
// 0 pointing right, in -pi..pi; 0 for equal points.
float getLineAngle(float x1, float y1, float x2, float y2);
float getPointsDistance(float x1, float y1, float x2, float y2);
// True when the boxes overlap strictly on both axes: touching edges or corners do not collide.
bool checkCollision(const CollisionBox& a, const CollisionBox& b);
// Clamps value in place: first up to low, then down to high (so high wins when low > high).
void limitBetween(float& value, float low, float high);
bool isBetween(float value, float low, float high);
bool isAlmostZero(float value);

// Loads the sprite "Gfx\<name>" into bitmap and logs the result; a sprite that does not load is
// logged and ends the process with exit code -1.
void loadAndLogBmp(ol::Bitmap& bitmap, std::string name);

// Deletes every unit of the list (skipping null entries) and leaves it empty. Each unit is
// unlinked before it is deleted, so a destructor may append to this list (those units are
// deleted too) or walk it without meeting the unit being deleted.
void clearUnitList(std::list<Unit*>& list);
// Unlinks the unit at it, then deletes it; returns the element that followed it. For walks that
// drop units: the destructor may append to the list, but must not erase other elements of it.
std::list<Unit*>::iterator deleteUnitAt(std::list<Unit*>& list, std::list<Unit*>::iterator it);

// How loadAndLogBmp gets a file into a bitmap: true when the bitmap is usable afterwards.
using SpriteLoader = bool (*)(ol::Bitmap& bitmap, const std::string& path);
// The program's loader: the graphics layer's Load(path, 0), then its validity.
bool loadSpriteFile(ol::Bitmap& bitmap, const std::string& path);
// Installs a loader and returns the previous one; null reinstalls loadSpriteFile.
SpriteLoader setSpriteLoader(SpriteLoader loader);

// Installs a sprite loader for its lifetime (tests).
class ScopedSpriteLoader {
public:
    explicit ScopedSpriteLoader(SpriteLoader loader) : previous_(setSpriteLoader(loader)) {}
    ~ScopedSpriteLoader() { setSpriteLoader(previous_); }
    ScopedSpriteLoader(const ScopedSpriteLoader&) = delete;
    ScopedSpriteLoader& operator=(const ScopedSpriteLoader&) = delete;

private:
    SpriteLoader previous_;
};

// Size of the active graphics driver's screen, 0 × 0 when there is none.
int getScreenW();
int getScreenH();

// Makes getScreenW/getScreenH report a given size for its lifetime, so screen tests run
// without a display.
class ScopedScreenSize {
public:
    ScopedScreenSize(int w, int h);
    ~ScopedScreenSize();
    ScopedScreenSize(const ScopedScreenSize&) = delete;
    ScopedScreenSize& operator=(const ScopedScreenSize&) = delete;

private:
    bool hadOverride_;
    int previousW_, previousH_;
};
