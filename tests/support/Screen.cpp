/*
 * Copies a part of the X root window into plain pixels that tests can query after the screen has
 * changed. Grab clips the wanted box, reads it over one shared connection, scales each channel to
 * 0..255 and keeps a copy for LastGrab. The query methods then fetch their pixels through At,
 * which turns screen coordinates into an index.
 */
#include "Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

#include "Png.h"

namespace olt {

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct ImageDestroyer {
    void operator()(XImage* i) const { XDestroyImage(i); }
};

// One connection for the whole test process: opening one per grab would make the server
// count clients coming and going.
Display* Connection() {
    // Opened on first use and tried only once: if that fails, the pointer stays null and later
    // grabs return an empty area.
    static std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    return display.get();
}

// Scales one masked field to 0..255. With mask 0xF800 the shift is 11 and max is 31, so a field of
// 16 gives 16 * 255 / 31 = 131. A zero mask must return early, as the loop would never find a set
// bit.
int Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255UL / max);
}

ScreenArea& LastGrabbed() {
    static ScreenArea last;
    return last;
}

}  // namespace

ScreenArea ScreenArea::Grab(const Box& wanted) {
    ScreenArea area;
    Display* d = Connection();
    if (d == nullptr) return area;
    const int screenW = DisplayWidth(d, DefaultScreen(d));
    const int screenH = DisplayHeight(d, DefaultScreen(d));
    Box b;
    b.x = std::max(0, wanted.x);
    b.y = std::max(0, wanted.y);
    // The right edge comes from the unclipped box, so a cut on the left shortens the width: x =
    // -10 and w = 50 give b.x = 0 and b.w = 40.
    b.w = std::min(screenW, wanted.x + wanted.w) - b.x;
    b.h = std::min(screenH, wanted.y + wanted.h) - b.y;
    // Must precede XGetImage, which raises an X error for a rectangle outside the screen.
    if (b.w <= 0 || b.h <= 0) return area;
    std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(
        d, DefaultRootWindow(d), b.x, b.y, static_cast<unsigned>(b.w), static_cast<unsigned>(b.h), AllPlanes,
        ZPixmap));
    if (!image) return area;
    area.box_ = b;
    area.pixels_.reserve(static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h));
    for (int y = 0; y < b.h; ++y) {
        for (int x = 0; x < b.w; ++x) {
            const unsigned long p = XGetPixel(image.get(), x, y);
            area.pixels_.push_back(Pixel{static_cast<uint8_t>(Channel(p, image->red_mask)),
                                         static_cast<uint8_t>(Channel(p, image->green_mask)),
                                         static_cast<uint8_t>(Channel(p, image->blue_mask)), 255});
        }
    }
    LastGrabbed() = area;
    return area;
}

ScreenArea ScreenArea::LastGrab() { return LastGrabbed(); }

bool ScreenArea::WritePng(const std::string& path) const {
    return olt::WritePng(path, box_.w, box_.h, pixels_);
}

Pixel ScreenArea::At(int x, int y) const {
    const int ix = x - box_.x;
    const int iy = y - box_.y;
    // Points outside the grab yield a default Pixel. Inside, with box_ at (100, 50) and 20 wide,
    // (103, 52) is index 2 * 20 + 3 = 43.
    if (ix < 0 || iy < 0 || ix >= box_.w || iy >= box_.h) return Pixel{};
    return pixels_[static_cast<std::size_t>(iy) * static_cast<std::size_t>(box_.w) + static_cast<std::size_t>(ix)];
}

bool ScreenArea::AnyWhite(const Box& box, int level) const { return CountWhite(box, level) > 0; }

int ScreenArea::CountWhite(const Box& box, int level) const {
    return Count(box, [level](const Pixel& p) { return p.r >= level && p.g >= level && p.b >= level; });
}

// Parts of box outside the grab are passed to pred as default pixels, so a predicate that accepts
// those counts them too.
int ScreenArea::Count(const Box& box, const std::function<bool(const Pixel&)>& pred) const {
    int n = 0;
    for (int y = box.y; y < box.y + box.h; ++y) {
        for (int x = box.x; x < box.x + box.w; ++x) {
            if (pred(At(x, y))) ++n;
        }
    }
    return n;
}

long ScreenArea::RedGreen(const Box& box) const {
    long sum = 0;
    for (int y = box.y; y < box.y + box.h; ++y) {
        for (int x = box.x; x < box.x + box.w; ++x) {
            const Pixel p = At(x, y);
            sum += p.r + p.g;
        }
    }
    return sum;
}

}  // namespace olt
