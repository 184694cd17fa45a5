#pragma once
// The current blending factors and the presets that select them.
#include <cstdint>

namespace ol {

enum Blender : int32_t {
    BLEND_ALPHA = 0,     // source alpha, one minus source alpha
    BLEND_ADDITIVE = 1,  // source alpha, one
    BLEND_ERASE = 2,     // zero, one minus source alpha: lowers the destination by the alpha
};

class Blenders {
public:
    // Stores the preset's pair (any other value keeps the current pair) and applies it.
    static void Set(Blender blender);
    // Stores any pair of OpenGL blend factors; applied at the next SelectBlender().
    static void Set(unsigned int source, unsigned int dest) {
        sourceFactor = source;
        destFactor = dest;
    }
    // glBlendFunc(source, dest) and glEnable(GL_BLEND).
    static void SelectBlender();

    static unsigned int GetSource() { return sourceFactor; }
    static unsigned int GetDest() { return destFactor; }

private:
    static unsigned int sourceFactor;
    static unsigned int destFactor;
};

}  // namespace ol
