#include "Canvas.h"

#include <algorithm>
#include <cstdint>

#include "Bitmap.h"
#include "Blenders.h"
#include "Framebuffer.h"
#include "InitOrder.h"
#include "Log.h"
#include "Rectangle.h"
#include "Settings.h"
#include "Setup.h"
#include "Transforms.h"

// Last: X11's headers, pulled in by AllegroGL, define macros such as DestroyAll.
#include <allegro.h>
#include <alleggl.h>

namespace ol {

RenderTarget Canvas::target = BACKBUFFER_TARGET;
Canvas::SurfaceInfo Canvas::activeSurface OL_INIT_LAYER;
std::map<RenderTarget, Canvas::SurfaceInfo> Canvas::storedSurfaces OL_INIT_LAYER;

namespace {

FrameBuffer* BackEnd() {
    FrameBuffer* backEnd = FrameBuffer::GetInstance();
    if (backEnd == nullptr) OlError("No render-to-texture back end for a bitmap target!");
    return backEnd;
}

// Clamps [start, start + length) into [parentStart, parentStart + parentLength); the length
// never ends up negative. Wide arithmetic, so extreme values cannot overflow.
void ClampSpan(int& start, int& length, int parentStart, int parentLength) {
    int64_t s = start;
    int64_t l = length;
    if (s < parentStart) {
        l -= int64_t{parentStart} - s;
        s = parentStart;
    }
    const int64_t parentEnd = int64_t{parentStart} + parentLength;
    if (s + l > parentEnd) l = parentEnd - s;
    start = static_cast<int>(s);
    length = static_cast<int>(std::max<int64_t>(l, 0));
}

}  // namespace

// --- SurfaceInfo ---------------------------------------------------------------------------

void Canvas::SurfaceInfo::SetClipping(int x, int y, int w, int h) {
    glEnable(GL_SCISSOR_TEST);
    const OlRectangle<int> parent = GetClipRectangle();
    ClampSpan(x, w, parent.x, parent.w);
    ClampSpan(y, h, parent.y, parent.h);
    clipRegions.emplace_back(x, y, w, h);
    ApplyClipping();
}

void Canvas::SurfaceInfo::DisableClipping() {
    clipRegions.clear();
    ApplyClipping();
}

void Canvas::SurfaceInfo::ApplyClipping() const {
    if (clipRegions.empty() && !(onBitmapTarget && confined)) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const OlRectangle<int> clip = GetClipRectangle();
    // On a bitmap target the back end knows where the image lies in the pixels the scissor
    // counts: the texture's for a framebuffer object, the window's for the emulation.
    int baseX = 0;
    int baseHeight = height;
    if (onBitmapTarget) {
        if (FrameBuffer* backEnd = BackEnd()) {
            baseX = backEnd->ClipBaseX();
            baseHeight = backEnd->ClipBaseHeight();
        }
    }
    glScissor(baseX + clip.x, baseHeight - clip.h - clip.y, clip.w, clip.h);
    glEnable(GL_SCISSOR_TEST);
}

void Canvas::SurfaceInfo::SetPixelWriteMode(PixelWriteMode mode) {
    pixelWriteMode = mode;
    ApplyPixelWriteMode();
}

void Canvas::SurfaceInfo::ApplyPixelWriteMode() const {
    switch (pixelWriteMode) {
        case WRITE_COLOR_AND_ALPHA:
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            break;
        case WRITE_COLOR_ONLY:
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            break;
        case WRITE_ALPHA_ONLY:
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
            break;
    }
}

void Canvas::SurfaceInfo::ApplySettings() const {
    ApplyClipping();
    ApplyPixelWriteMode();
}

OlRectangle<int> Canvas::SurfaceInfo::GetClipRectangle() const {
    if (clipRegions.empty()) return OlRectangle<int>(0, 0, width, height);
    return clipRegions.back();
}

Rect Canvas::SurfaceInfo::GetClippingRegion() const {
    const OlRectangle<int> clip = GetClipRectangle();
    return Rect(static_cast<float>(clip.x), static_cast<float>(clip.y),
                static_cast<float>(clip.w), static_cast<float>(clip.h), 1.0f, 0.0f,
                Settings::GetCircleAccuracy());
}

// --- Canvas --------------------------------------------------------------------------------

void Canvas::SetTo(RenderTarget newTarget) {
    OlLog("Selecting a buffer", true);
    if (newTarget == BITMAP_TARGET) {
        OlError(
            "Can't select BITMAP_TARGET as the active rendering target without using the "
            "overloaded version of Canvas::SetTo");
        return;
    }
    if (newTarget != BACKBUFFER_TARGET) {
        // Refused before anything is released, so the current target stays usable.
        OlError("Unknown rendering target in Canvas::SetTo: " + ToString(newTarget));
        return;
    }
    ReleaseSurface();
    glDrawBuffer(GL_BACK);
    const auto stored = storedSurfaces.find(BACKBUFFER_TARGET);
    activeSurface = stored != storedSurfaces.end() ? stored->second : SurfaceInfo();
    // The window may not have existed when the record was first stored; clip rectangles and
    // the scissor's y must be taken against the real window.
    activeSurface.width = Setup::GetWindowWidth();
    activeSurface.height = Setup::GetWindowHeight();
    target = BACKBUFFER_TARGET;
    activeSurface.ApplySettings();
    Transforms::ApplyDeferredTransforms();
}

void Canvas::SetTo(const Bitmap& bitmap) {
    OlLog("Selecting an image", true);
    ReleaseSurface();
    target = BITMAP_TARGET;
    activeSurface = SurfaceInfo(bitmap.Width(), bitmap.Height());
    activeSurface.onBitmapTarget = true;
    // A bitmap without a texture has nowhere to draw to: confined to its empty size, drawing
    // meant for it cannot land on the screen instead.
    const OlTextureInfo& texture = bitmap.GetTextureInfo();
    activeSurface.confined = !bitmap.IsValid() || texture.imgWidth != texture.fullImgWidth ||
                             texture.imgHeight != texture.fullImgHeight;
    if (FrameBuffer* backEnd = BackEnd()) {
        backEnd->BindToTexture(texture);
        // Also when the back end could not bind it, a confined target draws only inside itself.
        if (activeSurface.confined) activeSurface.ApplyClipping();
    }
}

void Canvas::Fill(Rgba color) {
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Canvas::Refresh() {
    Transforms::ApplyTinting();
    if (target != BITMAP_TARGET) {
        // Flipping with no display crashes inside AllegroGL.
        if (gfx_driver != nullptr) allegro_gl_flip();
    } else {
        SetPixelWriteMode(WRITE_COLOR_AND_ALPHA);
        if (FrameBuffer* backEnd = BackEnd()) backEnd->RefreshSurface();
    }
    Blenders::SelectBlender();
}

Rect Canvas::GetClippingRegion() { return activeSurface.GetClippingRegion(); }

void Canvas::ReleaseSurface() {
    OlLog("Releasing Canvas", true);
    switch (target) {
        case BITMAP_TARGET:
            Refresh();
            if (FrameBuffer* backEnd = BackEnd()) backEnd->Release();
            break;
        case BACKBUFFER_TARGET:
            storedSurfaces[BACKBUFFER_TARGET] = activeSurface;
            break;
        default:
            OlError("Unknown rendering target in ReleaseSurface: " + ToString(target));
            break;
    }
}

}  // namespace ol
