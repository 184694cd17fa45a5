#pragma once
// Render-to-texture back ends: drawing into a bitmap's texture, either straight through a
// framebuffer object or by drawing into the back buffer and copying the result.
#include <map>
#include <vector>

#include "TextureInfo.h"

// X11's headers (pulled in by AllegroGL) define DestroyAll as a close-down mode constant.
#ifdef DestroyAll
#undef DestroyAll
#endif

namespace ol {

class FrameBuffer {
public:
    // The back end's name for the log.
    virtual const char* GetName() const = 0;
    // Prepares the back end; false means it cannot be used here.
    virtual bool Initialize() = 0;
    // From now on drawing goes into the given texture. The description is copied.
    virtual void BindToTexture(const OlTextureInfo& texture) = 0;
    // Drawing goes to the screen again.
    virtual void Release() = 0;
    // Forgets what the back end keeps for the given texture.
    virtual void Destroy(OlTextureInfo& texture) = 0;
    // Forgets what it keeps for all textures.
    virtual void DestroyAll() = 0;
    // Makes sure what was drawn is in the texture.
    virtual void RefreshSurface() = 0;
    // The number of window rows against which a clip rectangle's rows are counted while the
    // bound texture is the target: the scissor's y for a clip (x, y, w, h) given in image
    // pixels is ClipBaseHeight() - y - h.
    virtual int ClipBaseHeight() const = 0;
    // The column of the target's pixels where the bound image's left edge lies: the scissor's
    // x for that clip is ClipBaseX() + x. Not 0 for a part of a larger image.
    virtual int ClipBaseX() const = 0;

    // The chosen back end; chooses one at the first call with an OpenGL context. Null
    // before that, or when no candidate works.
    static FrameBuffer* GetInstance();
    // Appends a candidate; a null pointer is refused with an error line.
    static void Register(FrameBuffer* candidate);
    // Chooses the first candidate that initialises and logs its name.
    static void InitFramebuf();
    // Makes the first choice skip the framebuffer-object back end (for tests of the
    // emulation on systems that offer the extension). No effect once a back end is chosen.
    static void ForceEmulation(bool force) { emulationForced = force; }

    // A texture's name is about to be deleted: whatever a back end keeps for it must go, so
    // that a texture made later under the same name starts clean. Cheap when no back end
    // exists.
    static void NotifyTextureDeleted(unsigned textureIndex);
    // The same for one back end; silent.
    virtual void TextureDeleted(unsigned textureIndex) = 0;

protected:
    // Back ends are made once and never deleted.
    ~FrameBuffer() = default;

private:
    // Never destroyed, like the back ends it lists: they live until the process ends.
    static std::vector<FrameBuffer*>& possibleFramebufs;
    static FrameBuffer* frameBuffer;
    static bool emulationForced;
};

// Draws straight into the texture through "GL_EXT_framebuffer_object".
class OlFramebufferObjExt : public FrameBuffer {
public:
    const char* GetName() const override { return "GL_EXT_framebuffer_object"; }
    bool Initialize() override;
    void BindToTexture(const OlTextureInfo& texture) override;
    void Release() override;
    void Destroy(OlTextureInfo& texture) override;
    void DestroyAll() override;
    void RefreshSurface() override;
    int ClipBaseHeight() const override;
    int ClipBaseX() const override;

    // Deletes the framebuffer object made for the texture name, if any.
    void TextureDeleted(unsigned textureIndex) override;
    // The framebuffer object made for a texture name, or 0.
    unsigned FramebufferOf(unsigned textureIndex) const;

    // The framebuffer bound now (0: the window's), and binding one.
    static unsigned BoundFramebuffer();
    void Bind(unsigned framebuffer) const;
    // Makes the block (x, y, w, h) of a texture's texels opaque and leaves their colours as
    // they are: a clear that writes alpha only, through a framebuffer object of its own on the
    // texture. Whatever it changes comes back. False when no complete one can be made.
    bool MakeOpaque(unsigned textureIndex, int x, int y, int w, int h) const;

private:
    using GenFramebuffersFn = void (*)(int, unsigned*);
    using FramebufferTexture2DFn = void (*)(unsigned, unsigned, unsigned, unsigned, int);
    using BindFramebufferFn = void (*)(unsigned, unsigned);
    using DeleteFramebuffersFn = void (*)(int, const unsigned*);
    using CheckFramebufferStatusFn = unsigned (*)(unsigned);

    GenFramebuffersFn genFramebuffers = nullptr;
    FramebufferTexture2DFn framebufferTexture2D = nullptr;
    BindFramebufferFn bindFramebuffer = nullptr;
    DeleteFramebuffersFn deleteFramebuffers = nullptr;
    CheckFramebufferStatusFn checkFramebufferStatus = nullptr;
    std::map<unsigned, unsigned> framebufferOfTexture;
    // A copy: the bitmap that lent the description may die while it is bound.
    OlTextureInfo boundTexture;
    bool bound = false;
};

// "Framebuffer emulation": draws into the back buffer and copies the image area into the
// texture at every refresh.
class BackbufFramebuf : public FrameBuffer {
public:
    const char* GetName() const override { return "Framebuffer emulation"; }
    bool Initialize() override { return true; }
    void BindToTexture(const OlTextureInfo& texture) override;
    void Release() override;
    void Destroy(OlTextureInfo& texture) override;
    void DestroyAll() override {}
    void RefreshSurface() override;
    int ClipBaseHeight() const override;
    int ClipBaseX() const override { return 0; }

    // Unbinds when the texture being deleted is the bound one.
    void TextureDeleted(unsigned textureIndex) override;

private:
    OlTextureInfo boundTexture;
    bool bound = false;
};

}  // namespace ol
