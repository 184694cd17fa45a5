/*
 * Turns a colour into an Allegro pixel, or into OpenGL's current colour scaled by the channels
 * that Transforms holds at that moment.
 */
#include "Rgba.h"

#include <allegro.h>
#include <GL/gl.h>

#include "Transforms.h"

namespace ol {

int Rgba::Packed() const {
    return makeacol32(static_cast<int>(ToByte(CompToI(r))), static_cast<int>(ToByte(CompToI(g))),
                      static_cast<int>(ToByte(CompToI(b))), static_cast<int>(ToByte(CompToI(a))));
}

void Rgba::Select() const {
    const Rgba& c = Transforms::ColorChannels();
    glColor4f(r * c.r, g * c.g, b * c.b, a * c.a);
}

}  // namespace ol
