// Pixel transfer from the screen's back buffer into a bitmap's texture, and saving a bitmap
// to an image file.
#include "Bitmap.h"

#include <allegro.h>
#include <alleggl.h>
#include <GL/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Framebuffer.h"
#include "Setup.h"
#include "TightPixelStore.h"

namespace ol {

namespace {

constexpr GLenum kFramebuffer = 0x8D40;          // GL_FRAMEBUFFER_EXT
constexpr GLenum kFramebufferBinding = 0x8CA6;   // GL_FRAMEBUFFER_BINDING_EXT
constexpr GLenum kFramebufferComplete = 0x8CD5;  // GL_FRAMEBUFFER_COMPLETE_EXT
constexpr GLenum kColorAttachment0 = 0x8CE0;     // GL_COLOR_ATTACHMENT0_EXT

// The framebuffer-object entry points, looked up once.
struct FramebufferFunctions {
    void (*gen)(GLsizei, GLuint*) = nullptr;
    void (*bind)(GLenum, GLuint) = nullptr;
    void (*attachTexture)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    GLenum (*status)(GLenum) = nullptr;
    void (*remove)(GLsizei, const GLuint*) = nullptr;

    bool Found() const { return gen && bind && attachTexture && status && remove; }
};

template <typename Fn>
void LookUp(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(allegro_gl_get_proc_address(name));
}

const FramebufferFunctions& Framebuffers() {
    static const FramebufferFunctions functions = [] {
        FramebufferFunctions f;
        LookUp(f.gen, "glGenFramebuffersEXT");
        LookUp(f.bind, "glBindFramebufferEXT");
        LookUp(f.attachTexture, "glFramebufferTexture2DEXT");
        LookUp(f.status, "glCheckFramebufferStatusEXT");
        LookUp(f.remove, "glDeleteFramebuffersEXT");
        return f;
    }();
    return functions;
}

GLuint BoundFramebuffer() {
    GLint bound = 0;
    glGetIntegerv(kFramebufferBinding, &bound);
    return static_cast<GLuint>(bound);
}

// While a bitmap is the render target through a framebuffer object, the back buffer cannot
// be read: the window's framebuffer is bound for the copy and the object again afterwards.
// Without framebuffer objects in use there is nothing to do (nor to ask OpenGL).
class WindowFramebufferForReading {
public:
    explicit WindowFramebufferForReading(bool objectsInUse) {
        if (!objectsInUse) return;
        const GLuint bound = BoundFramebuffer();
        if (bound == 0 || Framebuffers().bind == nullptr) return;
        previous = bound;
        Framebuffers().bind(kFramebuffer, 0);
    }
    ~WindowFramebufferForReading() {
        if (previous != 0) Framebuffers().bind(kFramebuffer, previous);
    }
    WindowFramebufferForReading(const WindowFramebufferForReading&) = delete;
    WindowFramebufferForReading& operator=(const WindowFramebufferForReading&) = delete;

private:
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

// A framebuffer object drawing into one texture, bound while it lives; the framebuffer bound
// before comes back afterwards.
class TextureFramebuffer {
public:
    explicit TextureFramebuffer(GLuint texture) : previous(BoundFramebuffer()) {
        const FramebufferFunctions& fbo = Framebuffers();
        fbo.gen(1, &name);
        fbo.bind(kFramebuffer, name);
        fbo.attachTexture(kFramebuffer, kColorAttachment0, GL_TEXTURE_2D, texture, 0);
    }
    ~TextureFramebuffer() {
        Framebuffers().bind(kFramebuffer, previous);
        Framebuffers().remove(1, &name);
    }
    bool Complete() const { return Framebuffers().status(kFramebuffer) == kFramebufferComplete; }
    TextureFramebuffer(const TextureFramebuffer&) = delete;
    TextureFramebuffer& operator=(const TextureFramebuffer&) = delete;

private:
    GLuint previous;
    GLuint name = 0;
};

// What a scissored clear changes: the colour mask, the clear colour and the scissor.
class ClearStateGuard {
public:
    ClearStateGuard() {
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        scissorOn = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    }
    ~ClearStateGuard() {
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        if (scissorOn) {
            glEnable(GL_SCISSOR_TEST);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }
    ClearStateGuard(const ClearStateGuard&) = delete;
    ClearStateGuard& operator=(const ClearStateGuard&) = delete;

private:
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLfloat clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLboolean scissorOn = GL_FALSE;
    GLint scissorBox[4] = {0, 0, 0, 0};
};

// The back buffer's alpha is whatever the layer last wrote there (usually nothing, as the
// colour mask keeps it off), so a copy of it is made opaque in the texture afterwards: a clear
// that writes alpha only, through a framebuffer object on the texture, leaves the copied
// colours exactly as they are. False when no framebuffer object can be made.
bool MakeOpaqueOnTheCard(GLuint texture, int x, int y, int w, int h) {
    if (!Framebuffers().Found()) return false;
    const ClearStateGuard clearState;
    const TextureFramebuffer target(texture);
    if (!target.Complete()) return false;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

// The same through memory, for drivers without framebuffer objects: the block is read, made
// opaque and written into the bound texture at (toX, toY).
void CopyOpaqueThroughMemory(int x, int y, int w, int h, int toX, int toY) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    const TightPixelStore packing;  // RGBA rows: four-byte alignment is tight
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    glTexSubImage2D(GL_TEXTURE_2D, 0, toX, toY, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

// The back-buffer emulation stands in for drivers without framebuffer objects; under it the
// copy takes the road such a driver needs, so that road is used (and tested) too.
bool FramebufferObjectsInUse() {
    return dynamic_cast<OlFramebufferObjExt*>(FrameBuffer::GetInstance()) != nullptr;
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
    const int imageLeft = static_cast<int>(std::lround(textureInfo.rect.x * textureInfo.texWidth));
    const int imageBottom = static_cast<int>(std::lround(textureInfo.rect.y * textureInfo.texHeight));
    // A block clipped at the screen's left or bottom edge lands where its pixels belong in the
    // image, not at the image's corner. The clipped block lies inside the requested area, so
    // these differences are at most the image's size.
    const int offsetX = imageLeft + static_cast<int>(std::int64_t{x} - requestedX);
    const int offsetY =
        imageBottom + Height() - static_cast<int>(std::int64_t{y} - requestedY + h);
    const int screenRow = screenH - y - h;

    const bool objectsInUse = FramebufferObjectsInUse();
    Select();
    const WindowFramebufferForReading window(objectsInUse);
    const ReadBufferGuard readBuffer(GL_BACK);
    if (objectsInUse) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, x, screenRow, w, h);
        if (MakeOpaqueOnTheCard(textureInfo.textureIndex, offsetX, offsetY, w, h)) return;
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
