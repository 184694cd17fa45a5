// Pixel transfer from the screen's back buffer into a bitmap's texture, and saving a bitmap
// to an image file.
#include "Bitmap.h"

#include <allegro.h>
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Framebuffer.h"
#include "Setup.h"
#include "TightPixelStore.h"

namespace ol {

namespace {

// While a bitmap is the render target through a framebuffer object, the back buffer cannot
// be read: the window's framebuffer is bound for the copy and the object again afterwards.
// Without framebuffer objects in use there is nothing to do (nor to ask OpenGL).
class WindowFramebufferForReading {
public:
    explicit WindowFramebufferForReading(const OlFramebufferObjExt* objects) : objects(objects) {
        if (objects == nullptr) return;
        previous = OlFramebufferObjExt::BoundFramebuffer();
        if (previous != 0) objects->Bind(0);
    }
    ~WindowFramebufferForReading() {
        if (previous != 0) objects->Bind(previous);
    }
    WindowFramebufferForReading(const WindowFramebufferForReading&) = delete;
    WindowFramebufferForReading& operator=(const WindowFramebufferForReading&) = delete;

private:
    const OlFramebufferObjExt* objects;
    unsigned previous = 0;
};

class ReadBufferGuard {
public:
    explicit ReadBufferGuard(GLenum buffer) {
        glGetIntegerv(GL_READ_BUFFER, &previous);
        glReadBuffer(buffer);
    }
    ~ReadBufferGuard() { glReadBuffer(static_cast<GLenum>(previous)); }
    ReadBufferGuard(const ReadBufferGuard&) = delete;
    ReadBufferGuard& operator=(const ReadBufferGuard&) = delete;

private:
    GLint previous = GL_BACK;
};

// The back buffer's alpha is whatever the layer last wrote there (usually nothing, as the
// colour mask keeps it off), so a copy of it is made opaque in the texture. Without framebuffer
// objects this is done through memory: the block is read, made opaque and written into the
// bound texture at (toX, toY).
void CopyOpaqueThroughMemory(int x, int y, int w, int h, int toX, int toY) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    const TightPixelStore packing;  // RGBA rows: four-byte alignment is tight
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    glTexSubImage2D(GL_TEXTURE_2D, 0, toX, toY, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

// The framebuffer-object back end when it is the one in use. The back-buffer emulation stands
// in for drivers without framebuffer objects; under it the copy takes the road such a driver
// needs, so that road is used (and tested) too.
const OlFramebufferObjExt* FramebufferObjectsInUse() {
    return dynamic_cast<const OlFramebufferObjExt*>(FrameBuffer::GetInstance());
}

}  // namespace

void Bitmap::CopyFromScreen(int x, int y) {
    const int screenW = Setup::GetWindowWidth();
    const int screenH = Setup::GetWindowHeight();
    const int requestedX = x;
    const int requestedY = y;
    int w = Width();
    int h = Height();
    // Nothing of the area on screen, or no texture to copy into: OpenGL would only raise an
    // error (or fill whatever texture happens to be bound).
    if (!ClipToBounds(x, y, w, h, screenW, screenH) || !IsValid()) return;

    // The image's bottom-left texel; a part of a larger image has its own.
    const int imageLeft = textureInfo.ImageLeftTexel();
    const int imageBottom = textureInfo.ImageBottomTexel();
    // A block clipped at the screen's left or bottom edge lands where its pixels belong in the
    // image, not at the image's corner. The clipped block lies inside the requested area, so
    // these differences are at most the image's size.
    const int offsetX = imageLeft + static_cast<int>(std::int64_t{x} - requestedX);
    const int offsetY =
        imageBottom + Height() - static_cast<int>(std::int64_t{y} - requestedY + h);
    const int screenRow = screenH - y - h;

    const OlFramebufferObjExt* const objects = FramebufferObjectsInUse();
    Select();
    const WindowFramebufferForReading window(objects);
    const ReadBufferGuard readBuffer(GL_BACK);
    if (objects != nullptr) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, x, screenRow, w, h);
        if (objects->MakeOpaque(textureInfo.textureIndex, offsetX, offsetY, w, h)) return;
    }
    CopyOpaqueThroughMemory(x, screenRow, w, h, offsetX, offsetY);
}

void Bitmap::Save(const char* filename) const {
    if (filename == nullptr) return;
    BITMAP* image = GetMemoryBitmap();
    if (image == nullptr) return;
    save_bitmap(filename, image, nullptr);
    destroy_bitmap(image);
}

}  // namespace ol
