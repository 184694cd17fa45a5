// Tracing a collision polygon from the alpha mask of small memory images: where the walk
// starts (leaving every image as it was), the corners it keeps, thinning by skips, the confused cases, and
// images the walk cannot take.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Log.h"
#include "Polygon.h"
#include "TestSupport.h"

namespace {

using ol::Bitmap;
using ol::Poly;
using ol::Vec2D;

void StartAllegro() {
    static bool started = false;
    if (started) return;
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0) << allegro_error;
    started = true;
}

struct ImageDeleter {
    void operator()(BITMAP* b) const { destroy_bitmap(b); }
};
using Image = std::unique_ptr<BITMAP, ImageDeleter>;

// A 32-bit image from rows of text: '#' alpha 255, '.' alpha 0, 'o' alpha 128 (the limit
// itself), '+' alpha 129.
Image FromMask(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows[0].size());
    Image image(create_bitmap_ex(32, w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int a = 0;
            switch (rows[y][x]) {
                case '#': a = 255; break;
                case 'o': a = 128; break;
                case '+': a = 129; break;
                default: a = 0; break;
            }
            putpixel(image.get(), x, y, makeacol32(90, 90, 90, a));
        }
    }
    return image;
}

// A w x h image, opaque on the block of columns x0..x1 and rows y0..y1.
Image Block(int w, int h, int x0, int y0, int x1, int y1) {
    std::vector<std::string> rows(h, std::string(w, '.'));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) rows[y][x] = '#';
    return FromMask(rows);
}

std::vector<int> Pixels(BITMAP* image) {
    std::vector<int> pixels;
    if (image == nullptr) return pixels;
    for (int y = 0; y < image->h; ++y)
        for (int x = 0; x < image->w; ++x) pixels.push_back(getpixel(image, x, y));
    return pixels;
}

// Traces the image and checks that the walk left every pixel of it as it was.
std::vector<Vec2D> Trace(BITMAP* image, int skips, Vec2D pivot = Vec2D()) {
    const std::vector<int> before = Pixels(image);
    std::unique_ptr<Poly> poly(Bitmap::GetCollisionPolygon(image, 128, skips, pivot));
    EXPECT_EQ(Pixels(image), before) << "the traced image was changed";
    EXPECT_NE(poly, nullptr);
    if (!poly) return {};
    EXPECT_FLOAT_EQ(poly->GetRotationPivot().x, pivot.x);
    EXPECT_FLOAT_EQ(poly->GetRotationPivot().y, pivot.y);
    return poly->GetVertices();
}

std::string Str(const std::vector<Vec2D>& v) {
    std::string s;
    for (const Vec2D& p : v) s += "(" + ol::ToString(p.x) + ", " + ol::ToString(p.y) + ") ";
    return s;
}

void ExpectVertices(const std::vector<Vec2D>& actual, const std::vector<Vec2D>& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << Str(actual);
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << "vertex " << i << ": " << Str(actual);
        EXPECT_EQ(actual[i].y, expected[i].y) << "vertex " << i << ": " << Str(actual);
    }
}

int CountLogLines(const std::string& line) {
    if (!olt::FileExists("layer.log")) return 0;
    int n = 0;
    for (const std::string& l : olt::ReadLines("layer.log"))
        if (l == line) ++n;
    return n;
}

const std::string kConfused = "ERROR: GetCollisionPoly confused!";

class GraphicsPolyTrace : public ::testing::Test {
protected:
    void SetUp() override { StartAllegro(); }
};

TEST_F(GraphicsPolyTrace, AFullyOpaqueImageIsWalkedAlongItsBorder) {
    Image image = Block(6, 4, 0, 0, 5, 3);
    ExpectVertices(Trace(image.get(), 0, Vec2D(3, 2)), {{0, 0}, {5, 3}});
    EXPECT_EQ(CountLogLines("Creating collision polygon (Number of skips between vertices: 0)"), 1);
    EXPECT_EQ(CountLogLines(kConfused), 0);
}

