#pragma once
// What this process's X display shows, read back from the server: the game's window lies at
// +0+0, so screen pixels are the game's pixels.
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace olt {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// A rectangle of the screen as it was when grabbed.
class ScreenArea {
public:
    // Grabs the box (clipped to the screen); an empty area when the display cannot be read.
    static ScreenArea Grab(const Box& box);
    // The area the last successful Grab read: what the last check looked at.
    static ScreenArea LastGrab();

    bool Empty() const { return pixels_.empty(); }
    // x and y in screen coordinates, inside the grabbed box.
    Pixel At(int x, int y) const;
    // Whether any pixel inside box has every channel at least level.
    bool AnyWhite(const Box& box, int level) const;
    // How many pixels inside box have every channel at least level.
    int CountWhite(const Box& box, int level) const;
    // How many pixels inside box satisfy pred.
    int Count(const Box& box, const std::function<bool(const Pixel&)>& pred) const;
    // The sum of the red and green channels over box (the grids drawn by the game are blue).
    long RedGreen(const Box& box) const;
    // The part of the screen grabbed, after clipping.
    const Box& Bounds() const { return box_; }
    // Writes the area as a PNG image; whether it could.
    bool WritePng(const std::string& path) const;

private:
    Box box_;
    std::vector<Pixel> pixels_;
};

}  // namespace olt
