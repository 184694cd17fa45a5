/*
 * Holds the driver that GlDriver::Get hands out, which starts as a built-in AllegroGLDriver and
 * changes only through Set, and carries out that driver's start-up. SetupProgram installs Allegro
 * and the wanted input parts, and has to succeed before SetupScreen can open a window. The
 * extension query reads the current OpenGL context, so it belongs after SetupScreen.
 */
#include "GlDriver.h"

#include <allegro.h>
#include <alleggl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "InitOrder.h"
#include "Log.h"

namespace ol {

namespace {
AllegroGLDriver defaultDriver;
}  // namespace

// The address of a static object is a constant, so the pointer is set before any constructor runs
// and Get already works during static initialisation.
GlDriver* GlDriver::activeDriver = &defaultDriver;
const std::string GlDriver::TEXTURE_NOT_POWER_OF_TWO_EXT OL_INIT_LAYER =
    "GL_ARB_texture_non_power_of_two";

void GlDriver::Set(GlDriver* driver) {
    if (driver == nullptr) {
        OlError("Tried to select a null GlDriver!");
        return;
    }
    activeDriver = driver;
}

bool ExtensionListContains(const char* extensions, const std::string& name) {
    if (extensions == nullptr || name.empty()) return false;
    const char* p = extensions;
    while (*p != '\0') {
        // Whole entries are compared, so a name that only begins a longer entry does not match:
        // "GL_EXT_texture" has 14 characters, "GL_EXT_texture3D" 16. A doubled blank gives an
        // entry of length 0, which no name equals.
        const char* end = std::strchr(p, ' ');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (length == name.size() && name.compare(0, length, p, length) == 0) return true;
        if (end == nullptr) break;
        p = end + 1;
    }
    return false;
}

bool GlDriver::IsExtensionAlvailable(std::string name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr) {
        OlLog("No OpenGL extensions were found.", true);
        return false;
    }
    if (ExtensionListContains(extensions, name)) return true;
    OlLog("OpenGL extension " + name + " was not found.", true);
    return false;
}

bool AllegroGLDriver::SetupProgram(bool keyboard, bool mouse, bool timer) {
    // AllegroGL and the input parts build on this step, so it comes first. A later failure returns
    // without undoing it; the atexit hook leaves the clean-up to program exit.
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) return false;
    if (install_allegro_gl() != 0) return false;
    if (keyboard && install_keyboard() != 0) return false;
    // The mouse needs the timer.
    if ((timer || mouse) && install_timer() != 0) return false;
    if (mouse && install_mouse() == -1) return false;
    return true;
}

bool AllegroGLDriver::SetupScreen(int width, int height, bool fullscreen, int colorDepth,
                                  int zDepth, int /*sixth*/) {
    // Without Allegro (no display to install it on) every call below would crash.
    bool opened = false;
    if (system_driver != nullptr) {
        // Drops the settings of an earlier call, so that each attempt starts afresh.
        allegro_gl_clear_settings();
        allegro_gl_set(AGL_COLOR_DEPTH, colorDepth);
        allegro_gl_set(AGL_DOUBLEBUFFER, 1);
        allegro_gl_set(AGL_Z_DEPTH, zDepth);
        allegro_gl_set(AGL_RENDERMETHOD, 1);
        allegro_gl_set(AGL_WINDOWED, fullscreen ? 0 : TRUE);
        // All five are suggestions: requiring them fails where they cannot be met exactly.
        allegro_gl_set(AGL_SUGGEST, AGL_COLOR_DEPTH | AGL_DOUBLEBUFFER | AGL_Z_DEPTH |
                                        AGL_RENDERMETHOD | AGL_WINDOWED);
        opened = set_gfx_mode(GFX_OPENGL, width, height, 0, 0) == 0;
    }
    if (opened) return true;
    OlError("Couldn't up the screen! (Width: " + ToString(width) + ", Height: " +
            ToString(height) + ", " + (fullscreen ? "Fullscreen" : "Windowed") +
            ", Color depth: " + ToString(colorDepth) + ", Z Depth: " + ToString(zDepth) + ")");
    return false;
}

}  // namespace ol
