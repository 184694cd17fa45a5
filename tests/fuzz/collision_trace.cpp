// The collision-polygon trace over small alpha masks: whatever the mask, the walk ends, every
// vertex it keeps is a pixel position of the image, and tracing the image again gives the same
// outline.
// Input: width byte, height byte (each taken modulo 32, plus 1), a mode byte, then the mask:
// with mode bit 0 one alpha byte a pixel, otherwise one bit a pixel (1 opaque, 0 clear), rows
// from the top, missing pixels clear. Mode bits 1-2 give the skip count; with bit 3 the next
// byte is the alpha limit, otherwise the usual 128.
#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory bitmaps need Allegro, but no display.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) std::abort();
    // Millions of traces would fill the disk with their log lines.
    const std::string log = fuzz::PrivateWorkDir::Path() + "/layer.log";
    if (symlink("/dev/null", log.c_str()) != 0) std::abort();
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

    // The trace logs to "layer.log" in the working directory (there, /dev/null).
    const fuzz::PrivateWorkDir here;
    const std::unique_ptr<ol::Poly> poly(
        ol::Bitmap::GetCollisionPolygon(image.get(), alphaLimit, skips, ol::Vec2D(0.0f, 0.0f)));
    FUZZ_CHECK(poly != nullptr);
    for (const ol::Vec2D& v : poly->GetVertices()) {
        FUZZ_CHECK(v.x >= 0.0f && v.x < static_cast<float>(w) && std::floor(v.x) == v.x);
        FUZZ_CHECK(v.y >= 0.0f && v.y < static_cast<float>(h) && std::floor(v.y) == v.y);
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
