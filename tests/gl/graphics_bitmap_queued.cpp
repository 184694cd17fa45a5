// Bitmaps before the screen exists: file loads are queued and run by the screen set-up;
// loads that need OpenGL at once are refused.
#include <allegro.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Polygon.h"
#include "Setup.h"
#include "graphics_texture_support.h"

using ol::Bitmap;
using oltex::Fixture;
using oltex::LogHas;

namespace {

std::string PolyFixture(const std::string& name) {
    return olt::SourceDir() + "/tests/fixtures/poly/" + name;
}

// An 8-bit (greyscale palette) PNG in the working directory whose index at (x, y) is
// value(x, y).
template <typename F>
std::string SaveAlpha(const std::string& name, int w, int h, F value) {
    BITMAP* image = create_bitmap_ex(8, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) putpixel(image, x, y, value(x, y));
    PALETTE pal;
    for (int i = 0; i < 256; ++i) pal[i].r = pal[i].g = pal[i].b = static_cast<unsigned char>(i / 4);
    char dir[4096];
    const std::string path = std::string(getcwd(dir, sizeof dir) ? dir : ".") + "/" + name;
    EXPECT_EQ(save_bitmap(path.c_str(), image, pal), 0);
    destroy_bitmap(image);
    return path;
}

class BitmapQueuedTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true)); }
    static void SetUpScreen() { ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0)); }
};

TEST_F(BitmapQueuedTest, FileLoadWaitsForTheScreen) {
    const std::string path = Fixture("quadrants.png");
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    Bitmap b;
    EXPECT_TRUE(b.Load(name.data(), ol::FLAG_COLLISION_POLYGON));
    EXPECT_TRUE(LogHas("Loading queued for bitmap:" + path));
    EXPECT_FALSE(b.IsValid());
    EXPECT_TRUE(b.IsLoadingQueued());
    // The caller's text may be gone by the time the screen exists.
    std::memset(name.data(), 'x', path.size());

    SetUpScreen();
    EXPECT_TRUE(b.IsValid());
    EXPECT_FALSE(b.IsLoadingQueued());
    EXPECT_EQ(b.Width(), 40);
    EXPECT_EQ(b.Height(), 20);
    EXPECT_NE(b.GetCollisionPoly(), nullptr) << "the queued load keeps its extra flags";
    EXPECT_FALSE(LogHas("ERROR: Auto Loader: Couldn't load a resource!"));
}

// A sprite queued with the polygon flag gets the same polygon as one loaded on a live screen.
TEST_F(BitmapQueuedTest, QueuedLoadsKeepTheirExtraFlags) {
    const std::string colour = Fixture("quadrants.png");
    // Solid only in a block, so the polygon is more than the image's border.
    const std::string alpha = SaveAlpha("alpha.png", 40, 20, [](int x, int y) {
        return x >= 8 && x < 30 && y >= 4 && y < 15 ? 255 : 0;
    });
    struct Case {
        const char* name;
        std::function<bool(Bitmap&, int)> load;
    } cases[] = {
        {"file", [&](Bitmap& b, int flags) { return b.Load(PolyFixture("block20.png"), flags); }},
        {"file with alpha",
         [&](Bitmap& b, int flags) { return b.Load(colour.c_str(), alpha.c_str(), flags); }},
    };
    std::vector<std::unique_ptr<Bitmap>> queued;
    for (const Case& c : cases) {
        queued.push_back(std::make_unique<Bitmap>());
        EXPECT_TRUE(c.load(*queued.back(), ol::FLAG_COLLISION_POLYGON)) << c.name;
        EXPECT_TRUE(queued.back()->IsLoadingQueued()) << c.name;
    }

    SetUpScreen();
    for (size_t i = 0; i < queued.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Bitmap direct;
        ASSERT_TRUE(cases[i].load(direct, ol::FLAG_COLLISION_POLYGON));
        ASSERT_NE(direct.GetCollisionPoly(), nullptr);
        ASSERT_TRUE(queued[i]->IsValid());
        const ol::Poly* poly = queued[i]->GetCollisionPoly();
        ASSERT_NE(poly, nullptr);
        const std::vector<ol::Vec2D>& want = direct.GetCollisionPoly()->GetVertices();
        EXPECT_GT(want.size(), 2u);
        ASSERT_EQ(poly->GetVertices().size(), want.size());
        for (size_t v = 0; v < want.size(); ++v) {
            EXPECT_EQ(poly->GetVertices()[v].x, want[v].x) << v;
            EXPECT_EQ(poly->GetVertices()[v].y, want[v].y) << v;
        }
    }
}

TEST_F(BitmapQueuedTest, LaterQueuedLoadReplacesTheFirst) {
    Bitmap b;
    EXPECT_TRUE(b.Load(Fixture("missing.png"), 0));
    EXPECT_TRUE(b.Load(Fixture("rgb.png"), 0));
    const std::string alpha = Fixture("missing-alpha.png");
    Bitmap failing;
    EXPECT_TRUE(failing.Load(Fixture("rgb.png").c_str(), alpha.c_str(), 0));
    EXPECT_TRUE(LogHas("Loading queued for bitmap: " + Fixture("rgb.png") +
                       " with an alpha channel from: " + alpha));
    SetUpScreen();
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.Width(), 3);
    EXPECT_FALSE(failing.IsValid());
    EXPECT_FALSE(failing.IsLoadingQueued());
    EXPECT_TRUE(LogHas("ERROR: Auto Loader: Couldn't load a resource!"));
}

// Loads that cannot wait need a context; without one they say so and make no texture.
TEST_F(BitmapQueuedTest, LoadsThatNeedOpenGLAtOnceAreRefused) {
    BITMAP* image = oltex::PatternImage(4, 4);
    Bitmap fromMemory;
    EXPECT_FALSE(fromMemory.Load(image, 0, 0));
    EXPECT_FALSE(fromMemory.IsValid());
    EXPECT_TRUE(LogHas("ERROR: Can't load a bitmap from a memory image without an OpenGL context!"));

    Bitmap sized(16, 8, ol::Rgba::WHITE);
    EXPECT_FALSE(sized.IsValid());
    EXPECT_EQ(sized.GetTextureInfo().textureIndex, 0u);
    EXPECT_TRUE(LogHas("ERROR: Can't make a texture without an OpenGL context"));
    Bitmap blank(16, 8);
    EXPECT_FALSE(blank.IsValid());

    // The image is still the caller's and whole.
    EXPECT_EQ(geta32(getpixel(image, 3, 3)), oltex::PatternTexel(3, 3).a);
    destroy_bitmap(image);
}

}  // namespace
