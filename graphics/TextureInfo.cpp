/*
 * Maps an image, or a part of one, to the rectangle of texture coordinates it occupies, and sends
 * quads textured with that rectangle. The description of a part is worked out from its parent's
 * and shares the parent's texture name. An OlTexCoords starts as the whole described image in
 * pixels; flips and clipping only change its settings, so CalculateTextureCoords has to run after
 * them for the coordinates to match.
 */
#include "TextureInfo.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Log.h"
#include "Rgba.h"

namespace ol {

int ToNextPowOfTwo(int n) {
    constexpr int kLargest = 1 << 30;
    // Above 2^30 the next doubling would overflow int, so the loop must not start.
    if (n > kLargest) return 0;
    // 100 gives 128, 64 stays 64, and zero or a negative n gives 1.
    int value = 1;
    while (value < n) value *= 2;
    return value;
}

int OlTextureInfo::TexelCount(float texels) {
    // lround has no usable result for NaN or infinity, so these are sorted out first.
    return std::isfinite(texels) ? static_cast<int>(std::lround(texels)) : 0;
}

float OlTextureInfo::ConvDimension(float a, float b) {
    return b == 0.0f ? 0.0f : a / b;
}

OlTextureInfo::OlTextureInfo(int texW, int texH, int imgW, int imgH, unsigned format_,
                             unsigned index)
    : format(format_), textureIndex(index), texWidth(texW), texHeight(texH), imgWidth(imgW),
      imgHeight(imgH), fullImgWidth(imgW), fullImgHeight(imgH),
      relWidth(ConvDimension(static_cast<float>(imgW), static_cast<float>(texW))),
      relHeight(ConvDimension(static_cast<float>(imgH), static_cast<float>(texH))),
      rect(0.0f, 1.0f - relHeight, relWidth, relHeight) {}

OlTextureInfo::OlTextureInfo(const OlTextureInfo& parent, OlRectangle<float> area)
    : format(parent.format), textureIndex(parent.textureIndex), texWidth(parent.texWidth),
      texHeight(parent.texHeight), fullImgWidth(parent.fullImgWidth),
      fullImgHeight(parent.fullImgHeight), relWidth(parent.relWidth),
      relHeight(parent.relHeight) {
    // Texture rows grow upward while image rows grow downward.
    const float flippedY = static_cast<float>(parent.imgHeight) - area.y - area.h;
    std::printf("Other rect: %f %f %f %f\n", area.x, flippedY, area.w, area.h);

    // Texture units per pixel, here 0.78125 / 100 = 1 / 128. relWidth describes the whole uploaded
    // image, so the divisor is fullImgWidth; the parent's imgWidth may cover only a part.
    const float mulX = ConvDimension(parent.relWidth, static_cast<float>(parent.fullImgWidth));
    const float mulY = ConvDimension(parent.relHeight, static_cast<float>(parent.fullImgHeight));
    std::printf("Mul: %f, %f\n", mulX, mulY);

    const OlRectangle<float> converted(area.x * mulX, flippedY * mulY, area.w * mulX,
                                       area.h * mulY);
    std::printf("Converted rect: %f %f %f %f\n", converted.x, converted.y, converted.w,
                converted.h);
    std::printf("Rect: %f %f %f %f\n", parent.rect.x, parent.rect.y, parent.rect.w,
                parent.rect.h);

    rect = parent.rect.ClippedTo(converted);
    std::printf("Clipped rect: %f %f %f %f\n", rect.x, rect.y, rect.w, rect.h);

    // The pixel size follows from the share of the parent's rect left after clipping, not from
    // area.w: a quarter of a 100 pixel wide parent gives 25. An empty parent gives 0.
    const float sizeMulX = ConvDimension(rect.w, parent.rect.w);
    const float sizeMulY = ConvDimension(rect.h, parent.rect.h);
    std::printf("SizeMul: %f, %f\n", sizeMulX, sizeMulY);

    // Rounded, not truncated: the quotients carry float error, and a size that comes out as
    // 0.99999994 is one pixel.
    imgWidth = static_cast<int>(std::lround(parent.imgWidth * sizeMulX));
    imgHeight = static_cast<int>(std::lround(parent.imgHeight * sizeMulY));
}

int OlTextureInfo::GetBytesPerPixel() const {
    switch (format) {
        case GL_ALPHA: return 1;
        case GL_RGB: return 3;
        case GL_RGBA: return 4;
        default:
            OlError("Unknown pixel format");
            return 0;
    }
}

bool OlTextureInfo::HasAlphaChannel() const {
    switch (format) {
        case GL_ALPHA:
        case GL_RGBA: return true;
        case GL_RGB: return false;
        default:
            OlError("Unknown pixel format");
            return false;
    }
}

void OlTextureInfo::OutputVertices(float x, float y, float w, float h) const {
    const float right = rect.x + rect.w;
    const float top = rect.y + rect.h;
    // The smaller t goes with y + h because t grows upward while y grows downward; changing one
    // side alone would turn the image upside down.
    glTexCoord2f(rect.x, rect.y);
    glVertex2f(x, y + h);
    glTexCoord2f(right, rect.y);
    glVertex2f(x + w, y + h);
    glTexCoord2f(right, top);
    glVertex2f(x + w, y);
    glTexCoord2f(rect.x, top);
    glVertex2f(x, y);
}

void OlTextureInfo::OutputTexturedQuad(float x, float y, float w, float h) const {
    glBegin(GL_TRIANGLE_FAN);
    OutputVertices(x, y, w, h);
    glEnd();
}

void OlTextureInfo::OutputTexturedQuad(Vec2D topLeft, Vec2D topRight, Vec2D bottomRight,
                                       Vec2D bottomLeft) const {
    const float right = rect.x + rect.w;
    const float top = rect.y + rect.h;
    // The corners arrive clockwise from the top left but are sent from the bottom left, in the
    // same order as in OutputVertices, so each keeps its own texture coordinate.
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(rect.x, rect.y);
    glVertex2f(bottomLeft.x, bottomLeft.y);
    glTexCoord2f(right, rect.y);
    glVertex2f(bottomRight.x, bottomRight.y);
    glTexCoord2f(right, top);
    glVertex2f(topRight.x, topRight.y);
    glTexCoord2f(rect.x, top);
    glVertex2f(topLeft.x, topLeft.y);
    glEnd();
}

void OlTextureInfo::OutputTexturedQuadSpecialWorkaround() const {
    const float right = rect.x + rect.w;
    const float top = rect.y + rect.h;
    // Only the vertices grow, not the texture coordinates, so a 100 x 50 image is stretched over
    // 100.7 x 50.65.
    const float w = static_cast<float>(imgWidth + 0.7);
    const float h = static_cast<float>(imgHeight + 0.65);
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(rect.x, rect.y);
    glVertex2f(0.0f, h);
    glTexCoord2f(right, rect.y);
    glVertex2f(w, h);
    glTexCoord2f(right, top);
    glVertex2f(w, 0.0f);
    glTexCoord2f(rect.x, top);
    glVertex2f(0.0f, 0.0f);
    glEnd();
}

// Only the address is kept, so textureInfo must outlive this object.
OlTexCoords::OlTexCoords(const OlTextureInfo& textureInfo)
    : info(&textureInfo), areaRight(static_cast<float>(textureInfo.imgWidth)),
      areaBottom(static_cast<float>(textureInfo.imgHeight)) {}

void OlTexCoords::CalculateTextureCoords() {
    const OlTextureInfo& d = *info;
    const float imgW = static_cast<float>(d.imgWidth);
    const float imgH = static_cast<float>(d.imgHeight);
    // With rect.x = 0 and rect.w = 0.78125, an areaRight of 50 in a 100 pixel wide image gives
    // 0.390625.
    texLeft = OlTextureInfo::ConvDimension(areaLeft, imgW) * d.rect.w + d.rect.x;
    texRight = OlTextureInfo::ConvDimension(areaRight, imgW) * d.rect.w + d.rect.x;
    // Swapping the coordinates mirrors the picture while the area, and so the place drawn, stays
    // put.
    if (flipH) std::swap(texLeft, texRight);
    // Measured down from the rect's upper edge, since areaTop counts from the image's top row.
    texTop = d.rect.y + d.rect.h - d.rect.h * OlTextureInfo::ConvDimension(areaTop, imgH);
    texBottom = d.rect.y + d.rect.h - d.rect.h * OlTextureInfo::ConvDimension(areaBottom, imgH);
    if (flipV) std::swap(texTop, texBottom);
}

OlTexCoords OlTexCoords::ClippedTo(const OlRectangle<float>& clip) const {
    OlTexCoords result = *this;
    // A negative clip.x does not widen the area but still counts for the right edge: area 0 to 100
    // with clip.x = -10 and clip.w = 50 becomes 0 to 40.
    result.areaLeft = areaLeft + std::max(clip.x, 0.0f);
    result.areaRight = std::min(areaRight, areaLeft + clip.x + clip.w);
    result.areaTop = areaTop + std::max(clip.y, 0.0f);
    result.areaBottom = std::min(areaBottom, areaTop + clip.y + clip.h);
    return result;
}

// Call only when ChangesColors() is true, with i from 0 to 3; neither is checked here.
const Rgba& OlTexCoords::GetColor(int i) const { return colors[i]; }

}  // namespace ol
