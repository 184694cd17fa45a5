#pragma once
// The layer's image: one OpenGL texture, optionally an Allegro memory copy of the picture, a
// collision polygon and a rotation pivot; loaded from image files, memory images or raw
// float pixels, and drawn as one textured quad.
#include <string>
#include <vector>

#include "GarbageCollector.h"
#include "Geometry.h"
#include "Rgba.h"
#include "TextureInfo.h"

struct BITMAP;

namespace ol {

class PendingBitmapLoad;
class Poly;
class Rect;
class RenderMode;

// Flags of Load(BITMAP*, int flags, int extraFlags).
constexpr int FLAG_ALPHA_CHANNEL = 1 << 0;
constexpr int FLAG_CONVERT_MAGIC_PINK = 1 << 1;
// Extra flags of every loader: build the collision polygon from the alpha mask.
constexpr int FLAG_COLLISION_POLYGON = 1 << 0;

// Allegro's colour conversions for loading colour images: 8, 15, 16 and 24 bits to 32 bits.
extern int olColorConversion;

class Bitmap : public GarbageCollected {
public:
    // An empty bitmap (no texture).
    Bitmap();
    // A texture of the next powers of two of w and h; its pixels are undefined until drawn.
    Bitmap(int w, int h);
    // The same, every texel (spare ones included) holding the colour unchanged.
    Bitmap(int w, int h, Rgba color);
    // The part (x, y, w, h) of the parent's image, sharing its texture; the parent must
    // outlive it.
    Bitmap(const Bitmap& parent, float x, float y, float w, float h);
    Bitmap(const Bitmap& parent, const Rect& area);
    ~Bitmap() override;

    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // --- loading (true: loaded, or queued until the screen exists) ---
    bool Load(const char* file, int extraFlags = 0);
    bool Load(const std::string& file, int extraFlags = 0) {
        return Load(file.c_str(), extraFlags);
    }
    // The alpha channel comes from a second, 8-bit image of the same size.
    bool Load(const char* file, const char* alphaFile, int extraFlags = 0);
    // flags: FLAG_ALPHA_CHANNEL, FLAG_CONVERT_MAGIC_PINK.
    bool Load(BITMAP* image, int flags = 0, int extraFlags = 0);
    bool Load(BITMAP* image, bool hasAlphaChannel, bool convertMagicPink, int extraFlags = 0);
    // Raw float RGBA data, texW x texH texels, bottom row first; the caller keeps the data.
    // A non-positive size or no data ends the process.
    void Load(int w, int h, int texW, int texH, float* data, unsigned format);
    // prefix + number (at least digits digits) + "." + extension for 1, 2, 3 ... up to the
    // first missing file. The caller owns the bitmaps.
    static std::vector<Bitmap*> LoadListOfBitmaps(std::string prefix, std::string extension,
                                                  unsigned digits, int extraFlags = 0);

    // --- GPU life cycle and registry ---
    void Destroy(bool removeFromRegistry) override;
    OlLoadResult ExecuteQueuedCommands() override;
    void UnloadToMemory() override;
    void SendToGPU() override;
    bool IsValid() const override { return textureInfo.textureIndex != 0; }
    bool IsLoadingQueued() const override { return pendingLoad != nullptr; }
    void AddToCollection() override;

    // Deletes the texture unless it is shared with a parent.
    void UnloadFromGPU();

    // --- queries ---
    int Width() const { return textureInfo.imgWidth; }
    int Height() const { return textureInfo.imgHeight; }
    bool HasAlphaChannel() const { return textureInfo.HasAlphaChannel(); }
    float GetTextureEndX() const { return textureInfo.rect.x + textureInfo.rect.w; }
    float GetTextureEndY() const { return textureInfo.rect.y + textureInfo.rect.h; }
    const OlTextureInfo& GetTextureInfo() const { return textureInfo; }
    const Poly* GetCollisionPoly() const { return collisionPoly; }
    Vec2D GetPivot() const { return pivot; }
    // The memory copy, if one is kept (not owned by the caller).
    BITMAP* GetStoredMemoryBitmap() const { return memoryBitmap; }

    // Binds the texture.
    void Select() const;
    // The image centre, when the pivot was not set by hand.
    void SelectDefaultPivot(int w, int h);
    // Fixes the pivot; later loads keep it.
    void SetDefaultPivot(float x, float y);

    // --- pixel transfer ---
    // A new 32-bit Allegro image of the area, clipped to the image; the caller destroys it.
    // The render target is restored afterwards.
    BITMAP* GetMemoryBitmap() const;
    BITMAP* GetMemoryBitmap(int x, int y, int w, int h) const;
    // Copies the back buffer's area of the bitmap's size at (x, y), clipped to the screen,
    // into the texture; each copied pixel keeps its place in the image.
    void CopyFromScreen(int x, int y);
    // Writes the image to a file of a type Allegro knows by the name's extension (".png"
    // included); fails silently.
    void Save(const char* filename) const;

