// Loading bitmaps: opacity detection, pivots, alpha images, magic pink, sized bitmaps, the
// assertion exit, reloads, sub-bitmaps, the registry, numbered lists, the round trip through
// memory, and a caller's image traced for its collision polygon.
#include <allegro.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "GarbageCollector.h"
#include "Log.h"
#include "Polygon.h"
#include "Settings.h"
#include "TextureInfo.h"
#include "graphics_texture_support.h"

using ol::Bitmap;
using oltex::Fixture;
using oltex::LogHas;
using oltex::PatternImage;
using oltex::PatternTexel;
using oltex::Texel;
using oltex::TextureImage;

namespace {

// Each test starts on a fresh screen setup and fails at its end if it left an OpenGL error behind.
class BitmapLoadTest : public ::testing::Test {
protected:
    void SetUp() override { oltex::SetUpScreen(); }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

std::string WorkDir() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// An 8-bit (paletted) PNG whose palette index at (x, y) is value(x, y).
template <typename F>
std::string SaveIndexed(const std::string& name, int w, int h, F value) {
    // At a depth of 8 bits putpixel() stores the palette index itself, so value() has to stay
    // within 0 to 255.
    BITMAP* image = create_bitmap_ex(8, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) putpixel(image, x, y, value(x, y));
    PALETTE pal;
    // Allegro palette entries run from 0 to 63, so dividing by 4 spreads the 256 indices over a
    // grey ramp.
    for (int i = 0; i < 256; ++i) pal[i].r = pal[i].g = pal[i].b = static_cast<unsigned char>(i / 4);
    const std::string path = WorkDir() + "/" + name;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns a string.
    EXPECT_EQ(save_bitmap(path.c_str(), image, pal), 0);
    destroy_bitmap(image);
    return path;
}

// The image still belongs to the caller afterwards, unlike in SaveIndexed(), which makes and
// destroys its own.
std::string SaveImage(const std::string& name, BITMAP* image) {
    const std::string path = WorkDir() + "/" + name;
    EXPECT_EQ(save_bitmap(path.c_str(), image, nullptr), 0);
    return path;
}

TEST_F(BitmapLoadTest, ImagesWithoutAlphaBecomeOpaque) {
    struct Case {
        const char* file;
        Texel colour;
    } cases[] = {{"rgb.png", {10, 20, 30, 255}}, {"zeroalpha.png", {40, 50, 60, 255}}};
    for (const Case& c : cases) {
        // A new bitmap for each file, so that neither validity nor texels can be left over from
        // the previous case.
        Bitmap b;
        ASSERT_TRUE(b.Load(Fixture(c.file), 0)) << c.file;
        ASSERT_TRUE(b.IsValid());
        const TextureImage tex(b.GetTextureInfo().textureIndex);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) EXPECT_EQ(tex.Image(x, y), c.colour) << c.file;
    }
    EXPECT_TRUE(LogHas("Loading bitmap: " + Fixture("rgb.png")));
}

TEST_F(BitmapLoadTest, OneVisiblePixelKeepsEveryAlpha) {
    Bitmap b;
    ASSERT_TRUE(b.Load(Fixture("onealpha.png"), 0));
    const TextureImage tex(b.GetTextureInfo().textureIndex);
    // One alpha of 1 in the middle is enough for the image to count as having alpha: the other
    // eight pixels keep their 0 instead of being made opaque.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(tex.Image(x, y), (Texel{40, 50, 60, x == 1 && y == 1 ? 1 : 0})) << x << "," << y;
}

TEST_F(BitmapLoadTest, PivotIsTheCentreUntilSetByHand) {
    // Odd sizes show the rounding: half of 101 x 51 is 50.5 x 25.5, and the pivot drops the
    // fraction.
    BITMAP* image = PatternImage(101, 51);
    Bitmap b;
    ASSERT_TRUE(b.Load(image, 0, 0));
    EXPECT_FLOAT_EQ(b.GetPivot().x, 50.0f);
    EXPECT_FLOAT_EQ(b.GetPivot().y, 25.0f);
    b.SetDefaultPivot(3, 4);
    // Without the pivot set by hand, this 40 x 20 image would have moved it to (20, 10).
    ASSERT_TRUE(b.Load(Fixture("quadrants.png"), 0));
    EXPECT_FLOAT_EQ(b.GetPivot().x, 3.0f);
    EXPECT_FLOAT_EQ(b.GetPivot().y, 4.0f);
    destroy_bitmap(image);
}

TEST_F(BitmapLoadTest, MissingFileKeepsTheOldTexture) {
    Bitmap fresh;
    EXPECT_FALSE(fresh.Load("no/such/file.png", 0));
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_TRUE(LogHas("ERROR: No such bitmap!"));

    Bitmap b;
    ASSERT_TRUE(b.Load(Fixture("quadrants.png"), 0));
    // Remembered to show that a failed load changes nothing: same texture name, same width and, as
    // the texel check proves, the same contents. glIsTexture() alone could not tell whether the
    // picture survived.
    const unsigned index = b.GetTextureInfo().textureIndex;
    EXPECT_FALSE(b.Load(Fixture("missing.png"), 0));
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetTextureInfo().textureIndex, index);
    EXPECT_EQ(b.Width(), 40);
    EXPECT_TRUE(glIsTexture(index));
    EXPECT_EQ(TextureImage(index).Image(0, 0), (Texel{255, 0, 0, 255}));
}

