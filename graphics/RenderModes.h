#pragma once
// Render modes: how one bitmap blit is drawn. A blit that takes a mode calls its operations
// around and inside the textured quad it draws: Select before, Unselect after, and in between
// the mode may cut the quad, rewrite its texture coordinates, colour its corners or send the
// texture coordinates itself. Two modes combine with +.
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "Geometry.h"
#include "Rgba.h"
#include "TextureInfo.h"

namespace ol {

class Bitmap;
class MultiMode;

// A corner of the blitted quad.
enum ETexCoord : int32_t {
    OL_TC_TOP_LEFT = 0,
    OL_TC_TOP_RIGHT = 1,
    OL_TC_BOTTOM_RIGHT = 2,
    OL_TC_BOTTOM_LEFT = 3,
};

// The base mode changes nothing. Modes are passed by reference; a combination may own copies
// of temporary parts and deletes them through this base, hence the virtual destructor.
class RenderMode {
public:
    RenderMode() = default;
    RenderMode(const RenderMode&) = default;
    RenderMode& operator=(const RenderMode&) = default;
    virtual ~RenderMode() = default;

    virtual void Select() const {}
    virtual void Unselect() const {}
    // Whether SetTexCoord sends the corners' texture coordinates instead of the blit.
    virtual bool SetsTexCoords() const { return false; }
    // Sends the texture coordinate(s) of one corner; w and h are the blitted quad's size.
    virtual void SetTexCoord(ETexCoord corner, OlRectangle<float>& renderRect,
                             OlTexCoords& texCoords, float w, float h) const;
    // The area of the quad to fill, from the whole quad (0, 0, w, h).
    virtual OlRectangle<float> GetRenderRect(OlRectangle<float> rect) const { return rect; }
    // The part of the image to show, from the whole image.
    virtual OlTexCoords GetTexCoords(OlTexCoords texCoords) const { return texCoords; }

    // glTexCoord2f of the corner's coordinate in texCoords; an unknown corner logs an error and
    // sends nothing. The rectangle and the size are not used.
    static void PrimarySetTexCoord(ETexCoord corner, OlRectangle<float>& renderRect,
                                   OlTexCoords& texCoords, float w, float h);

    // A copy of this mode for a combination to own, or null when this object is of a class
    // that does not copy itself here (a class of the caller's own that does not override
    // Clone): a combination then refers to the object, which must outlive its use.
    virtual std::unique_ptr<RenderMode> Clone() const { return CopyOf(*this); }

    // Both modes, this one first. A named mode is referred to, so the combination follows
    // later changes to it and it must outlive the combination's use; a temporary one (the
    // inner a + b of (a + b) + c, or a mode built in the call) would die at the end of the
    // statement, so the combination keeps it.
    MultiMode operator+(const RenderMode& other) const&;
    MultiMode operator+(RenderMode&& other) const&;
    MultiMode operator+(const RenderMode& other) &&;
    MultiMode operator+(RenderMode&& other) &&;

protected:
    friend class MultiMode;

    // This temporary mode taken over by a combination: a copy unless the class can give up
    // what it holds (a combination hands over the parts it owns instead of copying them).
    virtual std::unique_ptr<RenderMode> TakeOver() && { return Clone(); }

    // A copy of mode when Mode is its whole class; null for an object of a class derived from
    // Mode, which a copy as a Mode would cut short.
    template <class Mode>
    static std::unique_ptr<RenderMode> CopyOf(const Mode& mode) {
        if (typeid(mode) != typeid(Mode)) return nullptr;
        return std::make_unique<Mode>(mode);
    }
};

// Mixes the tint colour into everything drawn until Unselect, with the tint's alpha as its
// strength (through linear fog); alpha is left as it is.
class TintMode : public RenderMode {
public:
    explicit TintMode(Rgba tintColor) : tintColor(tintColor) {}
    void Select() const override;
    void Unselect() const override;
    std::unique_ptr<RenderMode> Clone() const override { return CopyOf(*this); }

    Rgba tintColor;
};

// Multiplies the blit's alpha by the alpha of a second bitmap placed at (alphaX, alphaY)
// relative to the blitted bitmap's top-left corner; only the part it covers is drawn. Uses a
// second texture unit with the combine environment. After the blit texturing is off on both
// units and unit 0 is the active unit.
class GainAlphaMode : public RenderMode {
public:
    // The bitmap is not owned and must outlive the mode's use.
    GainAlphaMode(const Bitmap* alphaBitmap, float alphaX, float alphaY)
        : alphaBitmap(alphaBitmap), alphaX(alphaX), alphaY(alphaY) {}
    GainAlphaMode(const Bitmap& alphaBitmap, float alphaX, float alphaY)
        : GainAlphaMode(&alphaBitmap, alphaX, alphaY) {}

    void Select() const override;
    void Unselect() const override;
    bool SetsTexCoords() const override { return true; }
    void SetTexCoord(ETexCoord corner, OlRectangle<float>& renderRect, OlTexCoords& texCoords,
                     float w, float h) const override;
    OlRectangle<float> GetRenderRect(OlRectangle<float> rect) const override;
    OlTexCoords GetTexCoords(OlTexCoords texCoords) const override;
    std::unique_ptr<RenderMode> Clone() const override { return CopyOf(*this); }

