// Uploads: where an image lies in its texture (read back with glGetTexImage), the spare
// texels of power-of-two textures, float uploads and the refusals.
#include <allegro.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "Bitmap.h"
#include "GlDriver.h"
#include "Log.h"
#include "TextureInfo.h"
#include "graphics_texture_support.h"

using oltex::PatternImage;
using oltex::PatternTexel;
using oltex::Texel;
using oltex::TextureImage;

namespace {

// Uploads generated pattern images and float data, then reads the textures back to check the place
// of the texels and the reported sizes. The fixture sets up the screen, and its Upload keeps each
// image and each texture made, so that TearDown can free them after a failed check too. Tests that
// upload directly add their textures to the same lists. The last test runs without the fixture,
// because it needs a program with no screen.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override { oltex::SetUpScreen(); }
    void TearDown() override {
        for (BITMAP* b : images) destroy_bitmap(b);
        for (GLuint t : textures) glDeleteTextures(1, &t);
        // This switch is global and would otherwise change the texture sizes in later tests.
        ol::OlForcePowerOfTwoTextures(false);
    }
    ol::OlTextureInfo Upload(int w, int h) {
        // Stored before the upload, so the image is freed even when the texture is refused. Tests
        // reach it again through images.back().
        images.push_back(PatternImage(w, h));
        const ol::OlTextureInfo info = ol::GlDriver::Get()->UploadTexture(images.back(), false);
        if (info.textureIndex) textures.push_back(info.textureIndex);
        return info;
    }
    std::vector<BITMAP*> images;
    std::vector<GLuint> textures;
};

TEST_F(TextureTest, OwnSizeWhenNonPowerOfTwoIsOffered) {
    const ol::OlTextureInfo info = Upload(100, 60);
    ASSERT_NE(info.textureIndex, 0u);
    EXPECT_EQ(info.texWidth, 100);
    EXPECT_EQ(info.texHeight, 60);
    EXPECT_FLOAT_EQ(info.rect.y, 0.0f);
    EXPECT_FLOAT_EQ(info.rect.w, 1.0f);
    const TextureImage tex(info.textureIndex);
    ASSERT_EQ(tex.width, 100);
    ASSERT_EQ(tex.height, 60);
    // The image's top row is the texture's top row.
    for (int y : {0, 1, 30, 59})
        for (int x : {0, 57, 99}) EXPECT_EQ(tex.Image(x, y), PatternTexel(x, y)) << x << "," << y;
    // The new texture stays bound after the upload, and reading it back through TextureImage keeps
    // that binding.
    EXPECT_EQ(oltex::GetInt(GL_TEXTURE_BINDING_2D), static_cast<int>(info.textureIndex));
}

TEST_F(TextureTest, PowerOfTwoPathPutsTheImageInTheTopRows) {
    // Has to come before the upload, since the texture's size is chosen there.
    ol::OlForcePowerOfTwoTextures(true);
    EXPECT_FALSE(ol::OlNonPowerOfTwoTexturesUsed());
    const ol::OlTextureInfo info = Upload(100, 60);
    ASSERT_NE(info.textureIndex, 0u);
    EXPECT_EQ(info.texWidth, 128);
    EXPECT_EQ(info.texHeight, 64);
    // The image takes 100 / 128 = 0.78125 of the width. Its 60 rows leave 4 of 64 spare at the low
    // end of the texture, so its area starts at 4 / 64 = 0.0625.
    EXPECT_FLOAT_EQ(info.relWidth, 0.78125f);
    EXPECT_FLOAT_EQ(info.rect.y, 0.0625f);
    const TextureImage tex(info.textureIndex);
    ASSERT_EQ(tex.width, 128);
    ASSERT_EQ(tex.height, 64);
    for (int y : {0, 1, 30, 59})
        for (int x : {0, 57, 99}) EXPECT_EQ(tex.Image(x, y), PatternTexel(x, y)) << x << "," << y;
    // Row 3 (just below the image) repeats the image's bottom row; column 100 repeats each
    // row's last pixel; the rest of the spare texels is zero.
    EXPECT_EQ(tex.At(10, 3), PatternTexel(10, 59));
    EXPECT_EQ(tex.At(100, 63), PatternTexel(99, 0));
    EXPECT_EQ(tex.At(100, 4), PatternTexel(99, 59));
    // This texel belongs to both the added row and the added column. It repeats neither and is
    // opaque white.
    EXPECT_EQ(tex.At(100, 3), (Texel{255, 255, 255, 255}));
    EXPECT_EQ(tex.At(101, 40), Texel{});
    EXPECT_EQ(tex.At(10, 2), Texel{});
    EXPECT_EQ(tex.At(127, 0), Texel{});
}

