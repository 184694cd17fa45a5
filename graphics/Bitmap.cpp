#include "Bitmap.h"

#include <allegro.h>
#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Framebuffer.h"
#include "GlDriver.h"
#include "Log.h"
#include "PendingLoad.h"
#include "Rectangle.h"
#include "Settings.h"
#include "Setup.h"
#include "TightPixelStore.h"

namespace ol {

int olColorConversion = 0x8888;

namespace {

// Allegro's COLORCONV_MOST: every conversion among 15, 16, 24 and 32 bits, so an 8-bit
// greyscale alpha image stays 8-bit.
constexpr int kAlphaImageConversion = 0xEEEE0;

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

// Colour components of a pixel value read from an image of the given depth.
struct Components {
    int r, g, b, a;
};

Components Read(int depth, int pixel) {
    return {getr_depth(depth, pixel), getg_depth(depth, pixel), getb_depth(depth, pixel),
            depth == 32 ? geta32(pixel) : 255};
}

// The same picture as a new 32-bit image; the caller destroys the source when it wants.
BITMAP* Make32BitTarget(BITMAP* source) {
    if (bitmap_color_depth(source) == 32) return source;
    return create_bitmap_ex(32, source->w, source->h);
}

bool HasAnyAlpha(BITMAP* image) {
    if (bitmap_color_depth(image) != 32) return false;
    for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) {
            if (geta32(_getpixel32(image, x, y)) != 0) return true;
        }
    }
    return false;
}

// Every pixel fully opaque, in a 32-bit image (the loaded one, or a new one replacing it).
BITMAP* MakeOpaque(BITMAP* image) {
    const int depth = bitmap_color_depth(image);
    BITMAP* target = Make32BitTarget(image);
    if (target == nullptr) return nullptr;
    for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) {
            const Components c = Read(depth, getpixel(image, x, y));
            _putpixel32(target, x, y, makeacol32(c.r, c.g, c.b, 255));
        }
    }
    if (target != image) destroy_bitmap(image);
    return target;
}

[[noreturn]] void FailAssertion() {
    OlError("Assertion failed in __FILE__ __PRETTY_FUNCTION__ __LINE__\nProgram shutting down");
    std::exit(-1);
}

}  // namespace

// --- construction --------------------------------------------------------------------------

Bitmap::Bitmap() { AddToCollection(); }

Bitmap::Bitmap(int w, int h) {
    AddToCollection();
    OlLog("Creating an empty Bitmap, width: " + ToString(w) + " height: " + ToString(h), true);
    MakeSized(w, h, nullptr);
}

Bitmap::Bitmap(int w, int h, Rgba color) {
    AddToCollection();
    OlLog("Creating an empty Bitmap, width: " + ToString(w) + " height: " + ToString(h) +
              " Color: ( " + ToString(color.r) + ", " + ToString(color.g) + ", " +
              ToString(color.b) + " )",
          true);
    MakeSized(w, h, &color);
}

Bitmap::Bitmap(const Bitmap& parentBitmap, float x, float y, float w, float h)
    : ownsMemoryBitmap(false), sharesTexture(true), parent(&parentBitmap) {
    AddToCollection();
    const OlTextureInfo& from = parentBitmap.textureInfo;
    textureInfo = OlTextureInfo(from, OlRectangle<float>(x, y, w, h));
    // The part as it was cut (clipped to the parent), in the parent's pixels from its top.
    areaX = OlTextureInfo::TexelCount((textureInfo.rect.x - from.rect.x) * from.texWidth);
    areaY = OlTextureInfo::TexelCount(
        ((from.rect.y + from.rect.h) - (textureInfo.rect.y + textureInfo.rect.h)) * from.texHeight);
}

Bitmap::Bitmap(const Bitmap& parent, const Rect& area)
    : Bitmap(parent, area.pos.x, area.pos.y, area.size.x, area.size.y) {}

Bitmap::~Bitmap() {
    Destroy(true);
    delete pendingLoad;
    pendingLoad = nullptr;
}

