// Texture descriptions: sizes, the image rectangle in texture space, sub-areas and the
// per-draw texture coordinates. No OpenGL context is needed for any of these.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "TextureInfo.h"

namespace {

using ol::OlRectangle;
using ol::OlTexCoords;
using ol::OlTextureInfo;

// The sub-area constructor prints its working to stdout. Capturing it keeps the test output
// readable and lets a test compare the text; the description itself is written through the
// pointer.
std::string BuildSubArea(const OlTextureInfo& parent, OlRectangle<float> area, OlTextureInfo* out) {
    testing::internal::CaptureStdout();
    *out = OlTextureInfo(parent, area);
    return testing::internal::GetCapturedStdout();
}

TEST(TexInfo, NextPowerOfTwo) {
    // The result is the smallest power of two not below n, with 1 for zero and negatives. Above
    // 2^30 the next power, 2^31, does not fit an int, so the answer is 0.
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {-5, 1},
                            {(1 << 30), (1 << 30)}, {(1 << 30) + 1, 0}, {2147483647, 0}};
    for (const auto& c : cases) EXPECT_EQ(ol::ToNextPowOfTwo(c[0]), c[1]) << "n = " << c[0];
}

TEST(TexInfo, EmptyDescriptionIsAllZero) {
    const OlTextureInfo d;
    EXPECT_EQ(d.format, 0u);
    EXPECT_EQ(d.textureIndex, 0u);
    EXPECT_EQ(d.texWidth + d.texHeight + d.imgWidth + d.imgHeight + d.fullImgWidth +
                  d.fullImgHeight, 0);
    EXPECT_EQ(d.relWidth, 0.0f);
    EXPECT_EQ(d.relHeight, 0.0f);
    EXPECT_EQ(d.rect.w, 0.0f);
}

TEST(TexInfo, ImageInPowerOfTwoTextureLiesAtTheTop) {
    // 100 / 128 = 0.78125 and 60 / 64 = 0.9375. Texture t grows upwards, so an image at the top
    // leaves the 4 spare rows below it and rect.y is 1 - 0.9375 = 0.0625.
    const OlTextureInfo d(128, 64, 100, 60, GL_RGBA, 7);
    EXPECT_FLOAT_EQ(d.relWidth, 0.78125f);
    EXPECT_FLOAT_EQ(d.relHeight, 0.9375f);
    EXPECT_FLOAT_EQ(d.rect.x, 0.0f);
    EXPECT_FLOAT_EQ(d.rect.y, 0.0625f);
    EXPECT_FLOAT_EQ(d.rect.w, 0.78125f);
    EXPECT_FLOAT_EQ(d.rect.h, 0.9375f);
    EXPECT_EQ(d.fullImgWidth, 100);
    EXPECT_EQ(d.textureIndex, 7u);

    const OlTextureInfo own(100, 60, 100, 60, GL_RGBA, 1);
    EXPECT_FLOAT_EQ(own.rect.y, 0.0f);
    EXPECT_FLOAT_EQ(own.rect.w, 1.0f);
    EXPECT_FLOAT_EQ(own.rect.h, 1.0f);
}

TEST(TexInfo, EmptyTextureSizeGivesNoNaN) {
    // Dividing 0 by 0 would give NaN and spread into the rectangle, so a zero texture size must
    // yield relative sizes of 0.
    const OlTextureInfo d(0, 0, 0, 0, GL_RGBA, 0);
    EXPECT_EQ(d.relWidth, 0.0f);
    EXPECT_EQ(d.relHeight, 0.0f);
    EXPECT_FALSE(std::isnan(d.rect.y));
}