TEST_F(GraphicsPolyTrace, AnInnerBlockGivesItsFourCornersInWalkOrder) {
    Image image = Block(20, 20, 5, 5, 14, 11);
    ExpectVertices(Trace(image.get(), 0), {{5, 5}, {5, 11}, {14, 11}, {14, 5}});
}

TEST_F(GraphicsPolyTrace, SkipsThinTheCornersOut) {
    struct Case {
        int skips;
        std::vector<Vec2D> expected;
    } cases[] = {
        // A corner is kept when more than skips steps have passed since the last one kept:
        // the first corner comes after one step, the next ones after runs of 6, 9, 6 and 9.
        {1, {{5, 11}, {14, 11}, {14, 5}}},
        {6, {{5, 11}, {14, 11}}},
        {7, {{14, 11}}},
        {100, {}},
    };
    for (const Case& c : cases) {
        Image image = Block(20, 20, 5, 5, 14, 11);
        SCOPED_TRACE("skips " + std::to_string(c.skips));
        ExpectVertices(Trace(image.get(), c.skips), c.expected);
    }
    EXPECT_EQ(CountLogLines("Creating collision polygon (Number of skips between vertices: 6)"), 1);
}

TEST_F(GraphicsPolyTrace, AConcaveShapeKeepsItsInnerCorner) {
    // An L: the walk goes down the long side, along the foot, up into the notch and out.
    Image image = FromMask({
        "............",
        "............",
        "..####......",
        "..####......",
        "..####......",
        "..########..",
        "..########..",
        "............",
    });
    ExpectVertices(Trace(image.get(), 0), {{2, 2}, {2, 6}, {9, 6}, {9, 5}, {5, 5}, {5, 2}});
}

TEST_F(GraphicsPolyTrace, AtTheImageEdgeOnlyTheStepIntoTheEdgeMayAddACorner) {
    // The same L with its foot reaching the right edge: the turn off the edge column at (9, 5)
    // adds no corner.
    Image image = FromMask({
        "..........",
        "..........",
        "..####....",
        "..####....",
        "..####....",
        "..########",
        "..########",
        "..........",
    });
    ExpectVertices(Trace(image.get(), 0), {{2, 2}, {2, 6}, {9, 6}, {5, 5}, {5, 2}});
}

TEST_F(GraphicsPolyTrace, TheStartIsTheTopmostThenLeftmostPixelAboveTheAlphaLimit) {
    // Alpha 128 is not above the limit; 129 is.
    Image image = FromMask({
        "......",
        "...o..",
        "..+##.",
        ".####.",
        "......",
    });
    const std::vector<Vec2D> v = Trace(image.get(), 0);
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v[0].x, 2);
    EXPECT_EQ(v[0].y, 2) << "alpha 128 at (3, 1) is not visible, 129 at (2, 2) is";
}

TEST_F(GraphicsPolyTrace, AnIsolatedPixelConfusesTheWalkAtOnce) {
    Image image = FromMask({
        ".....",
        ".....",
        "..#..",
        ".....",
        ".....",
    });
    EXPECT_TRUE(Trace(image.get(), 0).empty());
    EXPECT_EQ(CountLogLines(kConfused), 1);
}

TEST_F(GraphicsPolyTrace, AnImageWithNothingVisibleStopsConfusedNearTheCorner) {
    Image image = Block(3, 3, 1, 1, 0, 0);  // an empty block: nothing visible
    ExpectVertices(Trace(image.get(), 0), {{0, 0}});
    EXPECT_EQ(CountLogLines(kConfused), 1);

    Image larger = Block(8, 5, 1, 1, 0, 0);
    ExpectVertices(Trace(larger.get(), 1), {});
    EXPECT_EQ(CountLogLines(kConfused), 2);
}