// Sized bitmaps always use powers of two. Bad sizes end the process in Load; sizes OpenGL
// cannot take are refused before the staging buffer is allocated, and so are those above
// 2^30, which have no int power of two.
void Bitmap::MakeSized(int w, int h, const Rgba* color) {
    const int texW = ToNextPowOfTwo(w);
    const int texH = ToNextPowOfTwo(h);
    if (w <= 0 || h <= 0) {
        Load(w, h, texW, texH, nullptr, GL_RGBA);
        return;
    }
    if (texW <= 0 || texH <= 0) {
        OlError("A bitmap of " + ToString(w) + " x " + ToString(h) +
                " pixels is larger than any texture");
        return;
    }
    if (!OlCanMakeTexture(texW, texH)) return;
    const std::size_t texels = static_cast<std::size_t>(texW) * static_cast<std::size_t>(texH);
    std::vector<float> data(texels * OL_BYTES_PER_TEXTURE_PIXEL, 0.0f);
    if (color != nullptr) {
        for (std::size_t i = 0; i < texels; ++i) {
            float* texel = &data[i * OL_BYTES_PER_TEXTURE_PIXEL];
            texel[0] = color->r;
            texel[1] = color->g;
            texel[2] = color->b;
            texel[3] = color->a;
        }
    }
    Load(w, h, texW, texH, data.data(), GL_RGBA);
}

// --- loading -------------------------------------------------------------------------------

bool Bitmap::Load(const char* file, int extraFlags) {
    if (!Setup::IsScreenSetUp()) {
        OlLog(std::string("Loading queued for bitmap:") + (file ? file : ""), true);
        delete pendingLoad;
        pendingLoad = new PendingFileLoad(file, extraFlags);
        return true;
    }
    if (file == nullptr) {
        OlError("No such bitmap!");
        return false;
    }
    const std::string path = Setup::ToAbsolutePathname(file);
    OlLog(std::string("Loading bitmap: ") + file, true);
    set_color_conversion(olColorConversion);
    BITMAP* image = load_bitmap(path.c_str(), nullptr);
    if (image == nullptr) {
        // The old texture, memory image and polygon stay.
        OlError("No such bitmap!");
        return false;
    }
    isOpaque = !HasAnyAlpha(image);
    if (isOpaque) {
        image = MakeOpaque(image);
        if (image == nullptr) {
            OlError("No such bitmap!");
            return false;
        }
    }
    ReleaseCollisionPoly();
    ReleaseMemoryBitmap();
    memoryBitmap = image;
    ownsMemoryBitmap = true;
    return FinishLoad(extraFlags);
}

bool Bitmap::Load(const char* file, const char* alphaFile, int extraFlags) {
    Destroy(false);
    const std::string name = file ? file : "";
    const std::string alphaName = alphaFile ? alphaFile : "";
    if (!Setup::IsScreenSetUp()) {
        OlLog("Loading queued for bitmap: " + name + " with an alpha channel from: " + alphaName,
              true);
        delete pendingLoad;
        pendingLoad = new PendingFileAlphaLoad(file, alphaFile, extraFlags);
        return true;
    }
    OlLog("Loading bitmap: " + name + " with an alpha channel from: " + alphaName, true);
    set_color_conversion(olColorConversion);
    BITMAP* image = file ? load_bitmap(Setup::ToAbsolutePathname(name).c_str(), nullptr) : nullptr;
    set_color_conversion(kAlphaImageConversion);
    BITMAP* alpha =
        alphaFile ? load_bitmap(Setup::ToAbsolutePathname(alphaName).c_str(), nullptr) : nullptr;

    std::string error;
    if (image == nullptr) {
        error = "No such bitmap!";
    } else if (alpha == nullptr) {
        error = "No such alpha channel bitmap!";
    } else if (bitmap_color_depth(alpha) != 8) {
        error = "Wrong color depth for an alpha bitmap: " + ToString(bitmap_color_depth(alpha)) +
                " (Should be 8)";
    } else if (alpha->w != image->w || alpha->h != image->h) {
        error = "The alpha channel bitmap is " + ToString(alpha->w) + " x " + ToString(alpha->h) +
                " but the bitmap is " + ToString(image->w) + " x " + ToString(image->h) + "!";
    }
    if (!error.empty()) {
        if (image) destroy_bitmap(image);
        if (alpha) destroy_bitmap(alpha);
        OlError(error);
        return false;
    }

    isOpaque = false;
    const int depth = bitmap_color_depth(image);
    BITMAP* target = Make32BitTarget(image);
    if (target == nullptr) {
        destroy_bitmap(image);
        destroy_bitmap(alpha);
        OlError("No such bitmap!");
        return false;
    }
    for (int y = 0; y < image->h; ++y) {
        const uint8_t* alphaRow = alpha->line[y];
        for (int x = 0; x < image->w; ++x) {
            const Components c = Read(depth, getpixel(image, x, y));
            _putpixel32(target, x, y, makeacol32(c.r, c.g, c.b, alphaRow[x]));
        }
    }
    if (target != image) destroy_bitmap(image);
    destroy_bitmap(alpha);
    memoryBitmap = target;
    ownsMemoryBitmap = true;
    return FinishLoad(extraFlags);
}

