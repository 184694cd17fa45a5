// The OpenGL driver's two uploads: an Allegro memory image or a block of float colours
// becomes a texture, described by an OlTextureInfo.
#include <allegro.h>
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "GlDriver.h"
#include "Log.h"
#include "TightPixelStore.h"
#include "TextureInfo.h"

namespace ol {

namespace {

bool forcePowerOfTwo = false;

std::string SizeText(int w, int h) { return ToString(w) + " x " + ToString(h); }

// Refuses what OpenGL cannot take before anything is allocated; an error line names the size.
bool CheckTextureSize(int texW, int texH) {
    if (texW <= 0 || texH <= 0) {
        OlError("Can't make a texture of " + SizeText(texW, texH) + " texels");
        return false;
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (texW > largest || texH > largest) {
        OlError("Texture of " + SizeText(texW, texH) +
                " texels is larger than OpenGL allows (" + ToString(largest) + ")");
        return false;
    }
    return true;
}

// Earlier errors belong to someone else; they must not be taken for this upload's.
void DrainGlErrors() {
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The calls every upload makes; returns the new texture's name, or 0 (with an error line)
// when OpenGL refused the image.
GLuint MakeTexture(int texW, int texH, GLenum type, const void* pixels) {
    DrainGlErrors();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLfloat>(GL_LINEAR_MIPMAP_NEAREST));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    {
        const TightPixelStore unpacking;
        glTexImage2D(GL_TEXTURE_2D, 0, 4, texW, texH, 0, GL_RGBA, type, pixels);
    }
    const GLenum error = glGetError();
    if (name == 0 || error != GL_NO_ERROR) {
        if (name != 0) glDeleteTextures(1, &name);
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(error));
        OlError("Couldn't upload a texture of " + SizeText(texW, texH) +
                " texels (OpenGL error " + code + ")");
        return 0;
    }
    return name;
}

// Appends the four bytes of an Allegro pixel value read from an image of the given depth.
inline void PutTexel(uint8_t* texel, int depth, int pixel) {
    if (pixel == -1) {
        // What getpixel answers outside the image: every byte set.
        texel[0] = texel[1] = texel[2] = texel[3] = 255;
        return;
    }
    texel[0] = static_cast<uint8_t>(getr_depth(depth, pixel));
    texel[1] = static_cast<uint8_t>(getg_depth(depth, pixel));
    texel[2] = static_cast<uint8_t>(getb_depth(depth, pixel));
    texel[3] = static_cast<uint8_t>(depth == 32 ? geta32(pixel) : 255);
}

}  // namespace

void OlForcePowerOfTwoTextures(bool force) { forcePowerOfTwo = force; }

bool OlHasOpenGLContext() { return glGetString(GL_VERSION) != nullptr; }

bool OlCanMakeTexture(int texW, int texH) {
    if (!OlHasOpenGLContext()) {
        OlError("Can't make a texture without an OpenGL context");
        return false;
    }
    return CheckTextureSize(texW, texH);
}

bool OlNonPowerOfTwoTexturesUsed() {
    if (forcePowerOfTwo) return false;
    return GlDriver::IsExtensionAlvailable(GlDriver::TEXTURE_NOT_POWER_OF_TWO_EXT);
}

// The solid flag has no effect: every texture gets four components.
OlTextureInfo AllegroGLDriver::UploadTexture(BITMAP* image, bool /*isSolid*/) {
    if (image == nullptr) {
        OlError("Can't make a texture without an image");
        return OlTextureInfo();
    }
    if (!OlHasOpenGLContext()) {
        OlError("Can't make a texture without an OpenGL context");
        return OlTextureInfo();
    }
    const int w = image->w;
    const int h = image->h;
    if (!CheckTextureSize(w, h)) return OlTextureInfo();
    const bool ownSize = OlNonPowerOfTwoTexturesUsed();
    const int texW = ownSize ? w : ToNextPowOfTwo(w);
    const int texH = ownSize ? h : ToNextPowOfTwo(h);
    if (!CheckTextureSize(texW, texH)) return OlTextureInfo();

    // Rows in OpenGL's order, bottom first; the image lives in the top rows. Spare texels
    // that the edge fill leaves alone stay zero.
    const std::size_t rowBytes = static_cast<std::size_t>(texW) * OL_BYTES_PER_TEXTURE_PIXEL;
    std::vector<uint8_t> staging(rowBytes * static_cast<std::size_t>(texH), 0);
    const int depth = bitmap_color_depth(image);
    auto texelAt = [&](int column, int row) {
        return staging.data() + static_cast<std::size_t>(row) * rowBytes +
               static_cast<std::size_t>(column) * OL_BYTES_PER_TEXTURE_PIXEL;
    };
    for (int y = h - 1; y >= 0; --y) {
        const int row = texH - 1 - y;
        for (int x = 0; x < w; ++x) PutTexel(texelAt(x, row), depth, getpixel(image, x, y));
    }

    // Edge fill: filtering at the image's border then blends with copies of its own edge.
    if (texH > h) {
        const int below = texH - h - 1;
        const int bottom = texH - h;  // the texture row of the image's bottom row
        for (int x = 0; x < w; ++x) {
            const uint8_t* src = texelAt(x, bottom);
            uint8_t* dst = texelAt(x, below);
            for (int c = 0; c < OL_BYTES_PER_TEXTURE_PIXEL; ++c) dst[c] = src[c];
        }
        if (texW > w) PutTexel(texelAt(w, below), depth, getpixel(image, w, h - 1));
    }
    if (texW > w) {
        for (int y = 0; y < h; ++y) {
            const int row = texH - 1 - y;
            const uint8_t* src = texelAt(w - 1, row);
            uint8_t* dst = texelAt(w, row);
            for (int c = 0; c < OL_BYTES_PER_TEXTURE_PIXEL; ++c) dst[c] = src[c];
        }
    }

    OlTextureInfo info(texW, texH, w, h, GL_RGBA, 0);
    const GLuint name = MakeTexture(texW, texH, GL_UNSIGNED_BYTE, staging.data());
    if (name == 0) return OlTextureInfo();
    info.SetIndex(name);
    return info;
}

// The data stays the caller's: texWidth x texHeight texels of four floats, bottom row first.
OlTextureInfo AllegroGLDriver::UploadTexture(float* data, OlTextureInfo info) {
    info.textureIndex = 0;
    if (data == nullptr) {
        OlError("Can't make a texture without pixel data");
        return OlTextureInfo();
    }
    if (!OlHasOpenGLContext()) {
        OlError("Can't make a texture without an OpenGL context");
        return OlTextureInfo();
    }
    if (!CheckTextureSize(info.texWidth, info.texHeight)) return OlTextureInfo();
    const GLuint name = MakeTexture(info.texWidth, info.texHeight, GL_FLOAT, data);
    if (name == 0) return OlTextureInfo();
    info.SetIndex(name);
    return info;
}

}  // namespace ol
