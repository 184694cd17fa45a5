#pragma once
// Where drawing goes (the back buffer or a bitmap), clearing and presenting frames, and the
// per-target state: size, nested clip rectangles and which colour channels drawing writes.
#include <cstdint>
#include <map>
#include <vector>

#include "Geometry.h"
#include "Rgba.h"

namespace ol {

class Bitmap;
class Rect;

enum RenderTarget : int32_t {
    BITMAP_TARGET = 0,      // a bitmap; selected only through Canvas::SetTo(const Bitmap&)
    BACKBUFFER_TARGET = 1,  // the screen's back buffer
};

enum PixelWriteMode : int32_t {
    WRITE_COLOR_AND_ALPHA = 0,
    WRITE_COLOR_ONLY = 1,
    WRITE_ALPHA_ONLY = 2,
};

class Canvas {
public:
    class SurfaceInfo {
    public:
        SurfaceInfo() = default;
        SurfaceInfo(int width_, int height_) : width(width_), height(height_) {}

        // Clamps the rectangle to the current clip (or the whole surface), pushes it and
        // applies it; a rectangle outside its parent becomes an empty one, never negative.
        void SetClipping(int x, int y, int w, int h);
        // Empties the whole stack and turns the scissor test off (a confined target keeps
        // its own bounds).
        void DisableClipping();
        void ApplyClipping() const;
        void SetPixelWriteMode(PixelWriteMode mode);
        void ApplyPixelWriteMode() const;
        void ApplySettings() const;
        // The innermost clip rectangle, or the whole surface when nothing is clipped.
        OlRectangle<int> GetClipRectangle() const;
        // The same as a rectangle shape of line width 1 and the global circle accuracy.
        Rect GetClippingRegion() const;

        int width = 0;
        int height = 0;
        std::vector<OlRectangle<int>> clipRegions;  // a stack: the back is the innermost
        PixelWriteMode pixelWriteMode = WRITE_COLOR_AND_ALPHA;
        // The scissor's rows are counted as the render-to-texture back end says.
        bool onBitmapTarget = false;
        // The target is a part of a larger image sharing its texture (or has no texture at
        // all): drawing is always kept inside it, clip or no clip, so the rest of the image
        // (or the screen) stays as it is.
        bool confined = false;
    };

    // Selects the back buffer. BITMAP_TARGET and unknown values are refused with an error
    // line before anything changes.
    static void SetTo(RenderTarget newTarget);
    // Makes the bitmap's texture the target through the render-to-texture back end.
    static void SetTo(const Bitmap& bitmap);
    // Clears the target to the colour (not multiplied by the colour channels); obeys the
    // scissor box and the colour mask.
    static void Fill(Rgba color);
    // Tints, presents the back buffer (or brings the drawing into the bitmap target's
    // texture), then re-applies the current blender.
    static void Refresh();
    static void SetClipping(int x, int y, int w, int h) { activeSurface.SetClipping(x, y, w, h); }
    static void DisableClipping() { activeSurface.DisableClipping(); }
    static void SetPixelWriteMode(PixelWriteMode mode) { activeSurface.SetPixelWriteMode(mode); }
    static Rect GetClippingRegion();
    // Leaves the current target: a bitmap is finished and released, the back buffer's state
    // is stored for its return.
    static void ReleaseSurface();

    static RenderTarget GetTarget() { return target; }
    static const SurfaceInfo& GetActiveSurface() { return activeSurface; }

private:
    static RenderTarget target;
    static SurfaceInfo activeSurface;
    static std::map<RenderTarget, SurfaceInfo> storedSurfaces;
};

}  // namespace ol
