// Drawing a bitmap as one textured quad. The quads are placed by computing their corners
// here rather than by pushing a translated or rotated modelview matrix: the picture is the
// same, the modelview matrix is untouched, and OpenGL is free to batch consecutive sprites
// that share a texture.
#include <GL/gl.h>

#include <cmath>

#include "Bitmap.h"
#include "Settings.h"
#include "Transforms.h"

namespace ol {

namespace {

inline void SelectBlittingColor(float opacity) {
    const Rgba& ch = Transforms::ColorChannels();
    glColor4f(ch.r, ch.g, ch.b, ch.a * opacity);
}

// The scale of a stretched size against the image's own; an empty image scales nothing.
inline float ScaleOf(float stretched, int own) {
    return own == 0 ? 0.0f : stretched / static_cast<float>(own);
}

}  // namespace

void Bitmap::GetReadyToRender(float opacity) const {
    SelectBlittingColor(opacity);
    glEnable(GL_TEXTURE_2D);
    Select();
}

void Bitmap::FinishRender() {
    if (!Settings::TextureMappingUsed()) glDisable(GL_TEXTURE_2D);
}

void Bitmap::TexturedQuad(float w, float h, float opacity) const {
    GetReadyToRender(opacity);
    textureInfo.OutputTexturedQuad(w, h);
    FinishRender();
}

void Bitmap::StartFastBlitting(float opacity) {
    SelectBlittingColor(opacity);
    glEnable(GL_TEXTURE_2D);
}

void Bitmap::FinishFastBlitting() { FinishRender(); }

void Bitmap::Blit(float x, float y, float opacity) const {
    GetReadyToRender(opacity);
    textureInfo.OutputTexturedQuad(x, y, static_cast<float>(Width()),
                                   static_cast<float>(Height()));
    FinishRender();
}

void Bitmap::BlitStretched(float x, float y, float w, float h, float opacity) const {
    GetReadyToRender(opacity);
    textureInfo.OutputTexturedQuad(x, y, w, h);
    FinishRender();
}

void Bitmap::BlitRotated(float x, float y, float angle, float opacity) const {
    RotatedQuad(x, y, static_cast<float>(Width()), static_cast<float>(Height()), pivot.x,
                pivot.y, angle, opacity);
}

void Bitmap::BlitRotated(float x, float y, float pivotX, float pivotY, float angle,
                         float opacity) const {
    RotatedQuad(x, y, static_cast<float>(Width()), static_cast<float>(Height()), pivotX, pivotY,
                angle, opacity);
}

void Bitmap::BlitTransformed(float x, float y, float w, float h, float angle,
                             float opacity) const {
    BlitTransformed(x, y, w, h, pivot.x, pivot.y, angle, opacity);
}

// The pivot is given in image pixels and moves with the stretch.
void Bitmap::BlitTransformed(float x, float y, float w, float h, float pivotX, float pivotY,
                             float angle, float opacity) const {
    RotatedQuad(x, y, w, h, pivotX * ScaleOf(w, Width()), pivotY * ScaleOf(h, Height()), angle,
                opacity);
}

void Bitmap::BlitDistorted(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                           float y4, float opacity) const {
    GetReadyToRender(opacity);
    textureInfo.OutputTexturedQuad(Vec2D(x1, y1), Vec2D(x2, y2), Vec2D(x3, y3), Vec2D(x4, y4));
    FinishRender();
}

// Translate to (x, y), rotate by angle (clockwise on the y-down screen, as RotateMatrix
// turns), translate by minus the pivot: applied to the corners of the w x h quad.
void Bitmap::RotatedQuad(float x, float y, float w, float h, float pivotX, float pivotY,
                         float angle, float opacity) const {
    // The angle goes through degrees as it would through glRotatef.
    const double radians = static_cast<double>(RadiansToDegrees(angle)) * (M_PI / 180.0);
    const float s = static_cast<float>(std::sin(radians));
    const float c = static_cast<float>(std::cos(radians));
    auto place = [&](float vx, float vy) {
        return Vec2D(x + (c * vx - s * vy), y + (s * vx + c * vy));
    };
    const float left = -pivotX, top = -pivotY, right = w - pivotX, bottom = h - pivotY;
    GetReadyToRender(opacity);
    textureInfo.OutputTexturedQuad(place(left, top), place(right, top), place(right, bottom),
                                   place(left, bottom));
    FinishRender();
}

}  // namespace ol