TEST(TexInfo, SubAreaPrintsSixLinesAndDescribesThePart) {
    const OlTextureInfo parent(128, 64, 100, 60, GL_RGBA, 3);
    OlTextureInfo sub;
    // The area's y counts from the top, while the printed one counts from the bottom: 60 - 20 - 40
    // = 0. Dividing by 128 and 64 gives 0.078125 and 0.234375 across and 0.625 in height; adding
    // the parent's 0.0625 places the bottom edge. The size factors 0.234375 / 0.78125 = 0.3 and
    // 0.625 / 0.9375 = 0.6667 turn 100 x 60 into 30 x 40.
    const std::string out = BuildSubArea(parent, OlRectangle<float>(10, 20, 30, 40), &sub);
    EXPECT_EQ(out,
              "Other rect: 10.000000 0.000000 30.000000 40.000000\n"
              "Mul: 0.007812, 0.015625\n"
              "Converted rect: 0.078125 0.000000 0.234375 0.625000\n"
              "Rect: 0.000000 0.062500 0.781250 0.937500\n"
              "Clipped rect: 0.078125 0.062500 0.234375 0.625000\n"
              "SizeMul: 0.300000, 0.666667\n");
    EXPECT_EQ(sub.imgWidth, 30);
    EXPECT_EQ(sub.imgHeight, 40);
    // The full image size stays that of the parent, as do the texture and its dimensions; only the
    // image size shrinks.
    EXPECT_EQ(sub.fullImgWidth, 100);
    EXPECT_EQ(sub.textureIndex, 3u);
    EXPECT_EQ(sub.texWidth, 128);
}

// Float error in the quotients must not lose a pixel: 3 x 3 image, one-pixel areas.
TEST(TexInfo, SubAreaSizesRoundToNearest) {
    // A texture of 3 makes the thirds inexact, and one of 4 gives 0.25 / 0.75 for the size factor.
    // Cutting off a product just below 1 would leave a width of 0.
    for (int texW : {3, 4}) {
        const OlTextureInfo parent(texW, texW, 3, 3, GL_RGBA, 1);
        for (int x = 0; x < 3; ++x) {
            OlTextureInfo sub;
            BuildSubArea(parent, OlRectangle<float>(static_cast<float>(x), 0, 1, 1), &sub);
            EXPECT_EQ(sub.imgWidth, 1) << "texture " << texW << ", x " << x;
            EXPECT_EQ(sub.imgHeight, 1) << "texture " << texW << ", x " << x;
        }
    }
}

// A part of a part is relative to the inner part's own top-left corner.
TEST(TexInfo, NestedSubAreaCoversTheRightTexels) {
    const OlTextureInfo parent(128, 64, 100, 60, GL_RGBA, 3);
    OlTextureInfo outer, inner;
    BuildSubArea(parent, OlRectangle<float>(10, 20, 30, 40), &outer);
    BuildSubArea(outer, OlRectangle<float>(5, 10, 20, 10), &inner);
    EXPECT_EQ(inner.imgWidth, 20);
    EXPECT_EQ(inner.imgHeight, 10);
    // Image pixel (15, 30) of the parent is the inner area's top-left corner: texel column 15,
    // and its top edge lies at t = (64 - 30) / 64.
    EXPECT_NEAR(inner.rect.x, 15.0f / 128, 1e-6);
    // The inner area's bottom lies 40 - 10 - 10 = 20 rows above the outer one's, at 0.0625 + 20 /
    // 64 = 0.375. Adding its height of 10 / 64 gives 0.53125, which is 34 / 64.
    EXPECT_NEAR(inner.rect.y + inner.rect.h, (64.0f - 30) / 64, 1e-6);
    EXPECT_NEAR(inner.rect.h, 10.0f / 64, 1e-6);
}

TEST(TexInfo, SubAreaOfEmptyParentIsEmpty) {
    const OlTextureInfo parent;
    OlTextureInfo sub;
    BuildSubArea(parent, OlRectangle<float>(0, 0, 10, 10), &sub);
    EXPECT_EQ(sub.imgWidth, 0);
    EXPECT_EQ(sub.imgHeight, 0);
    EXPECT_FALSE(std::isnan(sub.rect.x));
}

