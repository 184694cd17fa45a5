// The bitmap blits that take a render mode, and their textured-quad core. Unlike the plain
// blits these place the quad with the modelview matrix: the mode works on the quad's own
// rectangle (0, 0, w, h) and may cut it, so the corners are only known inside the core.
#include <GL/gl.h>

#include "Bitmap.h"
#include "RenderModes.h"
#include "Settings.h"
#include "Transforms.h"

namespace ol {

namespace {

// The blit colour with a corner colour: channels times corner colour, alpha times opacity.
inline void SelectBlittingColor(const Rgba& color, float opacity) {
    const Rgba& ch = Transforms::ColorChannels();
    glColor4f(ch.r * color.r, ch.g * color.g, ch.b * color.b, ch.a * color.a * opacity);
}

// A scale of a stretched size against the image's own; an empty image scales nothing.
inline float ScaleOf(float stretched, int own) {
    return own == 0 ? 0.0f : stretched / static_cast<float>(own);
}

// Sends the texture coordinate of one corner, through the mode when it sets them.
inline void CornerTexCoord(const RenderMode& mode, bool setsTexCoords, ETexCoord corner,
                           OlRectangle<float>& renderRect, OlTexCoords& coords, float w, float h) {
    if (setsTexCoords) {
        mode.SetTexCoord(corner, renderRect, coords, w, h);
    } else {
        RenderMode::PrimarySetTexCoord(corner, renderRect, coords, w, h);
    }
}

// Texturing off after a render-mode blit when texture mapping is not in use.
inline void FinishModeRender() {
    if (!Settings::TextureMappingUsed()) glDisable(GL_TEXTURE_2D);
}

constexpr ETexCoord kCornerOrder[4] = {OL_TC_BOTTOM_LEFT, OL_TC_BOTTOM_RIGHT, OL_TC_TOP_RIGHT,
                                       OL_TC_TOP_LEFT};

}  // namespace

void Bitmap::TexturedQuad(float w, float h, float opacity, const RenderMode& mode) const {
    GetReadyToRender(opacity);
    OlRectangle<float> renderRect = mode.GetRenderRect(OlRectangle<float>(0.0f, 0.0f, w, h));
    OlTexCoords coords = mode.GetTexCoords(OlTexCoords(textureInfo));
    coords.CalculateTextureCoords();
    const bool setsTexCoords = mode.SetsTexCoords();

    const float left = renderRect.x, top = renderRect.y;
    const float right = renderRect.x + renderRect.w, bottom = renderRect.y + renderRect.h;
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {bottom, bottom, top, top};

    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        const ETexCoord corner = kCornerOrder[i];
        if (coords.ChangesColors()) SelectBlittingColor(coords.GetColor(corner), opacity);
        CornerTexCoord(mode, setsTexCoords, corner, renderRect, coords, w, h);
        glVertex2f(xs[i], ys[i]);
    }
    glEnd();
}

void Bitmap::Blit(float x, float y, const RenderMode& mode, float opacity) const {
    mode.Select();
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    TexturedQuad(static_cast<float>(Width()), static_cast<float>(Height()), opacity, mode);
    glPopMatrix();
    mode.Unselect();
    FinishModeRender();
}

void Bitmap::BlitStretched(float x, float y, float w, float h, const RenderMode& mode,
                           float opacity) const {
    mode.Select();
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    TexturedQuad(w, h, opacity, mode);
    glPopMatrix();
    mode.Unselect();
    FinishModeRender();
}

void Bitmap::BlitRotated(float x, float y, float angle, const RenderMode& mode,
                         float opacity) const {
    BlitRotated(x, y, pivot.x, pivot.y, angle, mode, opacity);
}

void Bitmap::BlitRotated(float x, float y, float pivotX, float pivotY, float angle,
                         const RenderMode& mode, float opacity) const {
    mode.Select();
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    RotateMatrix(angle);
    glTranslatef(-pivotX, -pivotY, 0.0f);
    TexturedQuad(static_cast<float>(Width()), static_cast<float>(Height()), opacity, mode);
    glPopMatrix();
    mode.Unselect();
    FinishModeRender();
}

void Bitmap::BlitTransformed(float x, float y, float w, float h, float angle,
                             const RenderMode& mode, float opacity) const {
    BlitTransformed(x, y, w, h, pivot.x, pivot.y, angle, mode, opacity);
}

// The pivot is given in image pixels and moves with the stretch.
void Bitmap::BlitTransformed(float x, float y, float w, float h, float pivotX, float pivotY,
                             float angle, const RenderMode& mode, float opacity) const {
    mode.Select();
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    RotateMatrix(angle);
    glTranslatef(-pivotX * ScaleOf(w, Width()), -pivotY * ScaleOf(h, Height()), 0.0f);
    TexturedQuad(w, h, opacity, mode);
    glPopMatrix();
    mode.Unselect();
    FinishModeRender();
}

// The mode's texture coordinates on four free corners; its cut of the quad and its corner
// colours do not apply here (the render rectangle only feeds the texture-coordinate calls).
void Bitmap::BlitDistorted(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                           float y4, const RenderMode& mode, float opacity) const {
    mode.Select();
    GetReadyToRender(opacity);
    const float w = static_cast<float>(Width()), h = static_cast<float>(Height());
    OlRectangle<float> renderRect = mode.GetRenderRect(OlRectangle<float>(0.0f, 0.0f, w, h));
    OlTexCoords coords = mode.GetTexCoords(OlTexCoords(textureInfo));
    coords.CalculateTextureCoords();
    const bool setsTexCoords = mode.SetsTexCoords();

    const float xs[4] = {x4, x3, x2, x1};
    const float ys[4] = {y4, y3, y2, y1};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        CornerTexCoord(mode, setsTexCoords, kCornerOrder[i], renderRect, coords, w, h);
        glVertex2f(xs[i], ys[i]);
    }
    glEnd();
    mode.Unselect();
    FinishModeRender();
}

}  // namespace ol
