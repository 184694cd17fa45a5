#include "Framebuffer.h"

#include <allegro.h>
#include <alleggl.h>

#include <algorithm>

#include "Canvas.h"
#include "GlDriver.h"
#include "Log.h"
#include "Setup.h"

#ifdef DestroyAll
#undef DestroyAll
#endif

namespace ol {

std::vector<FrameBuffer*>& FrameBuffer::possibleFramebufs = *new std::vector<FrameBuffer*>;
FrameBuffer* FrameBuffer::frameBuffer = nullptr;
bool FrameBuffer::emulationForced = false;

namespace {

constexpr GLenum kFramebuffer = 0x8D40;          // GL_FRAMEBUFFER_EXT
constexpr GLenum kColorAttachment0 = 0x8CE0;     // GL_COLOR_ATTACHMENT0_EXT
constexpr GLenum kFramebufferBinding = 0x8CA6;   // GL_FRAMEBUFFER_BINDING_EXT
constexpr GLenum kFramebufferComplete = 0x8CD5;  // GL_FRAMEBUFFER_COMPLETE_EXT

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

// Restores what drawing a texture's old picture into the back buffer changes.
class CopyInState {
public:
    CopyInState() {
        glGetFloatv(GL_CURRENT_COLOR, color_);
        texturing_ = glIsEnabled(GL_TEXTURE_2D);
        blending_ = glIsEnabled(GL_BLEND);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glPushMatrix();
        glLoadIdentity();
    }
    ~CopyInState() {
        glPopMatrix();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
        if (blending_) glEnable(GL_BLEND);
        if (!texturing_) glDisable(GL_TEXTURE_2D);
        glColor4fv(color_);
    }
    CopyInState(const CopyInState&) = delete;
    CopyInState& operator=(const CopyInState&) = delete;

private:
    GLfloat color_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLboolean texturing_ = GL_FALSE;
    GLboolean blending_ = GL_FALSE;
    GLint texture_ = 0;
};

// Restores the read buffer after a copy from the back buffer.
class ReadBufferGuard {
public:
    ReadBufferGuard() { glGetIntegerv(GL_READ_BUFFER, &old_); }
    ~ReadBufferGuard() { glReadBuffer(static_cast<GLenum>(old_)); }
    ReadBufferGuard(const ReadBufferGuard&) = delete;
    ReadBufferGuard& operator=(const ReadBufferGuard&) = delete;

private:
    GLint old_ = GL_BACK;
};

}  // namespace

// --- FrameBuffer ---------------------------------------------------------------------------

FrameBuffer* FrameBuffer::GetInstance() {
    if (frameBuffer == nullptr) {
        // Without OpenGL no candidate can tell whether it works here, and the choice is
        // final: it waits until a context exists.
        if (!OlHasOpenGLContext()) return nullptr;
        InitFramebuf();
    }
    return frameBuffer;
}

void FrameBuffer::Register(FrameBuffer* candidate) {
    if (candidate == nullptr) {
        OlError("Tried to register a null FrameBuffer!");
        return;
    }
    possibleFramebufs.push_back(candidate);
}

void FrameBuffer::InitFramebuf() {
    // The candidates are made once; a second choice walks the same ones again.
    if (possibleFramebufs.empty()) {
        if (!emulationForced) Register(new OlFramebufferObjExt);
        Register(new BackbufFramebuf);
    }
    for (FrameBuffer* candidate : possibleFramebufs) {
        if (candidate->Initialize()) {
            frameBuffer = candidate;
            OlLog(std::string("Used framebuffer: ") + candidate->GetName(), true);
            return;
        }
    }
    OlError("Couldn't retrieve a possible framebuffer!");
}

void FrameBuffer::NotifyTextureDeleted(unsigned textureIndex) {
    if (frameBuffer != nullptr && textureIndex != 0) frameBuffer->TextureDeleted(textureIndex);
}

// --- Framebuffer objects -------------------------------------------------------------------

bool OlFramebufferObjExt::Initialize() {
    if (!GlDriver::IsExtensionAlvailable("GL_EXT_framebuffer_object")) return false;
    genFramebuffers = reinterpret_cast<GenFramebuffersFn>(
        allegro_gl_get_proc_address("glGenFramebuffersEXT"));
    framebufferTexture2D = reinterpret_cast<FramebufferTexture2DFn>(
        allegro_gl_get_proc_address("glFramebufferTexture2DEXT"));
    bindFramebuffer = reinterpret_cast<BindFramebufferFn>(
        allegro_gl_get_proc_address("glBindFramebufferEXT"));
    deleteFramebuffers = reinterpret_cast<DeleteFramebuffersFn>(
        allegro_gl_get_proc_address("glDeleteFramebuffersEXT"));
    checkFramebufferStatus = reinterpret_cast<CheckFramebufferStatusFn>(
        allegro_gl_get_proc_address("glCheckFramebufferStatusEXT"));
    if (!genFramebuffers || !framebufferTexture2D || !bindFramebuffer || !deleteFramebuffers ||
        !checkFramebufferStatus) {
        OlError("GL_EXT_framebuffer_object functions couldn't be loaded!");
        return false;
    }
    return true;
}

void OlFramebufferObjExt::BindToTexture(const OlTextureInfo& texture) {
    if (bound) Release();
    if (texture.textureIndex == 0 || texture.texWidth <= 0 || texture.texHeight <= 0) {
        OlError("Can't render into a bitmap without a texture!");
        return;
    }
    const auto found = framebufferOfTexture.find(texture.textureIndex);
    if (found != framebufferOfTexture.end()) {
        bindFramebuffer(kFramebuffer, found->second);
    } else {
        GLuint fbo = 0;
        genFramebuffers(1, &fbo);
        bindFramebuffer(kFramebuffer, fbo);
        framebufferTexture2D(kFramebuffer, kColorAttachment0, GL_TEXTURE_2D,
                             texture.textureIndex, 0);
        framebufferOfTexture[texture.textureIndex] = fbo;
    }
    // The viewport's top-left corner on the image's: a part of a larger image is drawn into
    // its own place in the shared texture.
    glViewport(texture.ImageLeftTexel(), texture.ImageBottomTexel() + texture.imgHeight - texture.texHeight,
               texture.texWidth, texture.texHeight);
    glPushMatrix();
    glScalef(static_cast<float>(texture.imgWidth) / texture.texWidth,
             static_cast<float>(texture.imgHeight) / texture.texHeight, 1.0f);
    boundTexture = texture;
    bound = true;
    // The back buffer's clip belongs to the window, and its write mode leaves alpha alone;
    // a bitmap target is drawn whole, in colour and alpha, as the emulation draws it.
    Canvas::DisableClipping();
    Canvas::SetPixelWriteMode(WRITE_COLOR_AND_ALPHA);
}

void OlFramebufferObjExt::Release() {
    if (!bound) return;
    glViewport(0, 0, Setup::GetWindowWidth(), Setup::GetWindowHeight());
    glPopMatrix();
    glFlush();
    glFinish();
    bindFramebuffer(kFramebuffer, 0);
    boundTexture = OlTextureInfo();
    bound = false;
}

void OlFramebufferObjExt::RefreshSurface() {
    glFlush();
    glFinish();
}

void OlFramebufferObjExt::Destroy(OlTextureInfo& texture) {
    const auto found = framebufferOfTexture.find(texture.textureIndex);
    if (found == framebufferOfTexture.end()) {
        OlError("No framebuffer exists for the specified texture ID!");
        return;
    }
    if (bound && boundTexture.textureIndex == texture.textureIndex) Release();
    const GLuint fbo = found->second;
    deleteFramebuffers(1, &fbo);
    framebufferOfTexture.erase(found);
    OlLog("Framebuffer destroyed: " + ToString(fbo), true);
}

void OlFramebufferObjExt::DestroyAll() {
    if (bound) Release();
    for (const auto& entry : framebufferOfTexture) deleteFramebuffers(1, &entry.second);
    framebufferOfTexture.clear();
}

void OlFramebufferObjExt::TextureDeleted(unsigned textureIndex) {
    const auto found = framebufferOfTexture.find(textureIndex);
    if (found == framebufferOfTexture.end()) return;
    if (bound && boundTexture.textureIndex == textureIndex) Release();
    deleteFramebuffers(1, &found->second);
    framebufferOfTexture.erase(found);
}

unsigned OlFramebufferObjExt::FramebufferOf(unsigned textureIndex) const {
    const auto found = framebufferOfTexture.find(textureIndex);
    return found == framebufferOfTexture.end() ? 0u : found->second;
}

unsigned OlFramebufferObjExt::BoundFramebuffer() {
    GLint bound = 0;
    glGetIntegerv(kFramebufferBinding, &bound);
    return static_cast<unsigned>(bound);
}

void OlFramebufferObjExt::Bind(unsigned framebuffer) const { bindFramebuffer(kFramebuffer, framebuffer); }

bool OlFramebufferObjExt::MakeOpaque(unsigned textureIndex, int x, int y, int w, int h) const {
    const ClearStateGuard clearState;
    const unsigned previous = BoundFramebuffer();
    unsigned fbo = 0;
    genFramebuffers(1, &fbo);
    bindFramebuffer(kFramebuffer, fbo);
    framebufferTexture2D(kFramebuffer, kColorAttachment0, GL_TEXTURE_2D, textureIndex, 0);
    const bool complete = checkFramebufferStatus(kFramebuffer) == kFramebufferComplete;
    if (complete) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    bindFramebuffer(kFramebuffer, previous);
    deleteFramebuffers(1, &fbo);
    return complete;
}

// The framebuffer's rows are the texture's rows; the image's top row lies above its bottom.
int OlFramebufferObjExt::ClipBaseHeight() const {
    return boundTexture.ImageBottomTexel() + boundTexture.imgHeight;
}

int OlFramebufferObjExt::ClipBaseX() const { return boundTexture.ImageLeftTexel(); }

// --- Back-buffer emulation -----------------------------------------------------------------

void BackbufFramebuf::BindToTexture(const OlTextureInfo& texture) {
    boundTexture = texture;
    bound = true;
    Canvas::DisableClipping();
    const int screenW = Setup::GetWindowWidth();
    const int screenH = Setup::GetWindowHeight();
    if (texture.imgWidth < screenW || texture.imgHeight < screenH) {
        Canvas::SetClipping(0, 0, texture.imgWidth, texture.imgHeight);
        // The image is drawn at the top of the window, so the scissor's rows are counted
        // against the window's height, not the image's.
        glScissor(0, screenH - texture.imgHeight, texture.imgWidth, texture.imgHeight);
    }
    Canvas::SetPixelWriteMode(WRITE_COLOR_AND_ALPHA);
    glDrawBuffer(GL_BACK);
    if (texture.textureIndex == 0) return;

    // Drawing continues on top of the texture's current picture: put it back exactly, texel
    // for pixel, whatever colour, blender, texturing or transform is current.
    const CopyInState restore;
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, texture.textureIndex);
    texture.OutputTexturedQuad(0.0f, 0.0f, static_cast<float>(texture.imgWidth),
                               static_cast<float>(texture.imgHeight));
}

