// Pixel transfer from the screen's back buffer into a bitmap's texture, and saving a bitmap
// to an image file.
#include "Bitmap.h"

#include <allegro.h>
#include <alleggl.h>
#include <GL/gl.h>

#include <cmath>

#include "Setup.h"

namespace ol {

namespace {

constexpr GLenum kFramebuffer = 0x8D40;         // GL_FRAMEBUFFER_EXT
constexpr GLenum kFramebufferBinding = 0x8CA6;  // GL_FRAMEBUFFER_BINDING_EXT

using BindFramebufferFn = void (*)(GLenum, GLuint);

// While a bitmap is the render target through a framebuffer object, the back buffer cannot
// be read: the window's framebuffer is bound for the copy and the object again afterwards.
class WindowFramebufferForReading {
public:
    WindowFramebufferForReading() {
        GLint bound = 0;
        glGetIntegerv(kFramebufferBinding, &bound);
        if (bound == 0) return;
        bind = reinterpret_cast<BindFramebufferFn>(allegro_gl_get_proc_address("glBindFramebufferEXT"));
        if (bind == nullptr) return;
        previous = static_cast<GLuint>(bound);
        bind(kFramebuffer, 0);
    }
    ~WindowFramebufferForReading() {
        if (previous != 0) bind(kFramebuffer, previous);
    }
    WindowFramebufferForReading(const WindowFramebufferForReading&) = delete;
    WindowFramebufferForReading& operator=(const WindowFramebufferForReading&) = delete;

private:
    BindFramebufferFn bind = nullptr;
    GLuint previous = 0;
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

}  // namespace

void Bitmap::CopyFromScreen(int x, int y) {
    const int screenW = Setup::GetWindowWidth();
    const int screenH = Setup::GetWindowHeight();
    const int requestedX = x;
    const int requestedY = y;
    int w = Width();
    int h = Height();
    ClipToBounds(x, y, w, h, screenW, screenH);
    // Nothing of the area on screen, or no texture to copy into: OpenGL would only raise an
    // error (or fill whatever texture happens to be bound).
    if (!IsValid() || w <= 0 || h <= 0) return;

    // The image's bottom-left texel; a part of a larger image has its own.
    const int imageLeft = static_cast<int>(std::lround(textureInfo.rect.x * textureInfo.texWidth));
    const int imageBottom = static_cast<int>(std::lround(textureInfo.rect.y * textureInfo.texHeight));
    // A block clipped at the screen's left or bottom edge lands where its pixels belong in the
    // image, not at the image's corner.
    const int offsetX = imageLeft + (x - requestedX);
    const int offsetY = imageBottom + Height() - ((y - requestedY) + h);

    Select();
    WindowFramebufferForReading window;
    ReadBufferGuard readBuffer(GL_BACK);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, x, screenH - y - h, w, h);
}

void Bitmap::Save(const char* filename) const {
    if (filename == nullptr) return;
    BITMAP* image = GetMemoryBitmap();
    if (image == nullptr) return;
    save_bitmap(filename, image, nullptr);
    destroy_bitmap(image);
}

}  // namespace ol
