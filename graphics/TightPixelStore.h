#pragma once
// Tightly packed client pixel rows while it lives, whatever pixel store state the caller set
// (a row length or skips left by other code would make OpenGL read or write past the layer's
// buffers); the caller's state comes back afterwards.
#include <GL/gl.h>

#include <initializer_list>

namespace ol {

class TightPixelStore {
public:
    TightPixelStore() {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        for (const GLenum name :
             {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES,
              GL_PACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
              GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST}) {
            glPixelStorei(name, 0);
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    ~TightPixelStore() { glPopClientAttrib(); }
    TightPixelStore(const TightPixelStore&) = delete;
    TightPixelStore& operator=(const TightPixelStore&) = delete;
};

}  // namespace ol