TEST(TexInfo, TextureCoordinatesAndFlips) {
    const OlTextureInfo d(128, 64, 100, 60, GL_RGBA, 1);
    OlTexCoords c(d);
    // Flips and clips show up in the coordinates only after this call, so it has to follow each
    // change. The top is 0.0625 + 0.9375 = 1.
    c.CalculateTextureCoords();
    EXPECT_FLOAT_EQ(c.texLeft, 0.0f);
    EXPECT_FLOAT_EQ(c.texRight, 0.78125f);
    EXPECT_FLOAT_EQ(c.texTop, 1.0f);
    EXPECT_FLOAT_EQ(c.texBottom, 0.0625f);

    // A flip toggles, so two in a row cancel out.
    c.FlipHorizontal();
    c.FlipHorizontal();
    c.CalculateTextureCoords();
    EXPECT_FLOAT_EQ(c.texLeft, 0.0f);
    EXPECT_FLOAT_EQ(c.texRight, 0.78125f);

    // Flipping swaps left with right, or top with bottom, and keeps the same part of the texture.
    c.FlipHorizontal();
    c.FlipVertical();
    c.CalculateTextureCoords();
    EXPECT_FLOAT_EQ(c.texLeft, 0.78125f);
    EXPECT_FLOAT_EQ(c.texRight, 0.0f);
    EXPECT_FLOAT_EQ(c.texTop, 0.0625f);
    EXPECT_FLOAT_EQ(c.texBottom, 1.0f);
    EXPECT_FALSE(c.ChangesColors());
}

TEST(TexInfo, ClippedAreas) {
    const OlTextureInfo d(128, 64, 100, 60, GL_RGBA, 1);
    const OlTexCoords fresh(d);
    // Clips are x, y, width and height in image pixels and are cut to the 100 x 60 image. A start
    // of -10 with width 50 ends at 40: the part outside is dropped, not shifted inwards.
    struct Case {
        OlRectangle<float> clip;
        float left, right, top, bottom;
    } cases[] = {
        {{10, 5, 1000, 1000}, 10, 100, 5, 60},
        {{-10, 0, 50, 60}, 0, 40, 0, 60},
        {{-10, 0, 200, 60}, 0, 100, 0, 60},
    };
    for (const Case& k : cases) {
        // ClippedTo returns a new object, so each case starts from the whole image again.
        const OlTexCoords c = fresh.ClippedTo(k.clip);
        EXPECT_FLOAT_EQ(c.areaLeft, k.left);
        EXPECT_FLOAT_EQ(c.areaRight, k.right);
        EXPECT_FLOAT_EQ(c.areaTop, k.top);
        EXPECT_FLOAT_EQ(c.areaBottom, k.bottom);
    }
    // The clipped area's texture coordinates cut the same part of the image.
    OlTexCoords c = fresh.ClippedTo({50, 30, 1000, 1000});
    // The left edge is 50 / 128 = 0.390625, and the top drops by 30 of the texture's 64 rows.
    c.CalculateTextureCoords();
    EXPECT_FLOAT_EQ(c.texLeft, 0.390625f);
    EXPECT_FLOAT_EQ(c.texTop, 1.0f - 30.0f / 64);
}

TEST(TexInfo, BytesPerPixelAndUnknownFormat) {
    EXPECT_EQ(OlTextureInfo(1, 1, 1, 1, GL_RGBA, 0).GetBytesPerPixel(), 4);
    EXPECT_EQ(OlTextureInfo(1, 1, 1, 1, GL_RGB, 0).GetBytesPerPixel(), 3);
    EXPECT_EQ(OlTextureInfo(1, 1, 1, 1, GL_ALPHA, 0).GetBytesPerPixel(), 1);
    EXPECT_FALSE(OlTextureInfo(1, 1, 1, 1, GL_RGB, 0).HasAlphaChannel());
    EXPECT_TRUE(OlTextureInfo(1, 1, 1, 1, GL_ALPHA, 0).HasAlphaChannel());

    // An empty description has format 0, which matches no known format. Each of the two queries
    // logs one line, and the five queries on known formats above log none.
    EXPECT_EQ(OlTextureInfo().GetBytesPerPixel(), 0);
    EXPECT_FALSE(OlTextureInfo().HasAlphaChannel());
    const auto lines = olt::ReadLines("layer.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ERROR: Unknown pixel format");
    EXPECT_EQ(lines[1], "ERROR: Unknown pixel format");
}

}  // namespace