TEST_F(TextureTest, EdgeFillOfSmallImages) {
    ol::OlForcePowerOfTwoTextures(true);
    {
        // Only the width grows: column 3 repeats each row's last pixel, no row is added.
        const ol::OlTextureInfo info = Upload(3, 2);
        const TextureImage tex(info.textureIndex);
        ASSERT_EQ(tex.width, 4);
        ASSERT_EQ(tex.height, 2);
        // A height of 2 is already a power of two, so only the width goes from 3 to 4.
        EXPECT_EQ(tex.Image(3, 0), PatternTexel(2, 0));
        EXPECT_EQ(tex.Image(3, 1), PatternTexel(2, 1));
    }
    {
        const ol::OlTextureInfo info = Upload(3, 3);
        const TextureImage tex(info.textureIndex);
        ASSERT_EQ(tex.height, 4);
        // One spare row is added at the low end. Stored row 0 repeats the image's bottom row 2,
        // and rows 1 to 3 hold image rows 2 to 0, hence the 3 - row below.
        for (int x = 0; x < 3; ++x) EXPECT_EQ(tex.At(x, 0), PatternTexel(x, 2));
        EXPECT_EQ(tex.At(3, 0), (Texel{255, 255, 255, 255}));
        for (int row = 1; row < 4; ++row) EXPECT_EQ(tex.At(3, row), PatternTexel(2, 3 - row));
    }
}

TEST_F(TextureTest, SolidFlagChangesNothing) {
    images.push_back(PatternImage(5, 3));
    const ol::OlTextureInfo a = ol::GlDriver::Get()->UploadTexture(images.back(), true);
    const ol::OlTextureInfo b = ol::GlDriver::Get()->UploadTexture(images.back(), false);
    textures.push_back(a.textureIndex);
    textures.push_back(b.textureIndex);
    // Each upload makes its own texture even for the same image, so both have to be deleted.
    EXPECT_NE(a.textureIndex, b.textureIndex);
    EXPECT_EQ(TextureImage(a.textureIndex).bytes, TextureImage(b.textureIndex).bytes);
}

TEST_F(TextureTest, FloatUploadKeepsTheGivenSize) {
    // Four by two texels with four channels each. The info passed below gives that as the
    // texture's size and 3 by 1 as the image's, and neither may be rounded or recomputed.
    std::vector<float> data(4 * 2 * 4);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i % 5) / 4.0f;
    const ol::OlTextureInfo info = ol::GlDriver::Get()->UploadTexture(
        data.data(), ol::OlTextureInfo(4, 2, 3, 1, GL_RGBA, 0));
    ASSERT_NE(info.textureIndex, 0u);
    textures.push_back(info.textureIndex);
    EXPECT_EQ(info.imgWidth, 3);
    const TextureImage tex(info.textureIndex);
    ASSERT_EQ(tex.width, 4);
    ASSERT_EQ(tex.height, 2);
    // The float rows are stored in the given order, without a flip. Each value is rounded to a
    // byte: 0.25 gives 64, and 0.75 gives 191.
    for (size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(tex.bytes[i], static_cast<uint8_t>(data[i] * 255.0f + 0.5f)) << i;
}