TEST_F(BitmapLoadTest, AlphaFromAnEightBitImage) {
    // The palette index becomes the alpha value. The formula peaks at 6 * 39 + 19 = 253, which
    // fits 8 bits, and gives 6 * 25 + 3 = 153 at (25, 3). The colours still come from the first
    // image.
    const std::string alpha = SaveIndexed("alpha.png", 40, 20, [](int x, int y) { return 6 * x + y; });
    Bitmap b;
    ASSERT_TRUE(b.Load(Fixture("quadrants.png").c_str(), alpha.c_str(), 0));
    EXPECT_TRUE(LogHas("Loading bitmap: " + Fixture("quadrants.png") +
                       " with an alpha channel from: " + alpha));
    const TextureImage tex(b.GetTextureInfo().textureIndex);
    EXPECT_EQ(tex.Image(0, 0), (Texel{255, 0, 0, 0}));
    EXPECT_EQ(tex.Image(25, 3), (Texel{0, 255, 0, 153}));
    EXPECT_EQ(tex.Image(39, 19), (Texel{255, 255, 255, 253}));
}

TEST_F(BitmapLoadTest, AlphaImagesOfTheWrongKindAreRefused) {
    const std::string small = SaveIndexed("small.png", 10, 10, [](int, int) { return 9; });
    Bitmap b;
    // Three refusals on one bitmap: an alpha image of another size, one that does not exist, and
    // one that is not 8-bit.
    EXPECT_FALSE(b.Load(Fixture("quadrants.png").c_str(), small.c_str(), 0));
    EXPECT_FALSE(b.IsValid());
    EXPECT_TRUE(LogHas("ERROR: The alpha channel bitmap is 10 x 10 but the bitmap is 40 x 20!"));

    EXPECT_FALSE(b.Load(Fixture("quadrants.png").c_str(), Fixture("nothere.png").c_str(), 0));
    EXPECT_TRUE(LogHas("ERROR: No such alpha channel bitmap!"));

    // This image is 3 pixels wide, so its size is wrong as well; the line about the depth is the
    // one that has to appear.
    EXPECT_FALSE(b.Load(Fixture("quadrants.png").c_str(), Fixture("rgb.png").c_str(), 0));
    bool depthLine = false;
    // One matching line is enough. The first test means "starts with", the second "ends with",
    // where 14 is the length of the ending; the length check keeps the subtraction from wrapping.
    // The depth reported between the two is left open.
    for (const std::string& l : olt::ReadLines("layer.log"))
        depthLine |= l.rfind("ERROR: Wrong color depth for an alpha bitmap: ", 0) == 0 &&
                     l.size() > 14 && l.compare(l.size() - 14, 14, " (Should be 8)") == 0;
    EXPECT_TRUE(depthLine);
}