bool Bitmap::Load(BITMAP* image, int flags, int extraFlags) {
    return Load(image, (flags & FLAG_ALPHA_CHANNEL) != 0, (flags & FLAG_CONVERT_MAGIC_PINK) != 0,
                extraFlags);
}

bool Bitmap::Load(BITMAP* image, bool hasAlphaChannel, bool convertMagicPink, int extraFlags) {
    if (image == nullptr) {
        OlError("Can't load a bitmap from a null memory image!");
        return false;
    }
    // Not queued: refused before anything changes, so the caller still owns the image.
    if (!OlHasOpenGLContext()) {
        OlError("Can't load a bitmap from a memory image without an OpenGL context!");
        return false;
    }
    // The bitmap's own memory image handed back (edited, to be sent again) must survive the
    // clean-up below, and stays the bitmap's.
    const bool ownImage = image == memoryBitmap && ownsMemoryBitmap;
    if (image == memoryBitmap) memoryBitmap = nullptr;
    Destroy(false);
    OlLog(std::string("Loading bitmap from an Allegro OL_MEMORY_IMG (Alpha channel: ") +
              YesNo(hasAlphaChannel) + ", Convert Magic Pink: " + YesNo(convertMagicPink) + ")",
          true);
    if (!convertMagicPink) {
        memoryBitmap = image;
        ownsMemoryBitmap = ownImage;
        return FinishLoad(extraFlags);
    }

    isOpaque = false;
    const int depth = bitmap_color_depth(image);
    // Alpha is only read from images that carry it.
    const bool readAlpha = hasAlphaChannel && depth == 32;
    BITMAP* target = Make32BitTarget(image);
    if (target == nullptr) {
        OlError("Can't load a bitmap from a memory image: out of memory!");
        return false;
    }
    const int mask = bitmap_mask_color(image);
    const int oldDepth = get_color_depth();
    set_color_depth(32);
    for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) {
            const int p = getpixel(image, x, y);
            if (p != mask) {
                const Components c = Read(depth, p);
                putpixel(target, x, y, makeacol32(c.r, c.g, c.b, readAlpha ? c.a : 255));
                continue;
            }
            // A transparent pixel takes the average colour of its visible neighbours, so
            // filtering at the sprite's edge does not bleed magenta.
            int r = 0, g = 0, b = 0, count = 0;
            for (int ny = y - 1; ny <= y + 1; ++ny) {
                for (int nx = x - 1; nx <= x + 1; ++nx) {
                    if (nx < 0 || ny < 0 || nx >= image->w || ny >= image->h) continue;
                    const int n = getpixel(image, nx, ny);
                    if (n == mask) continue;
                    const Components c = Read(depth, n);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++count;
                }
            }
            const int average =
                count ? makeacol32(r / count, g / count, b / count, 0) : makeacol32(0, 0, 0, 0);
            putpixel(target, x, y, average);
        }
    }
    set_color_depth(oldDepth);
    if (target != image) destroy_bitmap(image);
    memoryBitmap = target;
    ownsMemoryBitmap = true;
    return FinishLoad(extraFlags);
}

bool Bitmap::FinishLoad(int extraFlags) {
    SelectDefaultPivot(memoryBitmap->w, memoryBitmap->h);
    HandleExtraFlags(extraFlags);
    SendToGPU();
    return IsValid();
}