    // --- drawing (positions in pixels, angles in radians, opacity a factor) ---
    void Blit(float x, float y, float opacity = 1.0f) const;
    // Rotated about the bitmap's pivot, which lands at (x, y); positive turns clockwise.
    void BlitRotated(float x, float y, float angle, float opacity = 1.0f) const;
    void BlitRotated(float x, float y, float pivotX, float pivotY, float angle,
                     float opacity = 1.0f) const;
    void BlitStretched(float x, float y, float w, float h, float opacity = 1.0f) const;
    // Stretched to w x h and rotated about the stretched pivot, which lands at (x, y).
    void BlitTransformed(float x, float y, float w, float h, float angle,
                         float opacity = 1.0f) const;
    void BlitTransformed(float x, float y, float w, float h, float pivotX, float pivotY,
                         float angle, float opacity = 1.0f) const;
    // Corners: top-left, top-right, bottom-right, bottom-left.
    void BlitDistorted(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                       float y4, float opacity = 1.0f) const;

    // The same with a render mode; they come with the render modes and draw through the
    // render-mode core below.
    void Blit(float x, float y, const RenderMode& mode, float opacity = 1.0f) const;
    void BlitRotated(float x, float y, float angle, const RenderMode& mode,
                     float opacity = 1.0f) const;
    void BlitRotated(float x, float y, float pivotX, float pivotY, float angle,
                     const RenderMode& mode, float opacity = 1.0f) const;
    void BlitStretched(float x, float y, float w, float h, const RenderMode& mode,
                       float opacity = 1.0f) const;
    void BlitTransformed(float x, float y, float w, float h, float angle, const RenderMode& mode,
                         float opacity = 1.0f) const;
    void BlitTransformed(float x, float y, float w, float h, float pivotX, float pivotY,
                         float angle, const RenderMode& mode, float opacity = 1.0f) const;
    void BlitDistorted(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                       float y4, const RenderMode& mode, float opacity = 1.0f) const;

    // Colour for the opacity, texturing on; nothing else is touched (for many blits in a row).
    static void StartFastBlitting(float opacity = 1.0f);
    // Texturing off again unless texture mapping is in use.
    static void FinishFastBlitting();

    // Builds a collision polygon from a 32-bit image's alpha mask; the image is only read.
    static Poly* GetCollisionPolygon(BITMAP* image, int alphaLimit, int skips, Vec2D pivot);

protected:
    // The colour of the quad, texturing on, the texture bound.
    void GetReadyToRender(float opacity) const;
    // The plain core: a w x h quad with its top-left corner at the current origin.
    void TexturedQuad(float w, float h, float opacity) const;
    // The render-mode core: the mode may cut the quad, rewrite its texture coordinates and
    // colour its corners.
    void TexturedQuad(float w, float h, float opacity, const RenderMode& mode) const;
    // Extra load flags: bit 0 builds the collision polygon (needs the memory image).
    void HandleExtraFlags(int extraFlags);

private:
    void MakeSized(int w, int h, const Rgba* color);
    // Pivot, extra flags and upload after a loader set the memory image; true when the
    // bitmap has a texture.
    bool FinishLoad(int extraFlags);
    void ReleaseCollisionPoly();
    void ReleaseMemoryBitmap();
    // A sub-bitmap's picture taken from its parent's memory image, when the shared texture
    // went with the parent to memory; otherwise null.
    BITMAP* PictureFromParentMemory() const;
    // The texture is the bitmap's own from now on.
    void OwnTexture();
    void SetFilters() const;
    // Turns texturing off after a draw when texture mapping is not in use.
    static void FinishRender();
    // Fills the quad of an already placed image of w x h whose pixel (pivotX, pivotY) lands
    // at (x, y), rotated by angle.
    void RotatedQuad(float x, float y, float w, float h, float pivotX, float pivotY,
                     float angle, float opacity) const;

    OlTextureInfo textureInfo;
    BITMAP* memoryBitmap = nullptr;
    Poly* collisionPoly = nullptr;
    bool ownsMemoryBitmap = true;
    PendingBitmapLoad* pendingLoad = nullptr;
    Vec2D pivot;
    bool pivotIsAutomatic = true;
    bool sharesTexture = false;
    bool isOpaque = false;
    // While the texture is shared: the bitmap it was cut from and the cut's top-left corner
    // in that bitmap's image.
    const Bitmap* parent = nullptr;
    int areaX = 0;
    int areaY = 0;
};

}  // namespace ol
