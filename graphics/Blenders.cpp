/*
 * Holds one pair of blend factors shared by all drawing; choosing a preset stores its pair and
 * passes it to OpenGL at once.
 */
#include "Blenders.h"

#include <GL/gl.h>

namespace ol {

unsigned int Blenders::sourceFactor = GL_SRC_ALPHA;
unsigned int Blenders::destFactor = GL_ONE_MINUS_SRC_ALPHA;

void Blenders::Set(Blender blender) {
    switch (blender) {
        case BLEND_ALPHA:
            sourceFactor = GL_SRC_ALPHA;
            destFactor = GL_ONE_MINUS_SRC_ALPHA;
            break;
        case BLEND_ADDITIVE:
            sourceFactor = GL_SRC_ALPHA;
            destFactor = GL_ONE;
            break;
        case BLEND_ERASE:
            // A zero source factor adds no colour: source alpha 0.25 just leaves 0.75 of the
            // destination.
            sourceFactor = GL_ZERO;
            destFactor = GL_ONE_MINUS_SRC_ALPHA;
            break;
        default:
            break;  // an unknown preset keeps the current pair but is still applied
    }
    SelectBlender();
}

void Blenders::SelectBlender() {
    glBlendFunc(sourceFactor, destFactor);
    glEnable(GL_BLEND);
}

}  // namespace ol