void Bitmap::Load(int w, int h, int texW, int texH, float* data, unsigned format) {
    if (w <= 0 || h <= 0 || texW <= 0 || texH <= 0 || data == nullptr) FailAssertion();
    UnloadFromGPU();
    textureInfo = GlDriver::Get()->UploadTexture(data, OlTextureInfo(texW, texH, w, h, format, 0));
    if (!IsValid()) return;
    OwnTexture();
    Select();
    SetFilters();
}

std::vector<Bitmap*> Bitmap::LoadListOfBitmaps(std::string prefix, std::string extension,
                                               unsigned digits, int extraFlags) {
    std::vector<Bitmap*> bitmaps;
    // A run of digits longer than a file name can be is in no file name.
    if (digits > static_cast<unsigned>(NAME_MAX)) {
        OlError("LoadListOfBitmaps: " + ToString(digits) +
                " digits are more than a file name can hold! ( Prefix: " + prefix + " )");
        return bitmaps;
    }
    for (unsigned i = 1;; ++i) {
        const std::string number = std::to_string(i);
        const std::size_t zeros = number.size() < digits ? digits - number.size() : 0;
        const std::string name = prefix + std::string(zeros, '0') + number + "." + extension;
        // Asked where the load will look: relative names belong to the executable's folder.
        if (!exists(Setup::ToAbsolutePathname(name).c_str())) {
            if (i == 1) {
                OlError("LoadListOfBitmaps: No image files found! ( First filename to try was: " +
                        name + " )");
            }
            return bitmaps;
        }
        Bitmap* bitmap = new Bitmap();
        if (!bitmap->Load(name, extraFlags)) {
            delete bitmap;
            return bitmaps;
        }
        bitmaps.push_back(bitmap);
    }
}

// --- GPU life cycle ------------------------------------------------------------------------

void Bitmap::Destroy(bool removeFromRegistry) {
    UnloadFromGPU();
    ReleaseMemoryBitmap();
    ReleaseCollisionPoly();
    if (removeFromRegistry) OlGetCollection()->Remove(this);
}

OlLoadResult Bitmap::ExecuteQueuedCommands() {
    if (!IsLoadingQueued()) return LOAD_DONE;
    // Detached first: running it may queue a new command in its place.
    PendingBitmapLoad* command = pendingLoad;
    pendingLoad = nullptr;
    const OlLoadResult result = command->ExecuteLoading(*this);
    delete command;
    return result;
}

void Bitmap::UnloadToMemory() {
    if (!IsValid()) return;
    BITMAP* image = PictureFromParentMemory();
    if (image == nullptr) image = GetMemoryBitmap();
    if (image == nullptr) return;
    ReleaseMemoryBitmap();
    memoryBitmap = image;
    ownsMemoryBitmap = true;
    UnloadFromGPU();
}

void Bitmap::SendToGPU() {
    if (memoryBitmap == nullptr) {
        OlError("Cannot send the Bitmap to the graphics card without any memory bitmap content!");
        return;
    }
    UnloadFromGPU();
    textureInfo = GlDriver::Get()->UploadTexture(memoryBitmap, isOpaque);
    // A failed upload keeps the memory image, so a later SendToGPU can try again.
    if (!IsValid()) return;
    OwnTexture();
    Select();
    SetFilters();
    if (ownsMemoryBitmap && !Settings::MemoryBitmapsStored()) ReleaseMemoryBitmap();
}

void Bitmap::AddToCollection() { OlGetCollection()->Add(this); }

void Bitmap::OwnTexture() {
    sharesTexture = false;
    parent = nullptr;
}