// Pixel rows laid out by other code's pixel store state: uploads and read-backs keep their own
// tight rows, and the caller's state is still there afterwards.
TEST_F(TextureTest, CallersPixelStoreStateIsIgnoredAndKept) {
    // A row length of 3 is shorter than the image's 7 pixels. An upload that obeyed it would start
    // each row only 3 pixels after the last and mix up the rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    glPixelStorei(GL_PACK_ROW_LENGTH, 3);
    const ol::OlTextureInfo info = Upload(7, 5);
    ASSERT_NE(info.textureIndex, 0u);
    ol::Bitmap bitmap;
    ASSERT_TRUE(bitmap.Load(images.back(), 0, 0));
    BITMAP* back = bitmap.GetMemoryBitmap();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(oltex::GetInt(GL_UNPACK_ROW_LENGTH), 3);
    EXPECT_EQ(oltex::GetInt(GL_PACK_ROW_LENGTH), 3);
    // The pixel store state belongs to the context and not to this test, so it goes back to its
    // default.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);

    const TextureImage tex(info.textureIndex);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const Texel want = PatternTexel(x, y);
            EXPECT_EQ(tex.Image(x, y), want) << x << "," << y;
            const int p = getpixel(back, x, y);
            EXPECT_EQ((Texel{getr32(p), getg32(p), getb32(p), geta32(p)}), want) << x << "," << y;
        }
    }
    // GetMemoryBitmap hands over a bitmap that the caller has to destroy.
    destroy_bitmap(back);
}

TEST_F(TextureTest, SizesOpenGLCannotTakeAreRefused) {
    const int largest = oltex::GetInt(GL_MAX_TEXTURE_SIZE);
    const ol::OlTextureInfo wide = Upload(largest + 1, 1);
    EXPECT_EQ(wide.textureIndex, 0u);
    EXPECT_EQ(wide.imgWidth, 0);
    EXPECT_TRUE(oltex::LogHas("ERROR: Texture of " + ol::ToString(largest + 1) +
                              " x 1 texels is larger than OpenGL allows (" +
                              ol::ToString(largest) + ")"));

    // Only one texel of data stands behind a claimed width of twice the maximum, so the size has
    // to be refused before the data is read.
    std::vector<float> data(4, 1.0f);
    const ol::OlTextureInfo f = ol::GlDriver::Get()->UploadTexture(
        data.data(), ol::OlTextureInfo(largest * 2, 1, 1, 1, GL_RGBA, 0));
    EXPECT_EQ(f.textureIndex, 0u);
    EXPECT_EQ(ol::GlDriver::Get()->UploadTexture(nullptr, ol::OlTextureInfo(1, 1, 1, 1, GL_RGBA, 0))
                  .textureIndex,
              0u);
    // The refusals have to happen before OpenGL is asked, because a failed OpenGL call would leave
    // an error here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without a screen there is no OpenGL context: the uploads report it and make nothing.
TEST(TextureNoScreenTest, UploadWithoutContextFails) {
    // Only the program is set up, which is enough to make an image in memory, and SetupScreen is
    // left out on purpose.
    ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    BITMAP* image = PatternImage(2, 2);
    const ol::OlTextureInfo info = ol::GlDriver::Get()->UploadTexture(image, false);
    destroy_bitmap(image);
    EXPECT_EQ(info.textureIndex, 0u);
    std::vector<float> data(16, 0.5f);
    EXPECT_EQ(ol::GlDriver::Get()->UploadTexture(data.data(), ol::OlTextureInfo(2, 2, 2, 2, GL_RGBA, 0))
                  .textureIndex,
              0u);
    EXPECT_TRUE(oltex::LogHas("ERROR: Can't make a texture without an OpenGL context"));
}

}  // namespace
