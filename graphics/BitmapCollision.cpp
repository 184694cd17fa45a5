// The collision polygon of a bitmap: traced once from the alpha mask of its memory image while
// it loads (before the upload), thinned by a skip count, and owned by the bitmap. The image is
// only read: it may be the caller's own picture, and it is what the texture shows.
#include <allegro.h>

#include <climits>
#include <cstddef>
#include <vector>

#include "Bitmap.h"
#include "Log.h"
#include "Polygon.h"
#include "Settings.h"

namespace ol {

namespace {

// The alpha byte of pixel (x, y) of a 32-bit image, straight from its row; no bounds check.
int GetAlpha(int x, int y, BITMAP* image) { return geta32(_getpixel32(image, x, y)); }

bool TestAlpha(int x, int y, int alphaLimit, BITMAP* image) {
    return GetAlpha(x, y, image) > alphaLimit;
}

// Vertices kept between the steps that may add one: (1 - accuracy) * w * h * 0.0015, the
// product in extended precision, truncated toward zero.
int SkipCount(int w, int h, float accuracy) {
    const long double skips = (1.0L - static_cast<long double>(accuracy)) *
                              static_cast<long double>(w) * static_cast<long double>(h) *
                              static_cast<long double>(0.0015f);
    if (!(skips > 0.0L)) return 0;
    if (skips >= static_cast<long double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(skips);
}

// Hands the corners found to the polygon.
Poly* Finish(Poly* poly, const std::vector<Vec2D>& corners) {
    for (const Vec2D& c : corners) poly->Add(c);
    return poly;
}

}  // namespace

void Bitmap::HandleExtraFlags(int extraFlags) {
    if ((extraFlags & FLAG_COLLISION_POLYGON) == 0) return;
    if (memoryBitmap == nullptr) {
        OlError("Can't create a collision polygon without a memory bitmap!");
        return;
    }
    const int skips =
        SkipCount(memoryBitmap->w, memoryBitmap->h, Settings::GetCollisionPolyAccuracy());
    // A polygon left from an earlier load would otherwise be lost.
    ReleaseCollisionPoly();
    collisionPoly =
        GetCollisionPolygon(memoryBitmap, Settings::GetCollisionPolyAlphaLimit(), skips, pivot);
}

void Bitmap::ReleaseCollisionPoly() {
    delete collisionPoly;
    collisionPoly = nullptr;
}

Poly* Bitmap::GetCollisionPolygon(BITMAP* image, int alphaLimit, int skips, Vec2D pivot) {
    OlLog("Creating collision polygon (Number of skips between vertices: " + ToString(skips) +
              ")",
          true);
    Poly* poly = new Poly(pivot);

    // Alpha is read straight from 32-bit rows, and a walk needs two rows and two columns to
    // turn inward at the image's edge; anything else gets no outline.
    if (image == nullptr || bitmap_color_depth(image) != 32) {
        OlError("GetCollisionPoly needs a 32-bit image!");
        return poly;
    }
    const int w = image->w;
    const int h = image->h;
    if (w < 2 || h < 2) {
        OlError("GetCollisionPoly needs an image at least 2 x 2 pixels large!");
        return poly;
    }
    // Pixels outside the image count as not visible and are never read.
    auto visible = [&](int px, int py) {
        return px >= 0 && py >= 0 && px < w && py < h && TestAlpha(px, py, alphaLimit, image);
    };

    int startX = 0, startY = 0;
    bool found = false;
    for (int py = 0; py < h && !found; ++py) {
        for (int px = 0; px < w; ++px) {
            if (TestAlpha(px, py, alphaLimit, image)) {
                startX = px;
                startY = py;
                found = true;
                break;
            }
        }
    }

    // Everything that decides the walk's next step.
    struct WalkState {
        int x, y, dirX, dirY, stepX, stepY;
        bool operator==(const WalkState& o) const {
            return x == o.x && y == o.y && dirX == o.dirX && dirY == o.dirY &&
                   stepX == o.stepX && stepY == o.stepY;
        }
    };
    int x = startX, y = startY;
    int dirX = 1, dirY = 1;
    // As if the walk had just stepped in both axes.
    int stepX = w / 2, stepY = h / 2;
    int counter = 0;
    std::vector<Vec2D> corners;

    // The walk is deterministic, so once a state comes back it circles for ever without
    // reaching its start (say, after leaving a start pixel cut off from the rest of the shape).
    // Such a circle is caught by comparing against a state saved at doubling intervals, which
    // needs no memory; the corners of one round of the circle then make the polygon.
    WalkState saved{x, y, dirX, dirY, stepX, stepY};
    std::size_t savedCorners = 0;
    long long interval = 1, sinceSaved = 0;
    for (;;) {
        bool mayAddVertex = true;
        const int prevX = x, prevY = y;

        if (y == 0 || y == h - 1) {
            if (stepY != 0) {
                dirX = (x > 0 && visible(x - 1, y)) ? -1 : 1;
            } else {
                mayAddVertex = false;
            }
            if (visible(x + dirX, y)) {
                x += dirX;
            } else {
                dirY = (y == 0) ? 1 : -1;
                y += dirY;
            }
        } else if (x == 0 || x == w - 1) {
            if (stepX != 0) {
                dirY = (y > 0 && visible(x, y - 1)) ? -1 : 1;
            } else {
                mayAddVertex = false;
            }
            if (visible(x, y + dirY)) {
                y += dirY;
            } else {
                dirX = (x == 0) ? 1 : -1;
                x += dirX;
            }
        } else {
            const bool l = visible(x - 1, y);
            const bool r = visible(x + 1, y);
            const bool u = visible(x, y - 1);
            const bool d = visible(x, y + 1);
            if (l && u && r && d) {
                if (stepX == 0) {
                    dirX = visible(x - 1, y - stepY) ? 1 : -1;
                    x += dirX;
                } else {
                    dirY = visible(x - stepX, y - 1) ? 1 : -1;
                    y += dirY;
                }
            } else if (l && u && r) {
                x += dirX;
                mayAddVertex = false;
            } else if (l && u && d) {
                y += dirY;
                mayAddVertex = false;
            } else if (l && u) {
                if (stepX == 0) {
                    dirX = -1;
                    x -= 1;
                } else {
                    dirY = -1;
                    y -= 1;
                }
            } else if (l && r) {
                x += dirX;
                mayAddVertex = false;
            } else if (l && d) {
                if (stepX == 0) {
                    dirX = -1;
                    x -= 1;
                } else {
                    dirY = 1;
                    y += 1;
                }
            } else if (l) {
                dirX = -1;
                x -= 1;
            } else if (u && d) {
                y += dirY;
                mayAddVertex = false;
            } else if (u && r) {
                if (stepX == 0) {
                    dirX = 1;
                    x += 1;
                } else {
                    dirY = -1;
                    y -= 1;
                }
            } else if (u) {
                dirY = -1;
                y -= 1;
            } else if (r && d) {
                if (stepX == 0) {
                    dirX = 1;
                    x += 1;
                } else {
                    dirY = 1;
                    y += 1;
                }
            } else if (r) {
                dirX = 1;
                x += 1;
            } else if (d) {
                dirY = 1;
                y += 1;
            } else {
                OlError("GetCollisionPoly confused!");
                return Finish(poly, corners);
            }
        }

        stepX = x - prevX;
        stepY = y - prevY;
        ++counter;
        if (mayAddVertex && counter > skips) {
            corners.push_back(Vec2D(static_cast<float>(prevX), static_cast<float>(prevY)));
            counter = 0;
        }
        if (x == startX && y == startY) break;

        const WalkState now{x, y, dirX, dirY, stepX, stepY};
        ++sinceSaved;
        if (now == saved) {
            OlError("GetCollisionPoly never found its way back to the start!");
            corners.erase(corners.begin(),
                          corners.begin() + static_cast<std::ptrdiff_t>(savedCorners));
            break;
        }
        if (sinceSaved == interval) {
            saved = now;
            savedCorners = corners.size();
            interval *= 2;
            sinceSaved = 0;
        }
    }
    return Finish(poly, corners);
}

}  // namespace ol