TEST_F(GraphicsPolyTrace, ImagesTheWalkCannotTakeGiveAnEmptyPolygonAndAnError) {
    // One row or one column: the walk's turn inward would leave the image.
    Image row = Block(7, 1, 0, 0, 6, 0);
    EXPECT_TRUE(Trace(row.get(), 0).empty());
    Image column = Block(1, 7, 0, 0, 0, 6);
    EXPECT_TRUE(Trace(column.get(), 0).empty());
    EXPECT_EQ(CountLogLines("ERROR: GetCollisionPoly needs an image at least 2 x 2 pixels large!"),
              2);

    // Alpha is only read from 32-bit rows.
    Image paletted(create_bitmap_ex(8, 6, 6));
    clear_to_color(paletted.get(), 255);
    EXPECT_TRUE(Trace(paletted.get(), 0).empty());
    EXPECT_TRUE(Trace(nullptr, 0).empty());
    EXPECT_EQ(CountLogLines("ERROR: GetCollisionPoly needs a 32-bit image!"), 2);
}

TEST_F(GraphicsPolyTrace, ShapesAlongTheImageEdgesAreTraced) {
    // Visible pixels touching all four edges, with a notch in the top and a hole.
    Image image = FromMask({
        "###..###",
        "########",
        "###..###",
        "########",
    });
    const std::vector<Vec2D> v = Trace(image.get(), 0);
    EXPECT_FALSE(v.empty());
    EXPECT_EQ(CountLogLines(kConfused), 0);
    for (const Vec2D& p : v) {
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, 8);
        EXPECT_GE(p.y, 0);
        EXPECT_LT(p.y, 4);
    }
}

TEST_F(GraphicsPolyTrace, AWalkThatCirclesAwayFromItsStartKeepsOneRoundOfTheCircle) {
    // The start pixel (1, 0) is cut off: the walk turns inward through the empty row, reaches the
    // lower blob and circles it for ever without coming back.
    Image image = FromMask({
        ".##",
        "...",
        "###",
        "##.",
        ".##",
        ".#.",
    });
    ExpectVertices(Trace(image.get(), 0), {{0, 2}, {1, 5}, {2, 2}});
    EXPECT_EQ(CountLogLines("ERROR: GetCollisionPoly never found its way back to the start!"), 1);
}

// Random masks: every walk ends (back at its start, confused, or caught circling), and every
// corner lies inside the image.
TEST_F(GraphicsPolyTrace, EveryWalkOverRandomMasksEnds) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 400; ++round) {
        const int w = 2 + static_cast<int>(rng() % 14);
        const int h = 2 + static_cast<int>(rng() % 14);
        const unsigned density = 30 + rng() % 60;
        std::vector<std::string> rows(h, std::string(w, '.'));
        for (auto& r : rows)
            for (char& c : r) c = (rng() % 100 < density) ? '#' : '.';
        Image image = FromMask(rows);
        const std::vector<int> before = Pixels(image.get());
        std::unique_ptr<Poly> poly(Bitmap::GetCollisionPolygon(image.get(), 128, 0, Vec2D()));
        ASSERT_NE(poly, nullptr);
        ASSERT_EQ(Pixels(image.get()), before);
        for (const Vec2D& p : poly->GetVertices()) {
            ASSERT_GE(p.x, 0);
            ASSERT_LT(p.x, w);
            ASSERT_GE(p.y, 0);
            ASSERT_LT(p.y, h);
        }
        // At most one corner per walk state (position, directions, last step).
        ASSERT_LE(poly->GetVertices().size(), static_cast<size_t>(16 * w * h + 1));
    }
    // Circling walks are common among random masks; each was caught.
    int caught = 0;
    for (const std::string& l : olt::ReadLines("layer.log"))
        if (l == "ERROR: GetCollisionPoly never found its way back to the start!") ++caught;
    EXPECT_GT(caught, 0);
}

}  // namespace
