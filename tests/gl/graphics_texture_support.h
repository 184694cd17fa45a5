#pragma once
// Helpers of the texture, bitmap and render-to-texture tests: the layer's screen set-up,
// whole-texture read-back and small Allegro images.
#include <allegro.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Setup.h"
#include "TestSupport.h"

namespace oltex {

inline std::string Fixture(const std::string& name) {
    return olt::SourceDir() + "/tests/fixtures/graphics/" + name;
}

inline void SetUpScreen() {
    ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
}

struct Texel {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Texel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
inline std::ostream& operator<<(std::ostream& os, const Texel& t) {
    return os << "(" << t.r << ", " << t.g << ", " << t.b << ", " << t.a << ")";
}

// A whole texture as OpenGL stores it: row 0 is the row with t = 0.
class TextureImage {
public:
    explicit TextureImage(GLuint name) {
        GLint old = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &old);
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        bytes.assign(static_cast<size_t>(width) * height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (!bytes.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old));
    }
    // Texel at column x of OpenGL row `row` (counted from t = 0).
    Texel At(int x, int row) const {
        const uint8_t* p = &bytes[(static_cast<size_t>(row) * width + x) * 4];
        return Texel{p[0], p[1], p[2], p[3]};
    }
    // The texel that shows image pixel (x, y), y downward, for an image stored at the top.
    Texel Image(int x, int y) const { return At(x, height - 1 - y); }

    GLint width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

// A 32-bit memory image whose neighbouring pixels all differ.
inline Texel PatternTexel(int x, int y) {
    return Texel{(7 * x + 1) & 255, (11 * y + 2) & 255, 77, (200 + 3 * x + 5 * y) & 255};
}
inline BITMAP* PatternImage(int w, int h) {
    BITMAP* image = create_bitmap_ex(32, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Texel t = PatternTexel(x, y);
            putpixel(image, x, y, makeacol32(t.r, t.g, t.b, t.a));
        }
    return image;
}

inline bool LogHas(const std::string& line) {
    for (const std::string& l : olt::ReadLines("layer.log"))
        if (l == line) return true;
    return false;
}

inline int GetInt(GLenum what) {
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
}

}  // namespace oltex