// The registry sends bitmaps to memory in the order they were made, so a parent goes before
// the sub-bitmaps cut from it and takes the shared texture with it: their pictures are then
// only in the parent's memory image.
BITMAP* Bitmap::PictureFromParentMemory() const {
    if (!sharesTexture || parent == nullptr) return nullptr;
    // The bitmap that owns the shared texture; one that left the registry has been deleted
    // and is not looked at.
    const Bitmap* owner = this;
    while (owner->sharesTexture) {
        if (owner->parent == nullptr || !OlGetCollection()->Contains(owner->parent)) return nullptr;
        owner = owner->parent;
    }
    if (owner->textureInfo.textureIndex == textureInfo.textureIndex) return nullptr;
    const BITMAP* source = parent->memoryBitmap;
    if (source == nullptr || Width() <= 0 || Height() <= 0) return nullptr;
    BITMAP* image = create_bitmap_ex(32, Width(), Height());
    if (image == nullptr) return nullptr;
    clear_to_color(image, makeacol32(0, 0, 0, 0));
    blit(const_cast<BITMAP*>(source), image, areaX, areaY, 0, 0, Width(), Height());
    return image;
}

void Bitmap::UnloadFromGPU() {
    if (textureInfo.textureIndex == 0 || sharesTexture) return;
    const GLuint name = textureInfo.textureIndex;
    FrameBuffer::NotifyTextureDeleted(name);
    glDeleteTextures(1, &name);
    textureInfo.textureIndex = 0;
}

void Bitmap::ReleaseMemoryBitmap() {
    if (memoryBitmap != nullptr && ownsMemoryBitmap) destroy_bitmap(memoryBitmap);
    memoryBitmap = nullptr;
}

void Bitmap::SetFilters() const {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Without anti-aliasing the texture must still be complete: no mipmaps exist.
    const GLint filter = Settings::AntialiasingUsed() ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

void Bitmap::Select() const { glBindTexture(GL_TEXTURE_2D, textureInfo.textureIndex); }

void Bitmap::SelectDefaultPivot(int w, int h) {
    if (pivotIsAutomatic) pivot = Vec2D(static_cast<float>(w / 2), static_cast<float>(h / 2));
}

void Bitmap::SetDefaultPivot(float x, float y) {
    pivot = Vec2D(x, y);
    pivotIsAutomatic = false;
}

// --- read-back -----------------------------------------------------------------------------

BITMAP* Bitmap::GetMemoryBitmap() const { return GetMemoryBitmap(0, 0, Width(), Height()); }

// Reads the texture itself, so the render target never changes.
BITMAP* Bitmap::GetMemoryBitmap(int x, int y, int w, int h) const {
    if (!ClipToBounds(x, y, w, h, Width(), Height()) || !IsValid() ||
        textureInfo.GetBytesPerPixel() == 0) {
        return nullptr;
    }

    // Drawing into this bitmap may still wait in the back buffer of the emulation.
    if (Canvas::GetTarget() == BITMAP_TARGET) {
        if (FrameBuffer* backEnd = FrameBuffer::GetInstance()) backEnd->RefreshSurface();
    }

    const int texW = textureInfo.texWidth;
    const int texH = textureInfo.texHeight;
    const std::size_t rowBytes = static_cast<std::size_t>(texW) * OL_BYTES_PER_TEXTURE_PIXEL;
    std::vector<uint8_t> texels(rowBytes * static_cast<std::size_t>(texH), 0);
    GLint oldTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
    {
        const TightPixelStore packing;
        Select();
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTexture));

    BITMAP* image = create_bitmap_ex(32, w, h);
    if (image == nullptr) return nullptr;
    // The described image's corner in texels: its left column and its top row.
    const int left = static_cast<int>(std::lround(textureInfo.rect.x * texW));
    const float topEdge = textureInfo.rect.y + textureInfo.rect.h;
    const int top = static_cast<int>(std::lround(topEdge * texH)) - 1;
    for (int row = 0; row < h; ++row) {
        const int texRow = top - (y + row);
        for (int col = 0; col < w; ++col) {
            const int texCol = left + x + col;
            int pixel = makeacol32(0, 0, 0, 0);
            if (texRow >= 0 && texRow < texH && texCol >= 0 && texCol < texW) {
                const uint8_t* t = &texels[static_cast<std::size_t>(texRow) * rowBytes +
                                           static_cast<std::size_t>(texCol) * 4];
                pixel = makeacol32(t[0], t[1], t[2], t[3]);
            }
            _putpixel32(image, col, row, pixel);
        }
    }
    return image;
}

}  // namespace ol