TEST_F(BitmapLoadTest, MagicPinkTakesTheNeighboursColour) {
    BITMAP* image = create_bitmap_ex(24, 5, 5);
    // Everything starts as magic pink, and two pixels are then coloured. The pink pixel at (1, 1)
    // touches both and takes their average, (200 + 0) / 2 and (0 + 100) / 2, with alpha 0. The one
    // at (4, 4) touches no coloured pixel and becomes transparent black. The colour under a
    // transparent texel matters because smooth filtering mixes it into the edges.
    clear_to_color(image, bitmap_mask_color(image));
    putpixel(image, 0, 0, makecol24(200, 0, 0));
    putpixel(image, 1, 0, makecol24(0, 100, 0));
    Bitmap b;
    // The 24-bit image is converted into a new one and destroyed by the bitmap.
    ASSERT_TRUE(b.Load(image, ol::FLAG_CONVERT_MAGIC_PINK | ol::FLAG_ALPHA_CHANNEL, 0));
    EXPECT_TRUE(LogHas(
        "Loading bitmap from an Allegro OL_MEMORY_IMG (Alpha channel: Yes, Convert Magic Pink: Yes)"));
    const TextureImage tex(b.GetTextureInfo().textureIndex);
    EXPECT_EQ(tex.Image(0, 0), (Texel{200, 0, 0, 255}));
    EXPECT_EQ(tex.Image(1, 1), (Texel{100, 50, 0, 0}));
    EXPECT_EQ(tex.Image(4, 4), (Texel{0, 0, 0, 0}));

    // Without conversion the caller keeps the image: the bitmap neither changes nor frees it.
    BITMAP* own = PatternImage(4, 3);
    {
        Bitmap borrowed;
        ASSERT_TRUE(borrowed.Load(own, 0, 0));
        EXPECT_EQ(TextureImage(borrowed.GetTextureInfo().textureIndex).Image(3, 2), PatternTexel(3, 2));
    }
    // Read after the borrowing bitmap is gone, so the image must have outlived it, with its alpha
    // unchanged.
    EXPECT_EQ(geta32(getpixel(own, 3, 2)), PatternTexel(3, 2).a);
    destroy_bitmap(own);
}

TEST_F(BitmapLoadTest, SizedBitmapsUsePowersOfTwo) {
    // The bitmap reports the size asked for, while its texture is rounded up to 4 x 8.
    Bitmap plain(3, 5);
    EXPECT_EQ(plain.Width(), 3);
    EXPECT_EQ(plain.Height(), 5);
    const TextureImage blank(plain.GetTextureInfo().textureIndex);
    EXPECT_EQ(blank.width, 4);
    EXPECT_EQ(blank.height, 8);
    for (uint8_t byte : blank.bytes) EXPECT_EQ(byte, 0);
    EXPECT_TRUE(LogHas("Creating an empty Bitmap, width: 3 height: 5"));

    // Each channel is scaled by 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and 0.8 gives 204.
    // The fill must reach all 32 texels, the spare ones outside 3 x 5 included.
    Bitmap filled(3, 5, ol::Rgba(0.2f, 0.4f, 0.6f, 0.8f));
    const TextureImage tex(filled.GetTextureInfo().textureIndex);
    ASSERT_EQ(tex.bytes.size(), 32u * 4);
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(tex.At(x, row), (Texel{51, 102, 153, 204}));
    EXPECT_TRUE(LogHas("Creating an empty Bitmap, width: 3 height: 5 Color: ( 0.2, 0.4, 0.6 )"));
}

