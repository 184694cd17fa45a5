// Bitmaps before the screen exists: file loads are queued and run by the screen set-up;
// loads that need OpenGL at once are refused.
#include <allegro.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Setup.h"
#include "graphics_texture_support.h"

using ol::Bitmap;
using oltex::Fixture;
using oltex::LogHas;

namespace {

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
    EXPECT_EQ(b.GetCollisionPoly(), nullptr);
    EXPECT_FALSE(LogHas("ERROR: Auto Loader: Couldn't load a resource!"));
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
