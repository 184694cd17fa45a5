// The collision-polygon trace over small alpha masks: whatever the mask, the walk ends, leaves
// every pixel of the image as it was, starts at the topmost, then leftmost visible pixel, keeps
// only pixel positions of the image as vertices, and gives the same outline when traced again.
// Input: width byte, height byte (each taken modulo 32, plus 1), a mode byte, then the mask:
// with mode bit 0 one alpha byte a pixel, otherwise one bit a pixel (1 opaque, 0 clear), rows
// from the top, missing pixels clear. Mode bits 1-2 give the skip count; with bit 3 the next
// byte is the alpha limit, otherwise the usual 128.
#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "FuzzSupport.h"
#include "Polygon.h"

namespace {

struct ImageDeleter {
    void operator()(BITMAP* b) const { destroy_bitmap(b); }
};
using Image = std::unique_ptr<BITMAP, ImageDeleter>;

constexpr int kMaxSide = 32;
constexpr const char* kNoWayBack = "ERROR: GetCollisionPoly never found its way back to the start!";

// The trace's log, in the private working folder; emptied before each trace.
std::string LogPath() { return fuzz::PrivateWorkDir::Path() + "/layer.log"; }

std::string ReadLog() {
    std::ifstream in(LogPath());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint32_t> Pixels(BITMAP* image) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) pixels.push_back(_getpixel32(image, x, y));
    }
    return pixels;
}

// Where the walk must start, found without it: the first pixel above the limit, rows from the
// top and each row from the left; (0, 0) when there is none.
ol::Vec2D ScannedStart(BITMAP* image, int alphaLimit) {
    for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) {
            if (geta32(_getpixel32(image, x, y)) > alphaLimit) {
                return ol::Vec2D(static_cast<float>(x), static_cast<float>(y));
            }
        }
    }
    return ol::Vec2D(0.0f, 0.0f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory bitmaps need Allegro, but no display.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const int w = 1 + in.byte() % kMaxSide;
    const int h = 1 + in.byte() % kMaxSide;
    const uint8_t mode = in.byte();
    const bool alphaBytes = (mode & 1) != 0;
    const int skips = (mode >> 1) & 3;
    const int alphaLimit = (mode & 8) != 0 ? in.byte() : 128;

    Image image(create_bitmap_ex(32, w, h));
    FUZZ_CHECK(image != nullptr);
    uint8_t bits = 0;
    for (int i = 0; i < w * h; ++i) {
        int alpha;
        if (alphaBytes) {
            alpha = in.byte();
        } else {
            if (i % 8 == 0) bits = in.byte();
            alpha = ((bits >> (7 - i % 8)) & 1) != 0 ? 255 : 0;
        }
        putpixel(image.get(), i % w, i / w, makeacol32(90, 90, 90, alpha));
    }

    const std::vector<uint32_t> before = Pixels(image.get());
    // The trace logs to "layer.log" in the working directory; emptied first, so that millions
    // of traces do not fill the disk and the log holds this trace's lines only.
    { std::ofstream emptied(LogPath(), std::ios::trunc); }
    const fuzz::PrivateWorkDir here;
    const std::unique_ptr<ol::Poly> poly(
        ol::Bitmap::GetCollisionPolygon(image.get(), alphaLimit, skips, ol::Vec2D(0.0f, 0.0f)));
    FUZZ_CHECK(poly != nullptr);
    for (const ol::Vec2D& v : poly->GetVertices()) {
        FUZZ_CHECK(v.x >= 0.0f && v.x < static_cast<float>(w) && std::floor(v.x) == v.x);
        FUZZ_CHECK(v.y >= 0.0f && v.y < static_cast<float>(h) && std::floor(v.y) == v.y);
    }
    // The image may be the caller's own picture and is what the texture shows: not one pixel
    // changes, the start pixel included.
    FUZZ_CHECK(Pixels(image.get()) == before);

    // Without skips the first step's position is the first vertex, unless the walk is stuck
    // at once (no vertex) or circles without coming back, when the vertices are those of the
    // circle alone. Images too small to walk get no vertex either.
    if (skips == 0 && !poly->GetVertices().empty() &&
        ReadLog().find(kNoWayBack) == std::string::npos) {
        const ol::Vec2D start = ScannedStart(image.get(), alphaLimit);
        const ol::Vec2D first = poly->GetVertices().front();
        FUZZ_CHECK(first.x == start.x && first.y == start.y);
    }

    // Whatever the trace leaves in the image, the outline stays the same: traced again, the
    // image gives the same vertices.
    const std::unique_ptr<ol::Poly> again(
        ol::Bitmap::GetCollisionPolygon(image.get(), alphaLimit, skips, ol::Vec2D(0.0f, 0.0f)));
    FUZZ_CHECK(again != nullptr);
    const std::vector<ol::Vec2D>& a = poly->GetVertices();
    const std::vector<ol::Vec2D>& b = again->GetVertices();
    FUZZ_CHECK(a.size() == b.size());
    for (std::size_t i = 0; i < a.size(); ++i) FUZZ_CHECK(a[i].x == b[i].x && a[i].y == b[i].y);
    return 0;
}