void BackbufFramebuf::RefreshSurface() {
    OlLog("Refreshing a surface", true);
    if (!bound) {
        OlError("No bound texture for BackbufFramebuf!");
        return;
    }
    if (boundTexture.textureIndex == 0) return;
    const int screenH = Setup::GetWindowHeight();
    // Only what fits in the window can be copied: the image's top-left part.
    const int w = std::min(boundTexture.imgWidth, Setup::GetWindowWidth());
    const int h = std::min(boundTexture.imgHeight, screenH);
    if (w <= 0 || h <= 0) return;

    const ReadBufferGuard readBuffer;
    glReadBuffer(GL_BACK);
    glFlush();
    glFinish();
    glBindTexture(GL_TEXTURE_2D, boundTexture.textureIndex);
    // Window rows count from the bottom: the image's h rows at the top of the window start
    // at row screenH - h, and land on the image's own top rows in the texture (a part of a
    // larger image has its own place there).
    const int top = boundTexture.ImageBottomTexel() + boundTexture.imgHeight;
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, boundTexture.ImageLeftTexel(), top - h, 0, screenH - h, w, h);
}

void BackbufFramebuf::Release() {
    OlLog("Releasing a surface", true);
    boundTexture = OlTextureInfo();
    bound = false;
    Canvas::DisableClipping();
}

void BackbufFramebuf::Destroy(OlTextureInfo& texture) {
    if (bound && boundTexture.textureIndex == texture.textureIndex) Release();
}

void BackbufFramebuf::TextureDeleted(unsigned textureIndex) {
    // Nothing is kept per texture; the bound copy just must not refer to a dead name.
    if (bound && boundTexture.textureIndex == textureIndex) boundTexture.textureIndex = 0;
}

int BackbufFramebuf::ClipBaseHeight() const { return Setup::GetWindowHeight(); }

}  // namespace ol
