#pragma once
// The platform behind program and screen set-up and texture upload.
#include <string>

struct BITMAP;

namespace ol {

struct OlTextureInfo;

class GlDriver {
public:
    virtual bool SetupProgram(bool keyboard, bool mouse, bool timer) = 0;
    // The sixth argument has no effect.
    virtual bool SetupScreen(int width, int height, bool fullscreen, int colorDepth, int zDepth,
                             int sixth) = 0;
    virtual OlTextureInfo UploadTexture(BITMAP* bitmap, bool isSolid) = 0;
    virtual OlTextureInfo UploadTexture(float* data, OlTextureInfo textureInfo) = 0;

    // A null driver is refused with an error line; the active driver stays.
    static void Set(GlDriver* driver);
    static GlDriver* Get() { return activeDriver; }

    // Whether OpenGL's extension string lists name (spelled so). Logs a missing extension.
    static bool IsExtensionAlvailable(std::string name);

    static const std::string TEXTURE_NOT_POWER_OF_TWO_EXT;

protected:
    // Statics only hold pointers to drivers; nothing deletes one through this type.
    ~GlDriver() = default;

private:
    static GlDriver* activeDriver;
};

class AllegroGLDriver : public GlDriver {
public:
    bool SetupProgram(bool keyboard, bool mouse, bool timer) override;
    bool SetupScreen(int width, int height, bool fullscreen, int colorDepth, int zDepth,
                     int sixth) override;
    // Defined with the texture description.
    OlTextureInfo UploadTexture(BITMAP* bitmap, bool isSolid) override;
    OlTextureInfo UploadTexture(float* data, OlTextureInfo textureInfo) override;
};

// Whether a blank-separated extension list holds name exactly; empty names never match.
bool ExtensionListContains(const char* extensions, const std::string& name);

}  // namespace ol