// Sizes too large for a texture are refused with an error line, whether OpenGL or the power
// of two rule is what cannot take them; only sizes that are no size at all end the process.
TEST_F(BitmapLoadTest, SizedBitmapsTooLargeForATextureAreRefused) {
    const int largest = oltex::GetInt(GL_MAX_TEXTURE_SIZE);
    // The first case is one texel over OpenGL's limit, and its message names the rounded-up width:
    // with a limit of 16384, 16385 becomes 32768. In the other two the next power of two would be
    // 2^31, which an int cannot hold, so they have to be refused before any rounding.
    const struct {
        int w, h;
        std::string error;
    } cases[] = {
        {largest + 1, 1, "ERROR: Texture of " + ol::ToString(ol::ToNextPowOfTwo(largest + 1)) +
                             " x 1 texels is larger than OpenGL allows (" + ol::ToString(largest) + ")"},
        {(1 << 30) + 1, 1, "ERROR: A bitmap of 1073741825 x 1 pixels is larger than any texture"},
        {1, 2147483647, "ERROR: A bitmap of 1 x 2147483647 pixels is larger than any texture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Starting each case with an empty log keeps an earlier case's error from satisfying the
        // check.
        std::remove("layer.log");
        Bitmap plain(c.w, c.h);
        Bitmap filled(c.w, c.h, ol::Rgba::WHITE);
        EXPECT_FALSE(plain.IsValid());
        EXPECT_FALSE(filled.IsValid());
        EXPECT_TRUE(LogHas(c.error));
    }
}

// Each bad call runs in a child process, because the failed assertion ends the process it happens
// in. The log file is how the parent sees what the child reported.
TEST(BitmapAssertionTest, BadSizesEndTheProcess) {
    // The unary plus turns each lambda into a plain function pointer; lambdas have distinct types
    // and could not share one list otherwise.
    for (auto make : {+[] { Bitmap b(0, 5); }, +[] { Bitmap b(5, 0); },
                      +[] { Bitmap b(-3, 2, ol::Rgba::WHITE); },
                      +[] {
                          Bitmap b;
                          b.Load(2, 2, 2, 2, nullptr, GL_RGBA);
                      }}) {
        std::remove("layer.log");
        const olt::ProcessResult r = olt::RunInChild(make);
        EXPECT_EQ(r.exitStatus, 255);
        const auto lines = olt::ReadLines("layer.log");
        // An ASSERT, since with fewer than two lines the index lines.size() - 2 would wrap around.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "ERROR: Assertion failed in __FILE__ __PRETTY_FUNCTION__ __LINE__");
        EXPECT_EQ(lines.back(), "Program shutting down");
    }
}

TEST_F(BitmapLoadTest, DestroyThenDeleteFreesOnce) {
    Bitmap* b = new Bitmap;
    ASSERT_TRUE(b->Load(Fixture("quadrants.png"), 0));
    const GLuint index = b->GetTextureInfo().textureIndex;
    EXPECT_TRUE(OlGetCollection()->Contains(b));
    // Destroy(false) frees the texture but leaves the bitmap registered; the destructor is what
    // takes it out of the collection.
    b->Destroy(false);
    EXPECT_FALSE(glIsTexture(index));
    EXPECT_FALSE(b->IsValid());
    EXPECT_TRUE(OlGetCollection()->Contains(b));
    // A texture made now may reuse the name; the late destructor must not delete it.
    Bitmap other;
    ASSERT_TRUE(other.Load(Fixture("rgb.png"), 0));
    delete b;
    EXPECT_FALSE(OlGetCollection()->Contains(b));
    EXPECT_TRUE(glIsTexture(other.GetTextureInfo().textureIndex));
}

TEST_F(BitmapLoadTest, SubBitmapSharesTheTexture) {
    // On the heap, so that the test can delete the parent after the sub-bitmap has gone and watch
    // the texture at each step.
    Bitmap* parent = new Bitmap;
    ASSERT_TRUE(parent->Load(Fixture("quadrants.png"), 0));
    const GLuint index = parent->GetTextureInfo().textureIndex;
    {
        Bitmap sub(*parent, 20, 10, 20, 10);
        EXPECT_EQ(sub.Width(), 20);
        EXPECT_EQ(sub.Height(), 10);
        EXPECT_EQ(sub.GetTextureInfo().textureIndex, index);
        // The texture belongs to the parent, so unloading the sub-bitmap must not take it away.
        sub.UnloadFromGPU();
        EXPECT_EQ(sub.GetTextureInfo().textureIndex, index);
        // Read back through the sub-area: its top-left pixel is the parent's white quadrant.
        BITMAP* image = sub.GetMemoryBitmap();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->w, 20);
        const int p = getpixel(image, 0, 0);
        // The sum reaches 765 only if red, green and blue are all 255.
        EXPECT_EQ(getr32(p) + getg32(p) + getb32(p), 3 * 255);
        destroy_bitmap(image);
    }
    EXPECT_TRUE(glIsTexture(index));
    delete parent;
    EXPECT_FALSE(glIsTexture(index));
}