    const Bitmap* alphaBitmap;
    float alphaX, alphaY;
};

// Stretches one row (direction ROW) or one column (COLUMN) of the image, slicePos pixels
// from the area's top or left edge, across the whole quad.
class SliceMultiplyMode : public RenderMode {
public:
    static constexpr int ROW = 0;
    static constexpr int COLUMN = 1;

    SliceMultiplyMode(float slicePos, int direction) : slicePos(slicePos), direction(direction) {}
    OlTexCoords GetTexCoords(OlTexCoords texCoords) const override;
    std::unique_ptr<RenderMode> Clone() const override { return CopyOf(*this); }

    float slicePos;
    int direction;
};

// Cuts the quad and the image together to clipArea (relative to the quad's top-left corner),
// so the visible part is not stretched.
class ClippedMode : public RenderMode {
public:
    explicit ClippedMode(OlRectangle<float> clipArea) : clipArea(clipArea) {}
    ClippedMode(float x, float y, float w, float h) : clipArea(x, y, w, h) {}

    OlRectangle<float> GetRenderRect(OlRectangle<float> rect) const override;
    OlTexCoords GetTexCoords(OlTexCoords texCoords) const override;
    std::unique_ptr<RenderMode> Clone() const override { return CopyOf(*this); }

    OlRectangle<float> clipArea;
};

// Mirrors the image; two flipping modes combined cancel out.
class FlippedMode : public RenderMode {
public:
    static constexpr int HORIZONTAL = 0;
    static constexpr int VERTICAL = 1;
    static constexpr int BOTH = 2;

    explicit FlippedMode(int flipping) : flipping(flipping) {}
    OlTexCoords GetTexCoords(OlTexCoords texCoords) const override;
    std::unique_ptr<RenderMode> Clone() const override { return CopyOf(*this); }

    int flipping;
};

// Shades the image with a colour per corner. The blit points at this object's colours, so it
// must outlive the blit (a temporary one kept by a combination does, as long as the
// combination lives).
class GradientMode : public RenderMode {
public:
    GradientMode(Rgba topLeft, Rgba topRight, Rgba bottomRight, Rgba bottomLeft)
        : cornerColors{topLeft, topRight, bottomRight, bottomLeft} {}
    OlTexCoords GetTexCoords(OlTexCoords texCoords) const override;
    std::unique_ptr<RenderMode> Clone() const override { return CopyOf(*this); }

    Rgba cornerColors[4];  // in ETexCoord order
};

// Two modes applied in order (first, then second). A named part is referred to, as it is
// (later changes to it show in the combination, and it must outlive the combination's use);
// a temporary part is kept by the combination, so (a + b) + c held in a variable keeps its
// inner a + b. A temporary of a class that does not copy itself (see Clone) cannot be kept
// and is referred to: such a combination is usable only within the statement that makes it.
class MultiMode : public RenderMode {
public:
    MultiMode(const RenderMode& first, const RenderMode& second);
    MultiMode(RenderMode&& first, const RenderMode& second);
    MultiMode(const RenderMode& first, RenderMode&& second);
    MultiMode(RenderMode&& first, RenderMode&& second);
    // A copy refers to the same named parts and holds copies of the parts this one keeps.
    MultiMode(const MultiMode& other);
    // The kept parts change hands; the moved-from combination is left changing nothing.
    MultiMode(MultiMode&& other) noexcept;
    MultiMode& operator=(const MultiMode& other);
    MultiMode& operator=(MultiMode&& other) noexcept;
    ~MultiMode() override;

    // Selects first, then second; unselects in the same order.
    void Select() const override;
    void Unselect() const override;
    bool SetsTexCoords() const override;
    void SetTexCoord(ETexCoord corner, OlRectangle<float>& renderRect, OlTexCoords& texCoords,
                     float w, float h) const override;
    OlRectangle<float> GetRenderRect(OlRectangle<float> rect) const override;
    OlTexCoords GetTexCoords(OlTexCoords texCoords) const override;
    std::unique_ptr<RenderMode> Clone() const override { return CopyOf(*this); }

    // The two parts: the modes referred to, or the combination's own.
    const RenderMode* first;
    const RenderMode* second;

protected:
    std::unique_ptr<RenderMode> TakeOver() && override;

private:
    // What the combination keeps of one part: nothing for a named part, or its own object.
    using Kept = std::unique_ptr<RenderMode>;
    static Kept Keep(RenderMode&& mode);
    // For a copy: when part is the kept object, a copy of it, with part pointed at the copy;
    // otherwise nothing, and part goes on referring to what it refers to.
    static Kept CopyKept(const RenderMode*& part, const Kept& kept);
    MultiMode(const RenderMode& first, Kept keptFirst, const RenderMode& second, Kept keptSecond);
    void Swap(MultiMode& other) noexcept;

    Kept keptFirst_;
    Kept keptSecond_;
};

}  // namespace ol
