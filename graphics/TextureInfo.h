#pragma once
// How one image lies in one OpenGL texture, the per-draw view of which part of it is drawn
// with which texture coordinates, and the routines that send a textured quad to OpenGL.
#include <cstddef>

#include "Geometry.h"

namespace ol {

class Rgba;

// Components per texel (red, green, blue, alpha) of the staging buffers filled before an upload.
constexpr int OL_BYTES_PER_TEXTURE_PIXEL = 4;

// The smallest power of two, starting from 1, that is not below n. There is no int power of
// two above 2^30: such an n gives 0, which no texture size accepts.
int ToNextPowOfTwo(int n);

// Whether uploads from images may keep the image's own size. True when OpenGL offers
// non-power-of-two textures, unless a test forced the power-of-two path.
bool OlNonPowerOfTwoTexturesUsed();
// Makes every later upload take the power-of-two path whatever OpenGL offers (for tests of
// that path on implementations that would never take it).
void OlForcePowerOfTwoTextures(bool force);

// Whether an OpenGL context is current (textures can be made at all).
bool OlHasOpenGLContext();
// Whether a texture of texW x texH texels can be made now: a context exists and both sizes
// lie in 1 .. GL_MAX_TEXTURE_SIZE. Otherwise logs why and gives false.
bool OlCanMakeTexture(int texW, int texH);

// A plain value: the texture name, the texture's size, the described image's size and its
// rectangle in texture coordinates. The image fills the texture's first columns and last rows,
// its top row in the texture's top row (t near 1).
struct OlTextureInfo {
    unsigned format = 0;        // GL_RGBA for every texture the layer makes
    unsigned textureIndex = 0;  // the OpenGL texture name; 0 means that no texture exists
    int texWidth = 0, texHeight = 0;
    int imgWidth = 0, imgHeight = 0;
    int fullImgWidth = 0, fullImgHeight = 0;  // the whole uploaded image
    float relWidth = 0.0f, relHeight = 0.0f;  // imgWidth / texWidth, imgHeight / texHeight
    OlRectangle<float> rect;                  // x, y of the corner with the smallest s and t

    OlTextureInfo() = default;
    OlTextureInfo(int texW, int texH, int imgW, int imgH, unsigned format, unsigned index);
    // The part area = (x, y, w, h) of the parent's image, in its pixels from its top-left
    // corner. Prints six debug lines to standard output.
    OlTextureInfo(const OlTextureInfo& parent, OlRectangle<float> area);

    // a / b; an empty size (b = 0) gives 0 instead of a NaN or an infinity.
    static float ConvDimension(float a, float b);
    // A distance in texels, rounded; one worked out from a NaN area counts 0.
    static int TexelCount(float texels);
    // Where the described image lies in its texture, in texels: its left column and its
    // bottom row (a part of a larger image does not start at the texture's corner).
    int ImageLeftTexel() const { return TexelCount(rect.x * static_cast<float>(texWidth)); }
    int ImageBottomTexel() const { return TexelCount(rect.y * static_cast<float>(texHeight)); }
    void SetIndex(unsigned index) { textureIndex = index; }

    // 1 for GL_ALPHA, 3 for GL_RGB, 4 for GL_RGBA; anything else logs an error and gives 0.
    int GetBytesPerPixel() const;
    // True for GL_ALPHA and GL_RGBA, false for GL_RGB; anything else logs an error, false.
    bool HasAlphaChannel() const;

    // Four texture coordinate and vertex pairs (bottom-left, bottom-right, top-right,
    // top-left on the y-down screen) with no glBegin or glEnd.
    void OutputVertices(float x, float y, float w, float h) const;
    // One GL_TRIANGLE_FAN of the image's rectangle.
    void OutputTexturedQuad(float x, float y, float w, float h) const;
    void OutputTexturedQuad(float w, float h) const { OutputTexturedQuad(0.0f, 0.0f, w, h); }
    // The image mapped onto four free corners.
    void OutputTexturedQuad(Vec2D topLeft, Vec2D topRight, Vec2D bottomRight,
                            Vec2D bottomLeft) const;
    // The image at the top-left corner, reaching 0.7 pixel further right and 0.65 pixel
    // further down (used to draw a texture back into the back buffer).
    void OutputTexturedQuadSpecialWorkaround() const;
};

// Which part of a bitmap one draw shows, with which texture coordinates, flips and corner
// colours. Lives for one draw; points at the bitmap's description without owning it.
struct OlTexCoords {
    const OlTextureInfo* info = nullptr;
    float areaLeft = 0.0f, areaRight = 0.0f;  // pixels of the described image
    float areaTop = 0.0f, areaBottom = 0.0f;  // pixels, y downward
    float texLeft = 0.0f, texRight = 0.0f, texTop = 0.0f, texBottom = 0.0f;
    bool flipH = false, flipV = false;
    // Null, or four corner colours owned by the caller: 0 top-left, 1 top-right,
    // 2 bottom-right, 3 bottom-left.
    const Rgba* colors = nullptr;

    explicit OlTexCoords(const OlTextureInfo& textureInfo);

    // Fills the four texture coordinates from the area, the description and the flips.
    void CalculateTextureCoords();
    // A copy with the area cut to clip, given in pixels relative to the area's top-left
    // corner; the texture coordinates are not recomputed.
    OlTexCoords ClippedTo(const OlRectangle<float>& clip) const;

    void FlipHorizontal() { flipH = !flipH; }
    void FlipVertical() { flipV = !flipV; }
    void SetColors(const Rgba* cornerColors) { colors = cornerColors; }
    bool ChangesColors() const { return colors != nullptr; }
    const Rgba& GetColor(int i) const;
};

}  // namespace ol