// Suspending sends parents to memory before the sub-bitmaps that share their textures (the
// order of registration); the sub-bitmaps must still come back with their own pictures.
TEST_F(BitmapLoadTest, SuspendAndWakeUpKeepSubBitmapPictures) {
    Bitmap parent;
    ASSERT_TRUE(parent.Load(Fixture("quadrants.png"), 0));
    Bitmap sub(parent, 10, 5, 20, 10);  // across all four quadrants
    // The position counts from the sub-bitmap's corner: (5, 2) within (10, 5) is (15, 7) in the
    // parent. The 10 x 6 area still crosses the centre at (20, 10), so a wrong offset would change
    // the picture.
    Bitmap nested(sub, 5, 2, 10, 6);
    // Copies the pixels row by row and frees the image. No image gives an empty list.
    auto picture = [](const Bitmap& b) {
        std::vector<int> pixels;
        BITMAP* image = b.GetMemoryBitmap();
        if (image == nullptr) return pixels;
        for (int y = 0; y < image->h; ++y)
            for (int x = 0; x < image->w; ++x) pixels.push_back(getpixel(image, x, y));
        destroy_bitmap(image);
        return pixels;
    };
    const Bitmap* all[] = {&parent, &sub, &nested};
    std::vector<std::vector<int>> before;
    for (const Bitmap* b : all) before.push_back(picture(*b));
    // Guards the comparison at the end: if no picture could be read either before or after, two
    // empty lists would count as equal.
    ASSERT_EQ(before[1].size(), 200u);
    ASSERT_EQ(before[2].size(), 60u);

    ol::Setup::SuspendProgram();
    EXPECT_FALSE(parent.IsValid());
    ol::Setup::WakeUpProgram();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(all[i]->IsValid());
        EXPECT_EQ(picture(*all[i]), before[i]);
    }
}

TEST_F(BitmapLoadTest, NumberedListsStopAtTheFirstMissingFile) {
    BITMAP* image = PatternImage(2, 2);
    const std::string prefix = WorkDir() + "/a";
    SaveImage("a01.png", image);
    SaveImage("a02.png", image);
    // Two digits make the names a01.png, a02.png and so on. The missing a03.png ends the list
    // normally, which is why no error line may appear.
    std::vector<Bitmap*> list = Bitmap::LoadListOfBitmaps(prefix, "png", 2, 0);
    EXPECT_EQ(list.size(), 2u);
    // The bitmaps in the list belong to the caller, who has to delete them.
    for (Bitmap* b : list) {
        EXPECT_TRUE(b->IsValid());
        delete b;
    }
    for (const std::string& l : olt::ReadLines("layer.log")) EXPECT_EQ(l.rfind("ERROR", 0), std::string::npos) << l;

    // a02.png is still there, but numbering starts at 1 and does not look past a gap, so the list
    // is empty and that is an error.
    std::remove("a01.png");
    EXPECT_TRUE(Bitmap::LoadListOfBitmaps(prefix, "png", 2, 0).empty());
    EXPECT_TRUE(LogHas("ERROR: LoadListOfBitmaps: No image files found! ( First filename to try was: " +
                       prefix + "01.png )"));
    destroy_bitmap(image);
}

// Frame numbers padded with zeros: as many digits as a file name can take still load; more are
// refused with an error before any name is built.
TEST_F(BitmapLoadTest, NumberedListsRefuseMoreDigitsThanAFileNameHolds) {
    BITMAP* image = PatternImage(2, 2);
    // The directory must not exist yet, so the test needs a working directory without leftovers
    // from an earlier run.
    ASSERT_EQ(mkdir("frames", 0755), 0);
    const std::string prefix = WorkDir() + "/frames/";
    // 250 zeros, the number and ".png" make a name of 255 characters, as long as one can be.
    SaveImage("frames/" + std::string(250, '0') + "1.png", image);
    destroy_bitmap(image);
    const std::string refusal = " digits are more than a file name can hold! ( Prefix: " + prefix + " )";
    // 251 digits name exactly the file saved above, and the absent second frame ends the list
    // quietly. With 256 digits the number alone is longer than a name may be, and 300000 shows
    // that a huge count is refused in the same way.
    const struct {
        unsigned digits;
        size_t frames;
    } cases[] = {{251, 1}, {256, 0}, {300000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        std::remove("layer.log");
        std::vector<Bitmap*> list = Bitmap::LoadListOfBitmaps(prefix, "png", c.digits, 0);
        EXPECT_EQ(list.size(), c.frames);
        for (Bitmap* b : list) {
            EXPECT_TRUE(b->IsValid());
            delete b;
        }
        // Collects the error lines, each cut to 1000 characters so that a very long name cannot
        // flood the test output.
        const std::vector<std::string> errors = [] {
            std::vector<std::string> found;
            for (const std::string& l : olt::ReadLines("layer.log"))
                if (l.rfind("ERROR", 0) == 0) found.push_back(l.substr(0, 1000));
            return found;
        }();
        if (c.frames > 0) {
            // The message is built only when the check fails, so errors[0] is not read from an
            // empty list.
            EXPECT_TRUE(errors.empty()) << errors[0];
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "ERROR: LoadListOfBitmaps: " + std::to_string(c.digits) + refusal);
        }
    }
}

// The trace of the collision polygon reads the caller's image and leaves it as it was, the start
// pixel included; the texture shows the same picture.
TEST_F(BitmapLoadTest, TracingACallersImageLeavesItAsItWas) {
    // Each pixel gets its own colour and is fully opaque, so a single changed or misplaced pixel
    // shows up in the comparison below.
    BITMAP* image = create_bitmap_ex(32, 6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) putpixel(image, x, y, makeacol32(30 * x, 50 * y, 77, 255));
    std::vector<int> before;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) before.push_back(getpixel(image, x, y));
    Bitmap b;
    // The collision flag goes in the third argument; the second holds the image flags, and 0 there
    // leaves the image with the caller.
    ASSERT_TRUE(b.Load(image, 0, ol::FLAG_COLLISION_POLYGON));
    ASSERT_NE(b.GetCollisionPoly(), nullptr);
    EXPECT_EQ(b.GetCollisionPoly()->GetVertices().size(), 2u);
    EXPECT_TRUE(LogHas("Creating collision polygon (Number of skips between vertices: 0)"));
    const TextureImage texture(b.GetTextureInfo().textureIndex);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // The copy was filled row by row, six pixels to a row, so (3, 2) is entry 15.
            EXPECT_EQ(getpixel(image, x, y), before[static_cast<size_t>(y * 6 + x)]) << x << ", " << y;
            EXPECT_EQ(texture.Image(x, y), (Texel{30 * x, 50 * y, 77, 255})) << x << ", " << y;
        }
    destroy_bitmap(image);
}

TEST_F(BitmapLoadTest, ReloadsKeepOwnershipRight) {
    // With this setting on, a bitmap keeps its memory image after the texture is made. It is a
    // global setting, so the test turns it off again at the end.
    ol::Settings::StoreMemoryBitmaps(true);
    BITMAP* callers = PatternImage(6, 4);
    Bitmap b;
    ASSERT_TRUE(b.Load(callers, 0, 0));
    // The very pointer is kept, not a copy, so the bitmap now refers to memory it must not free.
    EXPECT_EQ(b.GetStoredMemoryBitmap(), callers);
    // A file load replaces the borrowed image with one of its own, which it frees itself.
    ASSERT_TRUE(b.Load(Fixture("quadrants.png"), 0));
    ASSERT_NE(b.GetStoredMemoryBitmap(), nullptr);
    EXPECT_NE(b.GetStoredMemoryBitmap(), callers);
    ASSERT_TRUE(b.Load(Fixture("rgb.png"), 0));
    EXPECT_EQ(b.Width(), 3);
    // Valid only because the loads above dropped the borrowed image without freeing it; otherwise
    // this would free it twice.
    destroy_bitmap(callers);
    ol::Settings::StoreMemoryBitmaps(false);
}

TEST_F(BitmapLoadTest, MemoryRoundTripKeepsThePictureAndTheTarget) {
    Bitmap b;
    ASSERT_TRUE(b.Load(Fixture("quadrants.png"), 0));
    const std::vector<uint8_t> before = TextureImage(b.GetTextureInfo().textureIndex).bytes;
    // The picture moves from the texture into a memory image: the bitmap is no longer valid for
    // drawing, but nothing is lost. The back buffer must be the target again afterwards, or later
    // drawing would go elsewhere.
    b.UnloadToMemory();
    EXPECT_FALSE(b.IsValid());
    ASSERT_NE(b.GetStoredMemoryBitmap(), nullptr);
    EXPECT_EQ(ol::Canvas::GetTarget(), ol::BACKBUFFER_TARGET);
    EXPECT_EQ(oltex::GetInt(0x8CA6 /* GL_FRAMEBUFFER_BINDING_EXT */), 0);
    const int p = getpixel(b.GetStoredMemoryBitmap(), 25, 15);  // white quadrant
    EXPECT_EQ(getr32(p) + getg32(p) + getb32(p) + geta32(p), 4 * 255);
    // This pixel also checks the row order: read back upside down, row 17 would be row 2, which is
    // red.
    const int q = getpixel(b.GetStoredMemoryBitmap(), 2, 17);  // blue quadrant
    EXPECT_EQ(getb32(q), 255);
    EXPECT_EQ(getr32(q), 0);
    b.SendToGPU();
    ASSERT_TRUE(b.IsValid());
    // The whole texture is compared, byte for byte. Once it is back on the GPU, the memory image
    // is given up.
    EXPECT_EQ(TextureImage(b.GetTextureInfo().textureIndex).bytes, before);
    EXPECT_EQ(b.GetStoredMemoryBitmap(), nullptr);
}

// The bitmap's own stored memory image, edited and handed back to be sent again: it must
// survive the reload, with or without conversion, and stay the bitmap's.
TEST_F(BitmapLoadTest, ReloadFromItsOwnStoredMemoryImage) {
    ol::Settings::StoreMemoryBitmaps(true);
    for (const int flags : {0, ol::FLAG_CONVERT_MAGIC_PINK}) {
        SCOPED_TRACE(flags);
        Bitmap b;
        ASSERT_TRUE(b.Load(Fixture("quadrants.png"), 0));
        // The bitmap owns this image; the test edits it in place and must not destroy it.
        BITMAP* own = b.GetStoredMemoryBitmap();
        ASSERT_NE(own, nullptr);
        putpixel(own, 3, 2, makeacol32(10, 20, 30, 255));
        // Source and stored image are the same here, so freeing the old image before reading the
        // new one would destroy the picture being loaded. The pointer must stay the same even with
        // the conversion flag, and reading own->w shows that it is still usable.
        ASSERT_TRUE(b.Load(own, flags, 0));
        ASSERT_EQ(b.GetStoredMemoryBitmap(), own);
        EXPECT_EQ(own->w, 40);
        EXPECT_EQ(b.Width(), 40);
        const TextureImage tex(b.GetTextureInfo().textureIndex);
        EXPECT_EQ(tex.Image(3, 2), (Texel{10, 20, 30, 255}));
    }
    ol::Settings::StoreMemoryBitmaps(false);
}

TEST_F(BitmapLoadTest, FiltersLeaveTheTextureComplete) {
    for (bool smooth : {true, false}) {
        // Set before loading, so that the new texture is made with this choice of filter.
        ol::Settings::SetAntialiasing(smooth);
        Bitmap b;
        ASSERT_TRUE(b.Load(Fixture("rgb.png"), 0));
        // glGetTexParameteriv() asks about the bound texture, so the bitmap has to be selected
        // first.
        b.Select();
        GLint minFilter = 0, magFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        // OpenGL's default minifying filter expects mipmaps, and a texture without them counts as
        // incomplete and is not drawn properly. Either of these two filters works with the base
        // image alone.
        EXPECT_EQ(minFilter, smooth ? GL_LINEAR : GL_NEAREST);
        EXPECT_EQ(magFilter, smooth ? GL_LINEAR : GL_NEAREST);
    }
}

}  // namespace
